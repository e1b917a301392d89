// The shipped templates of the waves: each one flies the way the level is laid out for.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/content/content.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using sf::test::GameFixture;

struct FlightCase {
  const char* templ;
  sf::vec3 velocity;
  float collider_y;  // where its collider sits, relative to the spawn height
};
std::ostream& operator<<(std::ostream& os, const FlightCase& c) { return os << c.templ; }

class ShippedTemplates : public ::testing::TestWithParam<FlightCase> {};

TEST_P(ShippedTemplates, FlyTowardsTheCraftOnItsPlane) {
  const FlightCase& c = GetParam();
  GameFixture game(sf::WorldConfig{0.02f, 8, 1});
  for (const char* t : {c.templ, "jet", "explosion", "player_explosion", "jet_explosion", "jet_explosion_292"})
    game.templ(t, sf::parse_json_file(std::string(SKYFRONT_SOURCE_DIR) + "/content/templates/" + t + ".json"));
  game.scene("s", nlohmann::json::array());
  sf::World& w = game.start("s");
  auto o = w.instantiate(game.content.find_template(c.templ), {0, -c.collider_y, 1000});
  game.frames(50, 0.02);
  ASSERT_TRUE(o.alive());
  EXPECT_NEAR(glm::distance(o->get<sf::RigidBody>()->velocity(), c.velocity), 0.0f, 0.01f);
  const auto collider = o->get<sf::Collider>();
  EXPECT_TRUE(collider->trigger);
  EXPECT_FLOAT_EQ(collider->center.get().y, c.collider_y);
  // Spawned at the spawner's height, the collider is on the craft's plane y = 0.
  EXPECT_NEAR(o->transform().position().y + collider->center.get().y, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Waves, ShippedTemplates,
                         ::testing::Values(FlightCase{"asteroid", {0, 0, -500}, 0},
                                           FlightCase{"enemy_jet", {0, 0, -150}, -300},
                                           FlightCase{"jet", {0, 0, -150}, -292},
                                           FlightCase{"supply_rocket", {0, 0, -400}, 0}));

}  // namespace
}  // namespace game
