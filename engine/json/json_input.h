#pragma once
// Reading the game's JSON files safely. Every file the game reads (scenes, templates,
// settings, build order, adverts, preferences, scripts) comes through here, so a file that
// is not a regular file, too large, too deeply nested, holds a NUL byte, a number beyond
// double range or text that is not UTF-8 is refused with the file, the line and column and
// what is wrong, never read without bound or turned into a library exception.
//
// The typed getters read one value with its range checked and name the file, the JSON
// pointer and what was expected when it is wrong: a whole number that does not fit its
// field, infinity or not-a-number where a finite value is needed, a wrong type.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/json/json_value.h"

namespace sf {

// A file or value the game cannot use. The text names the file, the place in it (line and
// column, or a JSON pointer) and what was expected.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct InputLimits {
  std::size_t max_bytes = 16u << 20;  // 16 MiB: far above any shipped file
  int max_depth = 128;                // nested lists and objects
  // Well-formed text is read in one quick pass of its own, anything else the long way (the
  // checks, then the library's parser). False: the long way only, so the fuzz target can
  // hold the two against each other.
  bool quick_pass = true;
};

// The bytes of a regular file, at most `limits.max_bytes`. A folder, FIFO, device or socket
// is refused without being read (a FIFO is opened without blocking). Throws InputError.
std::string read_input_file(const std::string& path, const InputLimits& limits = {});

// Parses JSON text named `name` (a file path, or "script" for text from elsewhere). Refuses
// NUL bytes, nesting deeper than `limits.max_depth`, numbers beyond double range and
// malformed UTF-8 with the line and column. Throws InputError.
nlohmann::json parse_json_text(std::string_view text, const std::string& name, const InputLimits& limits = {});

// read_input_file and parse_json_text together.
nlohmann::json read_json_file(const std::string& path, const InputLimits& limits = {});
// The same into a JsonDocument: well-formed text in its compact form, anything else read the
// long way (refused as parse_json_text refuses it, or held as the library's value).
std::unique_ptr<JsonDocument> read_json_document(const std::string& path, const InputLimits& limits = {});

// Writes `j` as one line of JSON; bytes that are not UTF-8 (a damaged string from
// elsewhere, a file path) become U+FFFD instead of failing.
std::string json_line(const nlohmann::json& j);
// A short quotation of a value for an error message: one line, at most `max_chars`.
std::string json_quote(const nlohmann::json& j, std::size_t max_chars = 80);
std::string json_quote(JsonRef j, std::size_t max_chars = 80);
// What a value is, for "expected X, got Y": "a string", "the number 3", "a list"...
std::string json_kind(JsonRef j);
// A JSON pointer one step further: pointer_to("/objects/0", "name") == "/objects/0/name"
// (with ~ and / escaped as JSON pointers require).
std::string pointer_to(std::string_view base, std::string_view key);
std::string pointer_to(std::string_view base, std::size_t index);

// "file: /pointer: expected X, got Y".
[[noreturn]] void input_fail(std::string_view where, std::string_view expected, JsonRef got);

// ---- typed getters; `where` is "file: /pointer"

bool get_bool(JsonRef j, std::string_view where);
std::string get_string(JsonRef j, std::string_view where);
// A whole number from `lo` to `hi` (a number such as 3.0 counts; 3.5 does not).
std::int64_t get_integer(JsonRef j, std::string_view where, std::int64_t lo, std::int64_t hi);
// A finite number from `lo` to `hi`.
double get_number(JsonRef j, std::string_view where, double lo = std::numeric_limits<double>::lowest(),
                  double hi = std::numeric_limits<double>::max());

// A whole number that fits in T, or a finite number that fits in T (float: within float
// range, so 1e300 is refused rather than read as infinity).
template <class T>
T get_as(JsonRef j, std::string_view where) {
  if constexpr (std::is_same_v<T, bool>) {
    return get_bool(j, where);
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(sizeof(T) <= 8);
    using L = std::numeric_limits<T>;
    constexpr std::int64_t lo = static_cast<std::int64_t>(L::min());
    constexpr std::int64_t hi = L::max() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(L::max());
    return static_cast<T>(get_integer(j, where, lo, hi));
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(get_number(j, where, static_cast<double>(std::numeric_limits<T>::lowest()),
                                     static_cast<double>(std::numeric_limits<T>::max())));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return get_string(j, where);
  } else {
    static_assert(!sizeof(T), "no typed getter for this type");
  }
}

// Refuses any key of object `j` not in `known`, naming it and the keys that are allowed.
void check_keys(JsonRef j, std::string_view where, std::initializer_list<std::string_view> known);

}  // namespace sf
