/*
 * Turns the run options, plus an optional script or recording, into a World that is ready to play.
 * The constructor loads the content and then the script, because the start scene, preferences,
 * seed and fixed step are settled from the options, the recording and defaults together. The World
 * comes after these, since it is built from them, and the advertising service is attached to it
 * last. No scene is loaded until start(), which leaves the caller room to connect its GUI and
 * trace first.
 */
#include "engine/runtime/game.h"

#include <charconv>
#include <filesystem>

#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/core/world.h"

namespace sf {

namespace {

// A folder given in the options wins even over recorded preferences. A recorded map that is
// present but empty still counts, so that replay begins with an empty store and not with the
// default folder's.
std::unique_ptr<Prefs> open_prefs(const RunOptions& options, const RecordedStart& recorded, const std::string& default_dir) {
  if (options.prefs_dir.empty() && recorded.prefs) {
    auto prefs = std::make_unique<Prefs>();
    for (const auto& [key, value] : *recorded.prefs) prefs->set(key, value);
    return prefs;
  }
  return std::make_unique<Prefs>(options.prefs_dir.empty() ? default_dir : options.prefs_dir);
}

}  // namespace

ads::AdSettings advert_settings(const std::string& content_dir) {
  const std::string path = content_dir + "/ads.json";
  if (!std::filesystem::exists(path)) return {};
  try {
    return ads::load_ad_settings(path);
  } catch (const std::runtime_error& e) {
    throw LoadError(e.what());
  }
}

int resolve_start_scene(const Content& content, const std::string& scene, const std::string& source) {
  if (scene.empty()) return 0;
  // Names are tried before numbers, so a scene named "2" is found by its name even if it stands
  // elsewhere in the build order.
  if (int i = content.scene_index(scene); i >= 0) return i;
  long long n = 0;
  auto [p, ec] = std::from_chars(scene.data(), scene.data() + scene.size(), n);
  // The whole text has to be a number inside the build order: with three scenes "2" is taken,
  // while "3", "-1" and "2x" go on to the error.
  if (ec == std::errc() && p == scene.data() + scene.size() && n >= 0 &&
      n < static_cast<long long>(content.build_order().size()))
    return static_cast<int>(n);
  throw std::invalid_argument(source + ": no scene named or numbered \"" + scene + "\" in the build order");
}

Game::Game(const RunOptions& options, std::uint64_t fallback_seed, const std::string& default_prefs_dir) {
  const std::string dir = options.content_dir.empty() ? "content" : options.content_dir;
  content_ = Content::load(dir);  // compiles every scene and template: a bad file stops here
  window_settings_ = read_window_settings(content_->settings(), dir + "/settings.json");
  if (!options.script_file.empty()) script_ = Script::load(options.script_file);
  const RecordedStart& recorded = script_.recorded();
  // The flag wins over the recording; a recording's scene that is not there names the file.
  if (options.scene.empty() && recorded.scene)
    start_scene_ = resolve_start_scene(*content_, *recorded.scene, options.script_file + ": /scene");
  else
    start_scene_ = resolve_start_scene(*content_, options.scene);
  prefs_ = open_prefs(options, recorded, default_prefs_dir);

  // The optional is tested and not its value, so a seed of 0 counts as given.
  seed_ = options.seed ? *options.seed : recorded.seed.value_or(fallback_seed);
  const double step = options.fixed_step > 0 ? options.fixed_step
                                             : recorded.fixed_step.value_or(content_->settings().value("fixed_step", 0.02));
  fixed_step_ = static_cast<float>(step);
  WorldConfig cfg;
  cfg.seed = seed_;
  cfg.fixed_step = fixed_step_;
  world_ = std::make_unique<World>(*content_, *prefs_, cfg);
  ads::attach(*world_, advert_settings(dir));
}

Game::~Game() = default;

long long Game::frames_to_run(const RunOptions& options) const {
  if (options.frames >= 0) return options.frames;
  // Adding 0.5 before the cut rounds to the nearest frame: 2 seconds at 1/60 give 120 even if the
  // division lands just under it.
  if (options.seconds >= 0) return static_cast<long long>(options.seconds / options.dt + 0.5);
  if (!script_.recorded().frame_times.empty()) return static_cast<long long>(script_.recorded().frame_times.size());
  return std::max(600, script_.last_frame());
}

double Game::frame_time(const RunOptions& options, long long frame) const {
  const auto& times = script_.recorded().frame_times;
  // Frames count from 1 and the list from 0, so frame 1 reads times[0]; frames past the recorded
  // ones use the option's dt.
  if (frame >= 1 && frame <= static_cast<long long>(times.size())) return times[static_cast<std::size_t>(frame - 1)];
  return options.dt;
}

void Game::start() { world_->load_scene_now(start_scene_); }

}  // namespace sf
