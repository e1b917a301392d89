// Fuzzes the small content files: the first byte picks settings.json, build.json or
// ads.json, the rest is its text; the folder is then loaded as the runner loads it, and a
// refusal must name the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/runtime/game.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::make_content("files", false);
  static const char* kFiles[] = {"settings.json", "build.json", "ads.json"};
  static const std::string kGood[] = {sf::fuzz::text_of(dir + "/settings.json"), sf::fuzz::text_of(dir + "/build.json"),
                                      sf::fuzz::text_of(dir + "/ads.json")};
  if (size < 1) return 0;
  const int which = data[0] % 3;
  const std::string file = kFiles[which];
  sf::fuzz::put(dir + "/" + file, data + 1, size - 1);
  try {
    auto content = sf::Content::load(dir);
    sf::advert_settings(dir);
  } catch (const std::runtime_error& e) {
    sf::fuzz::check_names_a_file(e);
  }
  // The next input starts from good files again.
  sf::fuzz::put(dir + "/" + file, kGood[which]);
  return 0;
}
