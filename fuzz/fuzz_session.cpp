// Fuzzes a long session of play: the first byte picks a scene of the shipped build order
// (the menu, the levels, the arcade, the skybox browser, the hangar), the rest is a runner
// script of a player's inputs (keys, buttons, axes, the on-screen pads, the GUI, behaviour
// calls, advert events). The scene is played from the shipped content with the script for
// up to ten seconds (600 frames of 1/60 s), so what only happens late (waves, a game over,
// a new round, the pause menu, a scene change the script leads to) is reached. A refused
// script must name its file; nothing may escape a frame, loop without end or grow without
// bound (the run's -timeout and -rss_limit_mb).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/runtime/game.h"
#include "engine/runtime/script.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kMostFrames = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<sf::Content> content = sf::Content::load(SKYFRONT_CONTENT_DIR);
  static const std::string file = sf::fuzz::fresh_dir("session") + "/session.json";
  if (size < 1) return 0;
  const int scene = data[0] % static_cast<int>(content->build_order().size());
  sf::fuzz::put(file, data + 1, size - 1);
  sf::Script script;
  try {
    script = sf::Script::load(file);
  } catch (const std::runtime_error& e) {
    sf::fuzz::check_names_a_file(e);
    return 0;
  }
  sf::Prefs prefs;
  sf::WorldConfig config;
  config.seed = 7;
  sf::World world(*content, prefs, config);
  sf::ads::attach(world, sf::advert_settings(SKYFRONT_CONTENT_DIR));
  sf::ScriptedGui gui;
  world.set_gui(&gui);
  world.load_scene_now(scene);
  // A second after the last entry, so what it set going plays out.
  const int frames = std::min(kMostFrames, script.last_frame() + 60);
  for (int f = 1; f <= frames && !world.quit_requested(); ++f) {
    sf::apply_script(world, gui, script, f);
    world.step(1.0 / 60.0);
    gui.end_frame();
  }
  return 0;
}
