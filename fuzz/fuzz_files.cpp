// Fuzzes the small content files: the first byte picks settings.json, build.json or
// ads.json, the rest is its text; the folder is then loaded as the runner loads it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/runtime/game.h"
#include "fuzz/fuzz_support.h"

namespace {
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::make_content("files", false);
  static const char* kFiles[] = {"settings.json", "build.json", "ads.json"};
  static const std::string kGood[] = {text_of(dir + "/settings.json"), text_of(dir + "/build.json"),
                                      text_of(dir + "/ads.json")};
  if (size < 1) return 0;
  const int which = data[0] % 3;
  const std::string file = kFiles[which];
  sf::fuzz::put(dir + "/" + file, data + 1, size - 1);
  try {
    auto content = sf::Content::load(dir);
    sf::advert_settings(dir);
  } catch (const std::runtime_error&) {
  }
  // The next input starts from good files again.
  sf::fuzz::put(dir + "/" + file, kGood[which]);
  return 0;
}
