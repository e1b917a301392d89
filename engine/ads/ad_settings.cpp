/*
 * Turns a JSON object of advert settings into an AdSettings by way of a table of readers.
 * parse_ad_settings starts from the struct's defaults and walks the object's keys; find_reader
 * picks the table entry for a key, and that entry checks the value and writes its own field. The
 * first bad key or value ends the parse with an exception, so a caller never receives half-read
 * settings. load_ad_settings feeds a file through the same path, using its path as the place named
 * in errors.
 */
#include "engine/ads/ad_settings.h"

#include <nlohmann/json.hpp>

#include "engine/json/json_input.h"

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace sf::ads {
namespace {

using nlohmann::json;

// With where "ads.json" and key "load_delay" the message begins: ads.json: key "load_delay" should
// be a non-negative number, got. Since it never returns, the readers can convert the value right
// after their check.
[[noreturn]] void fail(const std::string& where, std::string_view key, std::string_view expected,
                       const json& got) {
  throw std::runtime_error(where + ": key \"" + std::string(key) + "\" should be " +
                           std::string(expected) + ", got " + json_quote(got));
}

void read_string(const json& value, const std::string& where, std::string_view key,
                 std::string& out) {
  if (!value.is_string()) fail(where, key, "a string", value);
  out = value.get<std::string>();
}

// Timings and amounts: a negative delay or reward is always a mistake in the content file.
void read_non_negative(const json& value, const std::string& where, std::string_view key,
                       double& out) {
  // The type test must come first, because get<double> throws the JSON library's own error on a
  // string. Integers pass and are converted, and 0 is allowed.
  if (!value.is_number() || value.get<double>() < 0) fail(where, key, "a non-negative number", value);
  out = value.get<double>();
}

void read_bool(const json& value, const std::string& where, std::string_view key, bool& out) {
  if (!value.is_boolean()) fail(where, key, "true or false", value);
  out = value.get<bool>();
}

void read_mode(const json& value, const std::string& where, std::string_view key,
               std::string& out) {
  // The match is exact and case-sensitive, so "Auto" is refused.
  if (!value.is_string() || (value != "auto" && value != "script"))
    fail(where, key, "\"auto\" or \"script\"", value);
  out = value.get<std::string>();
}

using KeyReader = std::function<void(const json&, const std::string&, std::string_view, AdSettings&)>;

const std::vector<std::pair<std::string_view, KeyReader>>& key_readers() {
  // Built on the first call and not changed afterwards, so find_reader can hand out pointers into
  // it. A new setting needs a row here, or parse_ad_settings refuses its key as unknown.
  static const std::vector<std::pair<std::string_view, KeyReader>> readers = {
      {"interstitial_unit", [](auto& v, auto& w, auto k, AdSettings& s) { read_string(v, w, k, s.interstitial_unit); }},
      {"rewarded_unit", [](auto& v, auto& w, auto k, AdSettings& s) { read_string(v, w, k, s.rewarded_unit); }},
      {"banner_unit", [](auto& v, auto& w, auto k, AdSettings& s) { read_string(v, w, k, s.banner_unit); }},
      {"mode", [](auto& v, auto& w, auto k, AdSettings& s) { read_mode(v, w, k, s.mode); }},
      {"load_delay", [](auto& v, auto& w, auto k, AdSettings& s) { read_non_negative(v, w, k, s.load_delay); }},
      {"fail_loads", [](auto& v, auto& w, auto k, AdSettings& s) { read_bool(v, w, k, s.fail_loads); }},
      {"fail_message", [](auto& v, auto& w, auto k, AdSettings& s) { read_string(v, w, k, s.fail_message); }},
      {"video_duration", [](auto& v, auto& w, auto k, AdSettings& s) { read_non_negative(v, w, k, s.video_duration); }},
      {"interstitial_duration", [](auto& v, auto& w, auto k, AdSettings& s) { read_non_negative(v, w, k, s.interstitial_duration); }},
      {"skip_after", [](auto& v, auto& w, auto k, AdSettings& s) { read_non_negative(v, w, k, s.skip_after); }},
      {"reward_type", [](auto& v, auto& w, auto k, AdSettings& s) { read_string(v, w, k, s.reward_type); }},
      {"reward_amount", [](auto& v, auto& w, auto k, AdSettings& s) { read_non_negative(v, w, k, s.reward_amount); }},
  };
  return readers;
}

const KeyReader* find_reader(std::string_view key) {
  // Binding by reference matters: the returned pointer must point into the table, not at a loop
  // copy.
  for (const auto& [name, reader] : key_readers())
    if (name == key) return &reader;
  return nullptr;
}

}  // namespace

AdSettings parse_ad_settings(const json& settings_json, const std::string& where) {
  if (!settings_json.is_object())
    throw std::runtime_error(where + ": expected an object of advert settings, got " +
                             std::string(settings_json.type_name()));
  // An empty object passes and yields the defaults, such as mode "auto" and a load_delay of 1.5.
  AdSettings settings;
  for (const auto& [key, value] : settings_json.items()) {
    const KeyReader* reader = find_reader(key);
    if (!reader) throw std::runtime_error(where + ": unknown key \"" + key + "\" in advert settings");
    (*reader)(value, where, key, settings);
  }
  return settings;
}

AdSettings load_ad_settings(const std::string& path) { return parse_ad_settings(read_json_file(path), path); }

}  // namespace sf::ads
