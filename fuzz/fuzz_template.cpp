// Fuzzes the template loader: the input is a template file, read as the game reads its
// files, compiled with the rest of the shipped templates, then created into a running world
// and played for a few frames (a template that creates itself must be stopped by the
// live-object limit, not grow without end). The shipped library is read once; each input
// replaces the one template.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::make_content("template", true);
  static const std::unique_ptr<sf::Content> content = sf::Content::load(dir);
  const std::string file = dir + "/templates/fuzz.json";
  sf::fuzz::put(file, data, size);
  try {
    content->add_template("fuzz", sf::parse_json_file(file), file);
    const sf::Template t = content->find_template("fuzz");
    sf::Prefs prefs;
    sf::World world(*content, prefs);
    world.load_scene_now(0);
    world.instantiate(t, {0, 0, 0});
    for (int f = 0; f < 3; ++f) world.step(1.0 / 60.0);
  } catch (const std::runtime_error& e) {
    sf::fuzz::check_names_a_file(e);
  }
  return 0;
}
