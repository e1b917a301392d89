// Level 1 as shipped: flown forward on its own controls, the craft advances, burns fuel,
// meets asteroids, and turns when the rig turns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/waves/goktasi_control.h"
#include "game/world/names.h"
#include "game/player/kontrolwar.h"

namespace game {
namespace {

// Steps the shipped first scene headless at sixty frames a second and reads the outcome from its
// live objects. Each test gets its own world and preference store, so stored progress doesn't
// carry over. A trace sink counts asteroid creations and failures, and it's attached before the
// scene loads so that events raised while loading count too. Tests press the scene's own controls
// by path, call run to let time pass, then check the craft, gauges, scene name or preferences.
class LevelOne : public ::testing::Test {
 protected:
  LevelOne() : content(sf::Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content")) {
    world = std::make_unique<sf::World>(*content, prefs);
    world->trace().add_sink([this](const nlohmann::json& e) {
      if (e.value("event", "") == "create" && e.value("template", "") == "asteroid") ++asteroids;
      if (e.value("event", "") == "failure") ++failures;
    });
    world->load_scene_now("1");
  }
  // Held controls repeat their hold call once a frame: the world does that itself.
  void run(double seconds) {
    // The added half rounds to the nearest frame: 0.05 s is 3 frames, even if the product lands
    // just under 3.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world->step(1.0 / 60.0);
  }
  void hold(const std::string& control, bool held) { world->find_path(control)->get<sf::Control>()->set_held(held); }
  sf::Transform& craft() { return world->find_path("Craft")->transform(); }
  float fuel() { return world->find_path("FuelGauge")->get<barscript>()->fuel; }

  std::unique_ptr<sf::Content> content;
  sf::Prefs prefs;
  std::unique_ptr<sf::World> world;
  int asteroids = 0;
  int failures = 0;
};

TEST_F(LevelOne, FlyingForwardAdvancesBurnsFuelAndMeetsAsteroids) {
  hold("Controls/Up", true);
  hold("Controls/Fire", true);
  run(8);
  // Eight seconds allow 16 shots and one more at the start; at two rounds each, no fewer than 66
  // may remain.
  EXPECT_GE(world->find_path("AmmoGauge")->get<bulletbarscript>()->bullet, 100 - 2 * 17);  // a shot per 0.5 s
  EXPECT_GT(craft().position().z, 10000);
  EXPECT_FLOAT_EQ(craft().position().y, 0);
  EXPECT_LT(fuel(), 100 - 0.02f * 400);
  EXPECT_GT(fuel(), 0);
  EXPECT_GT(asteroids, 0);
  EXPECT_EQ(prefs.get("kayit"), 1);
  EXPECT_EQ(failures, 0);
}

TEST_F(LevelOne, HoldingATurnControlTurnsTheCraft) {
  run(0.1);
  hold("Controls/TurnRight", true);
  run(0.5);  // 60 x 1.3 degrees a second
  hold("Controls/TurnRight", false);
  run(0.05);
  const sf::vec3 f = craft().forward();
  // Heading is measured from +z towards +x, and 0.5 s at 78 degrees a second gives 39.
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 39, 2);
  EXPECT_EQ(failures, 0);
}

TEST_F(LevelOne, FlyingOutWithTheKillsDoneOpensLevelTwoWhichStoresItsNumber) {
  run(0.1);
  auto& field = *world->find_with_tag(tags::rastgele)->get<goktasi_control>();
  field.enhancescore(field.dusmanucaksayisi);
  craft().set_position({0, 0, 92500});
  run(0.05);
  EXPECT_EQ(world->scene_name(), "2");
  // The number is checked a few frames after the switch, once the new scene has run.
  run(0.05);
  EXPECT_EQ(prefs.get("kayit"), 2);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace game
