/*
 * Turns a short specification into a running game, so that a test states only the detail it cares
 * about and then drives the rest by frames. LevelSpec carries the choices, and level_objects turns
 * them into scene objects that find one another by name, path and tag, so those strings must agree
 * across the entries. CraftLevel registers the templates and scenes, starts the level and leaves
 * it before its first frame, which gives a test the chance to alter objects before any start hook
 * runs. Its counters read the fixture's event log, which holds everything since the game began.
 */
#pragma once
// A small main level for the craft's tests: the craft with its muzzle, the camera rig,
// the chase camera, both gauges, the asteroid field (holding still), the HUD labels and
// the tagged objects the craft's start looks up. Frames of 0.02 s make one physics step
// each.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/world.h"
#include "game/player/cameracontrol.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "support/game_fixture.h"

namespace game::test {

using json = nlohmann::json;

// Serves both as the world's step and as the default frame time; the two must stay equal for one
// frame to make one physics step.
inline constexpr float kStep = 0.02f;
inline constexpr float kBulletSpeed = 5000;

inline json vec(sf::vec3 v) { return json::array({v.x, v.y, v.z}); }

// Paths such as Hud/Hint must exist in level_objects, and bolt and boom must be registered as
// templates by whoever starts the level.
inline json craft_fields(json overrides = json::object()) {
  json f = {{"ucakhizi", 100},          {"minX", -1000},
            {"maxX", 1000},             {"minZ", -1000},
            {"maxZ", 100000},           {"ucakkamerasi", "Rig"},
            {"info", "Hud/Hint"},       {"bilgi", "Hud/Exit"},
            {"gameovertext", "Hud/GameOver"}, {"bullet", "bolt"},
            {"exitofbullet", "Craft/Muzzle"}, {"explosion", "boom"}};
  // merge_patch replaces a field of the same name, adds a new one, and removes the field when the
  // override is null.
  f.merge_patch(overrides);
  return f;
}

inline json label(const std::string& name) {
  return {{"name", name}, {"components", {{"label", json::object()}}}};
}

inline json tagged(const std::string& name, const std::string& tag) { return {{"name", name}, {"tag", tag}}; }

struct LevelSpec {
  json craft = json::object();  // kontrolwar field overrides
  // Off the world's origin, where the aiming ray starts.
  sf::vec3 craft_position{0, 0, 2000};
  sf::vec3 craft_rotation{0, 0, 0};
  sf::vec3 muzzle_rotation{0, 0, 0};
  // Becomes the field's dusmanucaksayisi, the score at which the exit opens.
  int required_kills = 3;
  // Both gauge objects are patched over the default bar path, so an empty one keeps the gauge's
  // own defaults.
  json fuel_gauge = json::object();
  json ammo_gauge = json::object();
  json extra = json::array();  // more objects
  float bullet_speed = kBulletSpeed;
};

inline json level_objects(const LevelSpec& s) {
  // Shared by the rig and the chase camera, so both start at one point: with the default craft,
  // (0, 100, 1700).
  const sf::vec3 rig_offset{0, 100, -300};
  json objects = json::array();
  // The muzzle lies 30 ahead of the centre and a bullet has radius 2, so a shot starts outside the
  // craft's trigger sphere of radius 25.
  objects.push_back(
      {{"name", "Craft"},
       {"tag", "Player"},
       {"position", vec(s.craft_position)},
       {"rotation", vec(s.craft_rotation)},
       {"components",
        {{"rigidbody", {{"use_gravity", false}, {"kinematic", true}}},
         {"collider", {{"shape", "sphere"}, {"radius", 25}, {"trigger", true}}},
         {"audio", {{"clip", "shot"}}}}},
       {"behaviours", {{{"class", "kontrolwar"}, {"fields", craft_fields(s.craft)}}}},
       {"children", {{{"name", "Muzzle"}, {"position", {0, 0, 30}}, {"rotation", vec(s.muzzle_rotation)}}}}});
  objects.push_back({{"name", "Rig"},
                     {"position", vec(s.craft_position + rig_offset)},
                     {"children", {{{"name", "Eye"}}}}});
  objects.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"position", vec(s.craft_position + rig_offset)},
                     {"behaviours", {{{"class", "cameracontrol"}, {"fields", {{"player", "Craft"}}}}}}});
  json fuel = {{"Fuelbar", "FuelGauge/Bar"}};
  fuel.merge_patch(s.fuel_gauge);
  objects.push_back({{"name", "FuelGauge"},
                     {"tag", "fuelbar"},
                     {"behaviours", {{{"class", "barscript"}, {"fields", fuel}}}},
                     {"children", {{{"name", "Bar"}}}}});
  json ammo = {{"Bulletbar", "AmmoGauge/Bar"}};
  ammo.merge_patch(s.ammo_gauge);
  objects.push_back({{"name", "AmmoGauge"},
                     {"tag", "bulletbar"},
                     {"behaviours", {{{"class", "bulletbarscript"}, {"fields", ammo}}}},
                     {"children", {{{"name", "Bar"}}}}});
  // The field holds its asteroids back for the whole test.
  objects.push_back({{"name", "Field"},
                     {"tag", "rastgele"},
                     {"behaviours",
                      {{{"class", "goktasi_control"},
                        {"fields",
                         {{"goktasi", "rock"},
                          {"length", 0},
                          {"baslangicbekle", 100000},
                          {"dongubekle", 100000},
                          {"dusmanucaksayisi", s.required_kills},
                          {"metin", "Hud/Score"}}}}}}});
  objects.push_back({{"name", "Hud"},
                     {"children", {label("Hint"), label("Exit"), label("GameOver"), label("Score")}}});
  // Bare objects with just a name and a tag. The craft's start fails when some of these are
  // missing, so a tag it newly depends on has to be added here.
  for (const char* tag : {"sol", "sag", "yukari", "asagi", "ates", "roketkontrol", "pause", "menukontrol", "reklam"})
    objects.push_back(tagged(std::string("Tagged_") + tag, tag));
  for (const auto& o : s.extra) objects.push_back(o);
  return objects;
}

