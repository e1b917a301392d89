// Fuzzes the scene loader and the first frames of play: the input is a scene file, read as
// the game reads its files, compiled against the repository's templates, built and played
// for a few frames. The project's own errors (a refused file, a reported failure) are the
// expected outcomes; anything else — a library exception, a crash, a sanitizer report, a
// hang — is a find. The shipped library is read once; each input replaces the one scene.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::make_content("scene", true);
  static const std::unique_ptr<sf::Content> content = sf::Content::load(dir);
  const std::string file = dir + "/scenes/fuzz.json";
  sf::fuzz::put(file, data, size);
  try {
    content->add_scene("fuzz", sf::parse_json_file(file), file);
    content->scene_prototype("fuzz");
    sf::Prefs prefs;
    sf::World world(*content, prefs);
    world.load_scene_now(0);
    for (int f = 0; f < 3; ++f) world.step(1.0 / 60.0);
  } catch (const std::runtime_error& e) {
    // Refused with the project's own error: the expected outcome for bad input, as long as
    // it names the file the mistake is in.
    sf::fuzz::check_names_a_file(e);
  }
  return 0;
}
