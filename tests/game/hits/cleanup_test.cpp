// The play-area boundary and the life of explosions.
#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace game {
namespace {

using sf::test::GameFixture;
using json = nlohmann::json;

// The sphere has no gravity, so it moves only by the velocity given here, and a zero velocity
// keeps it in place.
json mover(const std::string& name, const std::string& tag, sf::vec3 at, sf::vec3 velocity) {
  json o = {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{"rigidbody", {{"use_gravity", false}, {"velocity", {velocity.x, velocity.y, velocity.z}}}},
              {"collider", {{"shape", "sphere"}, {"radius", 5}, {"trigger", true}}}}}};
  // An empty tag leaves the key out, so the "" parameter covers an object with no tag at all.
  if (!tag.empty()) o["tag"] = tag;
  return o;
}

json boundary() {
  return {{"name", "Bounds"},
          {"components", {{"collider", {{"shape", "box"}, {"size", {200, 200, 200}}, {"trigger", true}}}}},
          {"behaviours", {{{"class", "lines"}}}}};
}

class Boundary : public ::testing::TestWithParam<const char*> {};

TEST_P(Boundary, WhateverLeavesIsRemovedWhateverStays) {
  // The first config value matches the 0.02 passed to frames, so each frame holds one physics
  // step.
  GameFixture game(sf::WorldConfig{0.02f, 8, 1});
  game.scene("s", {boundary(), mover("Leaver", GetParam(), {0, 0, 0}, {0, 0, 1000}),
                   mover("Stayer", GetParam(), {50, 0, 0}, {0, 0, 0})});
  game.start("s");
  // At 1000 units a second the leaver is about 60 out after 3 frames and about 460 after 23, far
  // past the 200 box.
  game.frames(3, 0.02);  // still inside after 0.06 s
  EXPECT_TRUE(game.world->find("Leaver").alive());
  game.frames(20, 0.02);
  EXPECT_FALSE(game.world->find("Leaver").alive());
  EXPECT_TRUE(game.world->find("Stayer").alive());
  EXPECT_TRUE(game.world->find("Bounds").alive());
}

INSTANTIATE_TEST_SUITE_P(Tags, Boundary, ::testing::Values("", "kursun", "terrain", "rastgele"));

TEST(ExplosionLife, EachExplosionLivesItsOwnThreeSeconds) {
  GameFixture game(sf::WorldConfig{0.25f, 8, 1});
  game.templ("boom", {{"name", "Boom"}, {"behaviours", {{{"class", "deleteexplosion"}}}}});
  game.scene("s", json::array());
  sf::World& w = game.start("s");
  const sf::Template boom = game.content.find_template("boom");
  auto first = w.instantiate(boom, {0, 0, 0});
  auto twin = w.instantiate(boom, {1, 0, 0});  // made by the same event
  game.frames(4, 0.25);                         // 1 s
  // Made 1 s after the others, so its age trails theirs: 2.25 s when they are checked at 3.25 s.
  auto later = w.instantiate(boom, {2, 0, 0});
  game.frames(7, 0.25);  // 2.75 s
  EXPECT_TRUE(first.alive() && twin.alive() && later.alive());
  game.frames(2, 0.25);  // 3.25 s: the first two have had their 3 s
  EXPECT_FALSE(first.alive());
  EXPECT_FALSE(twin.alive());
  EXPECT_TRUE(later.alive());
  // The later one is exactly 12 frames of 0.25 s old here, and an age of 3 s must not yet remove
  // it; at 4.5 s its age is 3.5 s and it must be gone.
  game.frames(3, 0.25);  // 4 s
  EXPECT_TRUE(later.alive());
  game.frames(2, 0.25);  // 4.5 s
  EXPECT_FALSE(later.alive());
}

}  // namespace
}  // namespace game
