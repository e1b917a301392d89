#pragma once
// The start-up of every way to play: the window, the headless runner and the tools open the
// game through one Game object. It loads the content folder (every file checked), the
// runner script or recording, the preferences and the advertising service, and makes the
// World; the caller adds its own GUI, sinks and frame loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ad_settings.h"
#include "engine/content/window_settings.h"
#include "engine/runtime/script.h"

namespace sf {

class Content;
class Prefs;
class World;

// What a command line says about a run. Flags left unset fall back to what a recording
// given as the script says, then to the defaults below.
struct RunOptions {
  std::string scene;  // name or build index; empty: build index 0
  long long frames = -1;
  double seconds = -1;
  double dt = 1.0 / 60.0;
  double fixed_step = -1;  // -1: the content's setting (default 0.02)
  std::optional<std::uint64_t> seed;
  std::string script_file, trace_file, dump_file, prefs_dir, content_dir;
};

// A failure of the machine rather than of the input (exit status 1): no window could be
// opened, or one of the run's own files could not be written.
struct RunFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A failed write of one of the run's own files (trace, dump, screenshot, recording).
struct WriteError : RunFailure {
  using RunFailure::RunFailure;
};

class Game {
 public:
  // Throws LoadError or std::runtime_error (a bad file) and std::invalid_argument (a bad
  // flag value), each naming what is wrong. `fallback_seed` seeds the run when neither the
  // flags nor the recording do; `default_prefs_dir` holds the store unless --prefs-dir or a
  // recording's preferences say otherwise (a recording's replay plays on a copy in memory
  // and leaves every folder alone).
  Game(const RunOptions& options, std::uint64_t fallback_seed, const std::string& default_prefs_dir);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Content& content() { return *content_; }
  Prefs& prefs() { return *prefs_; }
  World& world() { return *world_; }
  const Script& script() const { return script_; }
  std::uint64_t seed() const { return seed_; }
  float fixed_step() const { return fixed_step_; }
  int start_scene() const { return start_scene_; }
  // The camera the window shows and the input map, from the content's settings.
  const WindowSettings& window_settings() const { return window_settings_; }
  // The frames a run lasts: --frames, --seconds at --dt, the recording's length, or the
  // script's last frame and at least 600.
  long long frames_to_run(const RunOptions& options) const;
  // The time of `frame` (from 1): the recording's, else --dt.
  double frame_time(const RunOptions& options, long long frame) const;

  // Loads the start scene: the run's first frame may follow.
  void start();

 private:
  std::unique_ptr<Content> content_;
  Script script_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<World> world_;
  std::uint64_t seed_ = 1;
  float fixed_step_ = 0.02f;
  int start_scene_ = 0;
  WindowSettings window_settings_;
};

// The advertising settings of a content folder (its ads.json), or the defaults; throws
// LoadError for a bad file.
ads::AdSettings advert_settings(const std::string& content_dir);

// The build index of `--scene NAME|INDEX` (empty: 0); throws std::invalid_argument naming
// `source`, where the name came from (the flag, or a recording's "scene").
int resolve_start_scene(const Content& content, const std::string& scene, const std::string& source = "--scene");

}  // namespace sf
