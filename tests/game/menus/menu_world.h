#pragma once
// A small game for the menu, pause and advert tests: the main menu, levels "1" to "3" and
// the simulated advertising network attached the way the runner attaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ads/ad_service.h"
#include "engine/ads/world_glue.h"
#include "engine/runtime/script.h"
#include "game/ads/reklamlar.h"
#include "game/menus/menucontrol.h"
#include "game/menus/pauseislemi.h"
#include "game/world/names.h"
#include "support/game_fixture.h"

namespace game::test {

using nlohmann::json;

// A network that answers quickly: loads in 0.1 s, a video of 1 s, an interstitial of 0.5 s.
inline sf::ads::AdSettings quick_network() {
  sf::ads::AdSettings s;
  s.interstitial_unit = "test-interstitial";
  s.rewarded_unit = "test-rewarded";
  s.banner_unit = "test-banner";
  s.load_delay = 0.1;
  s.video_duration = 1;
  s.interstitial_duration = 0.5;
  s.skip_after = 0.2;
  return s;
}

// Nothing happens unless the test injects it.
inline sf::ads::AdSettings scripted_network() {
  sf::ads::AdSettings s = quick_network();
  s.mode = "script";
  return s;
}

inline json with_behaviour(json object, const std::string& cls, json fields = json::object()) {
  object["behaviours"] = json::array({{{"class", cls}, {"fields", std::move(fields)}}});
  return object;
}

inline json tagged(const std::string& name, std::string_view tag) {
  return {{"name", name}, {"tag", std::string(tag)}};
}

inline json advert_manager() { return with_behaviour(tagged("Adverts", tags::reklam), "reklamlar"); }
inline json menu_object() {
  return with_behaviour(tagged("Menu", tags::menukontrol), "menucontrol", {{"privacypanel", "Panel3"}});
}
inline json privacy_switcher() { return with_behaviour(tagged("Privacy", tags::privacy), "pripol"); }

inline json panel(const std::string& name, std::string_view tag, bool active = true) {
  json p = tagged(name, tag);
  p["active"] = active;
  return p;
}

// The objects of the menu scene in the order given by their names; the platform runs the
// start hooks in scene order, so the order decides who starts first.
inline json menu_objects(const std::vector<std::string>& order) {
  json out = json::array();
  for (const auto& name : order) {
    if (name == "Adverts") out.push_back(advert_manager());
    if (name == "Menu") out.push_back(menu_object());
    if (name == "Privacy") out.push_back(privacy_switcher());
    if (name == "Panel1") out.push_back(panel("Panel1", tags::panel1));
    if (name == "Panel2") out.push_back(panel("Panel2", tags::panel2));
    if (name == "Panel3") out.push_back(panel("Panel3", tags::panel3, false));
  }
  return out;
}

inline const std::vector<std::string> kMenuFirst = {"Menu", "Privacy", "Adverts", "Panel1", "Panel2", "Panel3"};
inline const std::vector<std::string> kAdvertsFirst = {"Adverts", "Panel1", "Panel2", "Panel3", "Privacy", "Menu"};

// A level with the pause objects and nothing else.
inline json level_objects() {
  return json::array({with_behaviour(tagged("Pause", tags::pause), "pauseislemi", {{"pausepaneli", "PausePanel"}}),
                      json{{"name", "PausePanel"}, {"active", false}}});
}

class MenuWorld {
 public:
  explicit MenuWorld(sf::ads::AdSettings settings = quick_network(),
                     const std::vector<std::string>& menu_order = kMenuFirst)
      : settings_(std::move(settings)) {
    game.scene(std::string(scenes::mainmenu), menu_objects(menu_order));
    for (const char* level : {"1", "2", "3"}) game.scene(level, level_objects());
  }
  ~MenuWorld() {
    sf::ads::AdService::instance().start_session({});
  }

  sf::World& start(const std::string& scene = std::string(scenes::mainmenu)) {
    sf::World& w = game.make_world();
    sf::ads::attach(w, settings_);
    sf::ads::AdService::instance().log = [this](const std::string& line) { network.push_back(line); };
    w.load_scene_now(scene);
    return w;
  }
  sf::World& world() { return *game.world; }
  void frames(int n) { game.frames(n); }
  void seconds(double s) { game.frames(static_cast<int>(s * 60 + 0.5)); }

  bool call(std::string_view tag, const std::string& behaviour, const std::string& op) {
    return world().call_op(world().find_with_tag(tag), behaviour, op, json::array());
  }
  // Advert entries of a headless script, applied now.
  void script(json entry) { sf::ads::apply_script_entry(world(), entry); }

  int count_logs(const std::string& line) const {
    const auto lines = game.log_lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  int count_network(const std::string& needle) const {
    return static_cast<int>(std::count_if(network.begin(), network.end(),
                                          [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
  }
  // Names of the scenes loaded so far, the first one included.
  std::vector<std::string> scenes_loaded() const {
    std::vector<std::string> out;
    for (const auto& e : game.of("scene")) out.push_back(e["name"]);
    return out;
  }
  // Position in the trace of the first event matching `match`, or -1.
  template <class F>
  int trace_index(F match) const {
    for (std::size_t i = 0; i < game.events.size(); ++i)
      if (match(game.events[i])) return static_cast<int>(i);
    return -1;
  }
  int pref_write_index(const std::string& key, int value) const {
    return trace_index([&](const json& e) {
      return e.value("event", "") == "pref" && e["key"] == key && e["value"] == value;
    });
  }
  int scene_index_of(const std::string& name, int after = -1) const {
    for (std::size_t i = static_cast<std::size_t>(after + 1); i < game.events.size(); ++i)
      if (game.events[i].value("event", "") == "scene" && game.events[i]["name"] == name) return static_cast<int>(i);
    return -1;
  }

  bool active(const std::string& path) { return game.object(path).active_self(); }
  int objects_tagged(std::string_view tag) {
    int n = 0;
    for (const auto& o : world().objects())
      if (o->tag() == tag && !o->destroy_requested()) ++n;
    return n;
  }
  int failures() const { return static_cast<int>(game.of("failure").size()); }

  sf::test::GameFixture game;
  std::vector<std::string> network;  // the simulated network's own notes

 private:
  sf::ads::AdSettings settings_;
};

}  // namespace game::test
