// The straight movers and the tumble: one launch at start, left to the physics after.
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>
#include <ostream>

#include "engine/core/random.h"
#include "game/waves/movers.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using sf::test::GameFixture;
using json = nlohmann::json;

// Gravity and both kinds of drag are off, so nothing but the launch changes the motion and the
// velocity stays as it was set. The speed field is passed by name because each mover has its own.
json moving_body(const std::string& cls, const std::string& speed_field, float speed, sf::vec3 euler_deg) {
  return {{"name", "Body"},
          {"rotation", {euler_deg.x, euler_deg.y, euler_deg.z}},
          {"components",
           {{"rigidbody", {{"use_gravity", false}, {"drag", 0}, {"angular_drag", 0}}},
            {"collider", {{"shape", "sphere"}, {"radius", 1}}}}},
          {"behaviours", {{{"class", cls}, {"fields", {{speed_field, speed}}}}}}};
}

// The rotation is in degrees about x, y and z; the velocity is the expected one in world space.
struct LaunchCase {
  const char* mover;
  const char* speed_field;
  float speed;
  sf::vec3 rotation;
  sf::vec3 velocity;
};
std::ostream& operator<<(std::ostream& os, const LaunchCase& c) { return os << c.mover << " " << c.speed; }
class Launch : public ::testing::TestWithParam<LaunchCase> {};

// Unrotated, forward is +z, so a speed of -300 gives (0, 0, -300). A turn of 90 degrees about y
// points forward along +x, and -90 about x points it along +y, so a speed of 50 gives (0, 50, 0).
TEST_P(Launch, VelocityIsTheForwardDirectionTimesTheSpeed) {
  const LaunchCase& c = GetParam();
  GameFixture game(sf::WorldConfig{0.02f, 8, 1});
  game.scene("s", {moving_body(c.mover, c.speed_field, c.speed, c.rotation)});
  game.start("s");
  // One frame runs the start that sets the velocity. The position is read only afterwards, so the
  // second that is measured does not include the launch frame.
  game.frames(1, 0.02);
  const auto body = game.object("Body").get<sf::RigidBody>();
  EXPECT_NEAR(glm::distance(body->velocity(), c.velocity), 0.0f, 1e-2f);
  // The physics carries it on unchanged: one second later it has moved by the velocity.
  const sf::vec3 before = game.object("Body").transform().position();
  // 50 frames of 0.02 make one second, so the distance moved can be compared with the velocity
  // directly.
  game.frames(50, 0.02);
  EXPECT_NEAR(glm::distance(game.object("Body").transform().position() - before, c.velocity), 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, Launch,
    ::testing::Values(LaunchCase{"goktasi_hareket", "goktasihizi", -300, {0, 0, 0}, {0, 0, -300}},
                      LaunchCase{"goktasi_hareket", "goktasihizi", 200, {0, 0, 0}, {0, 0, 200}},
                      LaunchCase{"jethareket", "jethizi", -150, {0, 0, 0}, {0, 0, -150}},
                      LaunchCase{"jethareket", "jethizi", 100, {0, 90, 0}, {100, 0, 0}},
                      LaunchCase{"rokethareket", "rockethiz", -400, {0, 0, 0}, {0, 0, -400}},
                      LaunchCase{"rokethareket", "rockethiz", 50, {-90, 0, 0}, {0, 50, 0}}));

TEST(Tumble, AngularVelocityIsARandomPointOfTheUnitSphereTimesTheScale) {
  // The world and the generator that computes the expected value must share this seed.
  constexpr std::uint64_t kSeed = 7;
  GameFixture game(sf::WorldConfig{0.02f, 8, kSeed});
  game.scene("s", {moving_body("goktasi_rotasyon", "donushizi", 2.5f, {0, 0, 0})});
  game.start("s");
  game.frames(1, 0.02);
  const sf::vec3 expected = sf::Random(kSeed).inside_unit_sphere() * 2.5f;  // the world's first draw
  const sf::vec3 spin = game.object("Body").get<sf::RigidBody>()->angular_velocity();
  EXPECT_NEAR(glm::distance(spin, expected), 0.0f, 1e-3f);
  // A point of the unit sphere is at most 1 from the centre, so the spin cannot exceed the scale
  // of 2.5, apart from rounding.
  EXPECT_LE(glm::length(spin), 2.5f + 1e-3f);
  EXPECT_GT(glm::length(spin), 0.0f);
}

TEST(Tumble, EachAsteroidTumblesItsOwnWay) {
  GameFixture game(sf::WorldConfig{0.02f, 8, 3});
  json a = moving_body("goktasi_rotasyon", "donushizi", 1, {0, 0, 0});
  // The two bodies differ in name only, so a difference in spin can come only from the random
  // draws. Drawing both from a generator restarted with the same seed would make them equal.
  json b = a;
  b["name"] = "Other";
  game.scene("s", {a, b});
  game.start("s");
  game.frames(1, 0.02);
  EXPECT_GT(glm::distance(game.object("Body").get<sf::RigidBody>()->angular_velocity(),
                          game.object("Other").get<sf::RigidBody>()->angular_velocity()),
            1e-3f);
}

TEST(LaunchWithoutBody, FailsItsStart) {
  GameFixture game;
  // The object has no rigidbody, so there is nothing to launch. The failure is recorded once, with
  // the class and the hook it happened in.
  game.scene("s", {{{"name", "Loose"}, {"behaviours", {{{"class", "jethareket"}, {"fields", {{"jethizi", 5}}}}}}}});
  game.start("s");
  game.frames(1);
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["behaviour"], "jethareket");
  EXPECT_EQ(game.of("failure")[0]["hook"], "start");
}

}  // namespace
}  // namespace game
