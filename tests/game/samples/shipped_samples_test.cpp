// The shipped sample scenes: the skybox browser reaches all eleven skies, and the hangar's
// fighter, spinners and tumbler run with every reference in the scene resolved.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/content/content.h"
#include "game/samples/fighter_surfaces.h"
#include "game/samples/skybox_browser.h"
#include "support/game_fixture.h"

namespace game {
namespace {

// Loads the real scene and material files from the source tree into the test fixture and runs them
// there. The skybox test registers each sky's material, starts the scene, then presses every
// caption in turn. The hangar test sets its input before stepping two seconds and then reads what
// moved. Both end by requiring an empty failure log.
std::string content_file(const std::string& rel) { return std::string(SKYFRONT_SOURCE_DIR) + "/content/" + rel; }

TEST(ShippedSkybox, EveryButtonReachesItsSky) {
  sf::test::GameFixture game;
  for (int n = 1; n <= examplescene::kSkyboxCount; ++n) {
    const std::string path = examplescene::skybox_path(n);
    game.content.add_resource(path, sf::parse_json_file(content_file("resources/" + path + ".json")));
  }
  game.scene("skybox", sf::parse_json_file(content_file("scenes/skybox.json"))["objects"]);
  sf::World& w = game.start("skybox");
  game.frames(1);
  EXPECT_TRUE(game.object("Main Camera").get<SmoothMouseLook>());
  for (int n = 1; n <= examplescene::kSkyboxCount; ++n) {
    game.gui.press(examplescene::skybox_caption(n));
    game.frames(1);
    // Ends the test on a missing sky, because the checks below dereference it.
    ASSERT_TRUE(w.skybox()) << n;
    EXPECT_EQ(w.skybox()->sky, "Skybox2_" + std::to_string(n));
    EXPECT_FLOAT_EQ(w.skybox()->get_float("_Rotation"), 0);
  }
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(ShippedHangar, SurfacesAndSpinnersMove) {
  sf::test::GameFixture game{sf::WorldConfig{0.02f, 8, 3}};
  game.scene("hangar", sf::parse_json_file(content_file("scenes/hangar.json"))["objects"]);
  sf::World& w = game.start("hangar");
  w.input().set_axis("Vertical", 1);
  w.input().tap_key("F");
  // Two seconds is ample for the stick: at 0.05 a frame it reaches its limit of 1 after 20 of the
  // 120 frames.
  game.frames(120, 1.0 / 60.0);
  const FighterSurfacesControl& fc = game.behaviour<FighterSurfacesControl>("Fighter");
  EXPECT_FLOAT_EQ(fc.MRx, 1);
  EXPECT_TRUE(fc.turnFlap);
  EXPECT_GT(fc.angleX, 0.9f);
  // An unturned object has |w| = 1; falling below 0.99999 takes a turn of roughly half a degree.
  for (const char* spun : {"Turntable", "Beacon", "Stand"})
    EXPECT_LT(std::abs(game.object(spun).transform().rotation().w), 0.99999f) << spun;
  EXPECT_GT(glm::length(game.object("Rock").get<sf::RigidBody>()->angular_velocity()), 0);
  EXPECT_TRUE(game.of("failure").empty());
}

}  // namespace
}  // namespace game
