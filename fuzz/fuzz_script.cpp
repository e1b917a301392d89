// Fuzzes the runner's script: the input is a script file, read and checked as the runner
// does, then played on the main menu for a few frames (entries of the first frames apply).
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/runtime/game.h"
#include "engine/runtime/script.h"
#include "engine/core/world.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = sf::fuzz::fresh_dir("script") + "/script.json";
  static const std::unique_ptr<sf::Content> content = sf::Content::load(SKYFRONT_CONTENT_DIR);
  sf::fuzz::put(file, data, size);
  sf::Script script;
  try {
    script = sf::Script::load(file);
  } catch (const std::runtime_error&) {
    return 0;
  }
  sf::Prefs prefs;
  sf::World world(*content, prefs);
  sf::ads::attach(world, sf::advert_settings(SKYFRONT_CONTENT_DIR));
  sf::ScriptedGui gui;
  world.set_gui(&gui);
  world.load_scene_now(0);
  for (int f = 1; f <= 6 && !world.quit_requested(); ++f) {
    sf::apply_script(world, gui, script, f);
    world.step(1.0 / 60.0);
    gui.end_frame();
  }
  return 0;
}
