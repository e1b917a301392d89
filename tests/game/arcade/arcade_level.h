/*
 * Builds the JSON for a complete arcade scene from a few settings and runs it in a GameFixture. An
 * ArcadeSetup passes through arcade_objects into the scene; the ArcadeLevel constructor registers
 * the templates, adds the scene and starts it, so a test holds a running level at once. Tests then
 * advance time with frames and read results either from references to the live behaviours or from
 * the fixture's event log. Objects refer to one another by path, such as Hud/Time, so names in the
 * JSON must be changed together.
 */
#pragma once
// A small arcade level for the craft's tests: the craft with its muzzle and clock label,
// both gauges, the asteroid field (holding still) and the supply spawner (holding still
// unless a test asks otherwise). Frames are 0.03 s: a cool-down of 0.5 s or 0.1 s never
// ends exactly on a frame, so rounding cannot decide whether a shot falls in it.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar2.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/spawners.h"
#include "support/game_fixture.h"

namespace game::test {

using json = nlohmann::json;

inline constexpr float kFrame = 0.03f;
inline constexpr float kHeight = 290;

inline json vec(sf::vec3 v) { return json::array({v.x, v.y, v.z}); }

struct ArcadeSetup {
  // Merged over the defaults in arcade_craft_fields, so a test names just the fields it changes.
  json craft = json::object();  // kontrolwar2 field overrides
  sf::vec3 craft_position{0, kHeight, 0};
  // In seconds. At 0.03 s a frame the default takes over three million frames to pass, which keeps
  // the spawner still.
  float rocket_first_wait = 100000;
  json extra = json::array();  // more objects
};

inline json arcade_craft_fields(const json& overrides) {
  json f = {{"ucakhizi", 50},  {"minX", -1000},         {"maxX", 1000},
            {"minZ", -1000},   {"maxZ", 1000},          {"egim", 0.2},
            {"timetext", "Hud/Time"}, {"bullet", "shot"}, {"exitofbullet", "Craft/Muzzle"},
            {"explosion", "boom"}};
  // A merge patch replaces the keys it names and keeps the rest: {"ucakhizi": 0} changes the speed
  // alone. A null value removes its key, which leaves that field unset in the scene.
  f.merge_patch(overrides);
  return f;
}

// The bar's path is built from the gauge's own name, as in FuelGauge/Bar, so the child below must
// stay named Bar.
inline json gauge(const std::string& name, const std::string& tag, const std::string& cls, const std::string& field) {
  return {{"name", name},
          {"tag", tag},
          {"behaviours", {{{"class", cls}, {"fields", {{field, name + "/Bar"}}}}}},
          {"children", {{{"name", "Bar"}}}}};
}

inline json arcade_objects(const ArcadeSetup& s) {
  json objects = json::array();
  // The muzzle lies 40 units to the side, outside the collider's radius of 20, so a shot's
  // starting point is clearly distinct from the craft's centre.
  objects.push_back(
      {{"name", "Craft"},
       {"tag", "Player"},
       {"position", vec(s.craft_position)},
       {"components",
        {{"rigidbody", {{"use_gravity", false}, {"drag", 0}}},
         {"collider", {{"shape", "sphere"}, {"radius", 20}, {"trigger", true}}},
         {"audio", {{"clip", "shot"}}}}},
       {"behaviours", {{{"class", "kontrolwar2"}, {"fields", arcade_craft_fields(s.craft)}}}},
       {"children", {{{"name", "Muzzle"}, {"position", {40, 0, 0}}}}}});
  objects.push_back(gauge("FuelGauge", "fuelbar", "barscript", "Fuelbar"));
  objects.push_back(gauge("AmmoGauge", "bulletbar", "bulletbarscript", "Bulletbar"));
  // A length of 0 and two waits of 100000 s keep rocks from appearing during a test of ordinary
  // length.
  objects.push_back({{"name", "Field"},
                     {"tag", "rastgele"},
                     {"behaviours",
                      {{{"class", "goktasi_control"},
                        {"fields",
                         {{"goktasi", "rock"},
                          {"length", 0},
                          {"baslangicbekle", 100000},
                          {"dongubekle", 100000},
                          {"dusmanucaksayisi", 10},
                          {"metin", "Hud/Score"}}}}}}});
  objects.push_back({{"name", "Supplies"},
                     {"tag", "roketkontrol"},
                     {"behaviours",
                      {{{"class", "rocket_control"},
                        {"fields", {{"roket", "supply"}, {"baslangicbekle", s.rocket_first_wait}}}}}}});
  objects.push_back({{"name", "Hud"},
                     {"children",
                      {{{"name", "Time"}, {"components", {{"label", json::object()}}}},
                       {{"name", "Score"}, {"components", {{"label", json::object()}}}}}}});
  // Extra objects go last, so the standard ones keep their order whatever a test adds.
  for (const auto& o : s.extra) objects.push_back(o);
  return objects;
}

class ArcadeLevel {
 public:
  explicit ArcadeLevel(const ArcadeSetup& setup = {}) {
    // These template names are the ones the scene's fields use for bullet, explosion, goktasi and
    // roket, so a rename has to be made in both places.
    game.templ("shot", {{"name", "Shot"}});
    game.templ("boom", {{"name", "Boom"}});
    game.templ("rock", {{"name", "Rock"}});
    game.templ("supply", {{"name", "Supply"}});
    game.scene("arcade", arcade_objects(setup));
    game.start("arcade");
  }

  void frames(int n, float dt = kFrame) { game.frames(n, dt); }
  sf::World& world() { return *game.world; }
  kontrolwar2& craft() { return game.behaviour<kontrolwar2>("Craft"); }
  barscript& fuel_gauge() { return game.behaviour<barscript>("FuelGauge"); }
  bulletbarscript& ammo_gauge() { return game.behaviour<bulletbarscript>("AmmoGauge"); }
  goktasi_control& field() { return game.behaviour<goktasi_control>("Field"); }
  rocket_control& supplies() { return game.behaviour<rocket_control>("Supplies"); }
  std::string clock_text() { return game.object("Hud/Time").get<sf::TextLabel>()->text(); }
  // Returns copies of the create events for one template, in log order; the list is empty when
  // nothing was made from it.
  std::vector<json> created(const std::string& templ) const {
    std::vector<json> out;
    for (const auto& e : game.of("create"))
      if (e["template"] == templ) out.push_back(e);
    return out;
  }
  std::size_t failures() const { return game.of("failure").size(); }

  sf::test::GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
};

}  // namespace game::test
