#pragma once
// The headless runner: plays a scene with a fixed frame time, seeded random numbers and a
// script of inputs, and reports what happened (trace) and how things ended (dump). Tests,
// debugging and measurements all go through it; the window build adds only the platform.
#include <functional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/ad_settings.h"
#include "engine/core/gui.h"

namespace sf {

class World;
class Content;
class Prefs;

struct RunOptions {
  std::string scene;  // name or build index; empty: build index 0
  int frames = -1;
  double seconds = -1;
  double dt = 1.0 / 60.0;
  double fixed_step = -1;  // -1: the content's setting (default 0.02)
  std::uint64_t seed = 1;
  std::string script_file, trace_file, dump_file, prefs_dir, content_dir;
};

// One scripted input, applied at the start of its frame (frames count from 1).
struct ScriptEntry {
  int frame = 0;
  nlohmann::json action;
};

class Script {
 public:
  // Throws std::runtime_error naming the file, the entry and what was expected.
  static Script parse(const nlohmann::json& j, const std::string& where);
  static Script load(const std::string& path);
  const std::vector<ScriptEntry>& entries() const { return entries_; }
  int last_frame() const { return entries_.empty() ? 0 : entries_.back().frame; }

 private:
  std::vector<ScriptEntry> entries_;
};

// The GUI of headless runs: buttons report a press when the script names their caption.
class ScriptedGui : public Gui {
 public:
  bool button(Rect r, std::string_view caption) override;
  void label(Rect, std::string_view) override {}
  float horizontal_slider(Rect, float value, float, float) override { return value; }
  void draw_texture(Rect, std::string_view) override {}
  glm::vec2 screen_size() const override { return size; }
  void press(std::string caption) { pressed_.insert(std::move(caption)); }
  void end_frame() { pressed_.clear(); }
  glm::vec2 size{1280, 720};

 private:
  std::set<std::string, std::less<>> pressed_;
};

// Applies the script entries of `frame` to the world.
void apply_script(World& world, ScriptedGui& gui, const Script& script, int frame);
// Hook for advert entries: set by the advertising layer.
extern std::function<void(World&, const nlohmann::json&)> script_ad_handler;

nlohmann::json dump_world(const World& world);

// Parses `skyfront run ...` arguments; throws std::invalid_argument with a clear message.
RunOptions parse_run_options(const std::vector<std::string>& args);
// The advertising settings of a content folder (its ads.json), or the defaults.
ads::AdSettings advert_settings(const std::string& content_dir);
// The build index of `--scene NAME|INDEX` (empty: 0); throws std::invalid_argument.
int resolve_start_scene(const Content& content, const std::string& scene);
// Runs to the end; returns the exit status (0 success, 2 bad argument or file).
int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sf