// Without gravity and drag the launch velocity stays constant, so tests can compare it after
// several frames.
inline json bullet_template(float speed = kBulletSpeed) {
  return {{"name", "Bolt"},
          {"tag", "kursun"},
          {"components",
           {{"rigidbody", {{"use_gravity", false}, {"drag", 0}}},
            {"collider", {{"shape", "sphere"}, {"radius", 2}, {"trigger", true}}}}},
          {"behaviours", {{{"class", "kursunkontrol"}, {"fields", {{"kursunhizi", speed}}}}}}};
}

// The game in the build order the levels expect: the menu, then the levels by number.
class CraftLevel {
 public:
  // The menu takes build index 0 and the level index 1, whatever its name: a level called "3"
  // still sits at 1. A test that depends on index and number agreeing has to register its own list
  // of scenes. start comes last because it needs the templates and scenes in place.
  explicit CraftLevel(const LevelSpec& spec = {}, const std::string& level_name = "1") {
    game.templ("bolt", bullet_template(spec.bullet_speed));
    game.templ("boom", {{"name", "Boom"}});
    game.templ("rock", {{"name", "Rock"}});
    game.scene("mainmenu", json::array());
    game.scene(level_name, level_objects(spec));
    game.scene(level_name == "1" ? "2" : "next", json::array());
    game.start(level_name);
  }

  void frames(int n, float dt = kStep) { game.frames(n, dt); }
  sf::World& world() { return *game.world; }
  // Looks the behaviour up on each call. Fetch it again after frames that may destroy the craft or
  // change the scene.
  kontrolwar& craft() { return game.behaviour<kontrolwar>("Craft"); }
  sf::Transform& craft_transform() { return game.object("Craft").transform(); }
  barscript& fuel_gauge() { return game.behaviour<barscript>("FuelGauge"); }
  bulletbarscript& ammo_gauge() { return game.behaviour<bulletbarscript>("AmmoGauge"); }
  goktasi_control& field() { return game.behaviour<goktasi_control>("Field"); }
  // The result may be dead once the craft has removed the label; check alive() before calling
  // text_of on the same path.
  sf::Ref<sf::TextLabel> label_at(const std::string& path) { return game.object(path).get<sf::TextLabel>(); }
  std::string text_of(const std::string& path) { return label_at(path)->text(); }
  // Takes the template's name, as in "bolt", not the name of the object made from it, "Bolt".
  std::size_t created(const std::string& templ) const {
    std::size_t n = 0;
    for (const auto& e : game.of("create"))
      if (e["template"] == templ) ++n;
    return n;
  }
  std::size_t failures() const { return game.of("failure").size(); }

  sf::test::GameFixture game{sf::WorldConfig{kStep, 8, 1}};
};

}  // namespace game::test
