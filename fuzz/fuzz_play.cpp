// Fuzzes a scene in play: the input is a scene file, loaded with the shipped templates,
// fragments and resources and played headless for 60 frames (a second of play) with the
// fire button held, the stick swept and the look button down, so the behaviours a scene
// sets up get to move, fire, collide, create and destroy. A loop that never ends, memory
// without bound (the run's -timeout and -rss_limit_mb) or a sanitizer report is a find; a
// refusal must name the file, and a behaviour's failure while playing is reported by the
// world (the game goes on), so nothing may escape the frame.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/content/content.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::make_content("play", true);
  static const std::unique_ptr<sf::Content> content = sf::Content::load(dir);
  const std::string file = dir + "/scenes/fuzz.json";
  sf::fuzz::put(file, data, size);
  try {
    content->add_scene("fuzz", sf::parse_json_file(file), file);
    content->scene_prototype("fuzz");
  } catch (const std::runtime_error& e) {
    sf::fuzz::check_names_a_file(e);
    return 0;
  }
  sf::fuzz::play(*content, 0, 60);
  return 0;
}
