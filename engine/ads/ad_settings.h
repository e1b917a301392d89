#pragma once
// How the simulated advertising network behaves: which advert units the game asks for and
// how quickly and how well the network answers. Everything here comes from
// content/ads.json so designers can try slow, failing or scripted networks without a build.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace sf::ads {

struct AdSettings {
  std::string interstitial_unit;
  std::string rewarded_unit;
  std::string banner_unit;
  // "auto": the simulated network answers loads and showings by itself.
  // "script": nothing happens unless the headless runner injects events.
  std::string mode = "auto";
  double load_delay = 1.5;  // seconds from load() until the advert is ready
  bool fail_loads = false;
  std::string fail_message = "No fill";
  double video_duration = 5;
  double interstitial_duration = 3;
  double skip_after = 2;  // an interstitial can be closed this many seconds in
  std::string reward_type;  // what a finished rewarded video grants (the game names it in ads.json)
  double reward_amount = 1;

  bool scripted() const { return mode == "script"; }
};

// Reads settings from a JSON object. Missing keys keep their defaults; unknown keys and
// wrong types are rejected so a typo in the content file cannot go unnoticed. Errors are
// std::runtime_error messages that start with `where` and name the offending key.
AdSettings parse_ad_settings(const nlohmann::json& json, const std::string& where);

// Reads and parses a settings file; the error names the file.
AdSettings load_ad_settings(const std::string& path);

}  // namespace sf::ads
