// Fuzzes the one reader every file goes through (engine/json): the input is the text of a
// file. Well-formed text is read in one quick pass; anything else goes the long way (the
// checks, then the library's parser), which says what is wrong and where. Every input is
// read both ways (the long way alone with `quick_pass` off) and the two are held against
// each other: they accept or refuse alike, what they accept is the very same value (the
// same kinds of number, the same doubles bit for bit, the same bytes in strings and keys,
// the same keys in the same order) and every refusal is the same InputError, naming the
// file. What is accepted holds UTF-8 text only. The same text after a byte-order mark must
// be read as the same value, or refused, as the text without it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_input.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& a, const std::string& b) {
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

// One reading: the value, or the refusal's text.
struct Reading {
  std::optional<nlohmann::json> value;
  std::string refusal;
};

Reading read(std::string_view text, bool quick_pass) {
  sf::InputLimits limits;
  limits.quick_pass = quick_pass;
  Reading r;
  try {
    r.value = sf::parse_json_text(text, "fuzz.json", limits);
  } catch (const sf::InputError& e) {
    r.refusal = e.what();
    if (r.refusal.rfind("fuzz.json", 0) != 0) fault("a refusal that does not name the file", r.refusal, "");
  }
  return r;
}

std::string shown(const Reading& r) { return r.value ? sf::json_line(*r.value) : "refused: " + r.refusal; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Reading quick = read(text, true);
  const Reading slow = read(text, false);
  if (quick.value.has_value() != slow.value.has_value())
    fault(quick.value ? "the quick pass accepts what the long way refuses" : "the quick pass refuses what the long way accepts",
         shown(quick), shown(slow));
  if (quick.value) {
    if (!same(*quick.value, *slow.value)) fault("the two ways read different values", shown(quick), shown(slow));
    try {
      (void)quick.value->dump();  // throws at a string that is not UTF-8
    } catch (const nlohmann::json::exception& e) {
      fault("an accepted value holds text that is not UTF-8", e.what(), shown(slow));
    }
  } else if (quick.refusal != slow.refusal) {
    fault("the two ways refuse differently", quick.refusal, slow.refusal);
  }
  // A byte-order mark before the text changes nothing but the columns of a refusal (a text
  // that already starts with one would have two: that is refused).
  if (text.substr(0, 3) != "\xEF\xBB\xBF") {
    const std::string marked = "\xEF\xBB\xBF" + std::string(text);
    const Reading bom = read(marked, true);
    if (bom.value.has_value() != slow.value.has_value() || (bom.value && !same(*bom.value, *slow.value)))
      fault("a byte-order mark changes the reading", shown(bom), shown(slow));
  }
  return 0;
}
