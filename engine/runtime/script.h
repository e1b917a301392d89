#pragma once
// Runner scripts: the inputs of a run, frame by frame. A script is either a list of entries
// or a recording made in the window, which also carries what the run started from (seed,
// scene, fixed step, preferences, screen) and the time of every frame:
//
//   [{"frame": 10, "key": "R"}, ...]
//   {"seed": 7, "scene": 0, "fixed_step": 0.02, "prefs": {"level": 2},
//    "frame_times": [0.0166, 0.0171, ...], "inputs": [{"frame": 1, "screen": [1280, 720]}, ...]}
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/script_actions.h"

namespace sf {

// The highest frame number a script or a run may name.
constexpr long long kMaxFrames = 1'000'000'000;

// One scripted input, applied at the start of its frame (frames count from 1).
struct ScriptEntry {
  int frame = 0;
  nlohmann::json action;
  const ScriptAction* kind = nullptr;
  std::size_t index = 0;  // its place in the file's list, as messages name it
};

// What a recording says about the run it came from.
struct RecordedStart {
  std::optional<std::uint64_t> seed;
  std::optional<std::string> scene;  // a name or a build index, as --scene takes it
  std::optional<double> fixed_step;
  std::optional<std::map<std::string, std::int32_t>> prefs;
  std::vector<double> frame_times;  // one per frame, from frame 1
};

class Script {
 public:
  // Throws std::runtime_error naming the file, the entry and what was expected.
  static Script parse(const nlohmann::json& j, const std::string& where);
  static Script parse(const nlohmann::json& j, const std::string& where, std::shared_ptr<const ScriptActions> actions);
  static Script load(const std::string& path);
  const std::vector<ScriptEntry>& entries() const { return entries_; }
  int last_frame() const { return entries_.empty() ? 0 : entries_.back().frame; }
  const RecordedStart& recorded() const { return recorded_; }
  // Applies the entries of `frame`, in file order.
  void apply(World& world, ScriptedGui& gui, int frame) const;

 private:
  std::shared_ptr<const ScriptActions> actions_;
  std::vector<ScriptEntry> entries_;
  RecordedStart recorded_;
  std::string where_;  // the file
};

// Applies the script entries of `frame` to the world.
void apply_script(World& world, ScriptedGui& gui, const Script& script, int frame);

// Every kind of entry the game's layers provide: devices, controls and the GUI, behaviour
// calls ({"call": {"tag" or "object", "behaviour", "op", "args"}}) and advert events.
std::shared_ptr<const ScriptActions> standard_script_actions();

}  // namespace sf
