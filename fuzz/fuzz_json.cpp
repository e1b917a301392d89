// Fuzzes the one reader every file goes through (engine/json): the input is the text of a
// file. Well-formed text is read in one quick pass; anything else goes the long way (the
// checks, then the library's parser), which says what is wrong and where. The same text
// after a byte-order mark always goes the long way, so the two ways are held against each
// other: whatever the quick pass accepts, the long way must accept as the very same value
// (the same kinds of number, strings, keys and order), and every refusal is an InputError
// with a place.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/json/json_input.h"

namespace {

[[noreturn]] void find(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "fuzz_json: %s\nquick: %s\nlong:  %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Equal values of equal kinds: 1, 1u and 1.0 are three different readings.
bool same(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !same(i.value(), j.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) {  // the same double, bit for bit (0.0 and -0.0 differ)
    const double x = a.get<double>(), y = b.get<double>();
    return std::string_view(reinterpret_cast<const char*>(&x), sizeof x) ==
           std::string_view(reinterpret_cast<const char*>(&y), sizeof y);
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json quick;
  bool read = false;
  try {
    quick = sf::parse_json_text(text, "fuzz.json");
    read = true;
  } catch (const sf::InputError& e) {
    if (std::string_view(e.what()).rfind("fuzz.json", 0) != 0) find("a refusal that does not name the file", e.what(), "");
  }
  if (!read) return 0;
  const std::string bom = "\xEF\xBB\xBF" + std::string(text);
  try {
    const nlohmann::json slow = sf::parse_json_text(bom, "fuzz.json");
    if (!same(quick, slow)) find("the two ways read different values", quick.dump(), slow.dump());
  } catch (const sf::InputError& e) {
    find("the long way refuses what the quick pass accepted", quick.dump(), e.what());
  }
  return 0;
}
