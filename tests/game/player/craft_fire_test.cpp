// Firing: the cool-down, the ammunition, the sound, and the bullet's launch from the muzzle.
#include <gtest/gtest.h>

#include <cmath>

#include "game/pilots/kursunkontrol.h"
#include "game/player/craft_level.h"

namespace game {
namespace {

using namespace game::test;
using sf::vec3;

// Reads the play count of the audio source on the craft itself, so only sounds started there are
// counted.
int shot_sounds(CraftLevel& level) { return level.game.object("Craft").get<sf::AudioSource>()->plays; }

struct CooldownCase {
  int frames_apart;  // of 0.02 s
  int shots;
};

class FireCooldown : public ::testing::TestWithParam<CooldownCase> {};

// The second call is either ignored as a whole or carried out as a whole, so the bullet, the
// ammunition and the sound must agree. A shot takes 2 from the gauge: two shots leave 96.
TEST_P(FireCooldown, SecondCallShootsOnlyAfterHalfASecond) {
  CraftLevel level;
  // Runs the craft's start and moves game time past zero, without which the first call would not
  // shoot.
  level.frames(5);
  level.craft().fire();
  level.frames(GetParam().frames_apart);
  level.craft().fire();
  const int shots = GetParam().shots;
  EXPECT_EQ(level.created("bolt"), static_cast<std::size_t>(shots));
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, 100.0f - 2.0f * static_cast<float>(shots));
  EXPECT_EQ(shot_sounds(level), shots);
}

INSTANTIATE_TEST_SUITE_P(Gaps, FireCooldown,
                         ::testing::Values(CooldownCase{20, 1},   // 0.4 s
                                           CooldownCase{30, 2}),  // 0.6 s
                         [](const auto& info) { return "Frames" + std::to_string(info.param.frames_apart); });

TEST(Fire, NothingAtTheVeryFirstInstantOfTheLevel) {
  // Game time 0 is not past a cool-down that ends at 0.
  CraftLevel level;
  level.craft().fire();
  EXPECT_EQ(level.created("bolt"), 0u);
}

TEST(Fire, WhileTimeStandsOnlyTheFirstCallShoots) {
  CraftLevel level;
  level.frames(5);
  level.world().set_time_scale(0);
  for (int i = 0; i < 4; ++i) {
    level.craft().fire();
    // 30 frames would be 0.6 s of play, longer than the cool-down, but with the scale at zero the
    // game clock gains nothing.
    level.frames(30);
  }
  EXPECT_EQ(level.created("bolt"), 1u);
}

TEST(Fire, AfterAPauseTheCooldownRunsOnGameTimeOnly) {
  CraftLevel level;
  level.frames(5);
  level.world().set_time_scale(0);
  // Game time stands at 0.1 s, so the cool-down ends at 0.6 s. The 20 frames of play below reach
  // 0.5 s, and the next six reach 0.62 s.
  level.craft().fire();
  level.frames(100);  // two seconds of frames, no game time
  level.world().set_time_scale(1);
  level.frames(20);  // 0.4 s of play: still cooling down
  level.craft().fire();
  EXPECT_EQ(level.created("bolt"), 1u);
  level.frames(6);  // 0.52 s
  level.craft().fire();
  EXPECT_EQ(level.created("bolt"), 2u);
}

TEST(Fire, LastRoundIsFiredThenTheGaugeClampsToZero) {
  CraftLevel level;
  level.frames(5);
  // Less than the 2 a shot costs. Firing needs only a gauge above zero, so the value drops to -1
  // until the gauge's own frame clamps it.
  level.ammo_gauge().bullet = 1;
  level.craft().fire();
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, -1);
  level.frames(1);
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, 0);
  // Waits out the cool-down, so that the empty gauge is the only reason left for the next call to
  // do nothing.
  level.frames(30);
  level.craft().fire();
  EXPECT_EQ(level.created("bolt"), 1u);
  EXPECT_EQ(shot_sounds(level), 1);
}

TEST(Fire, BulletAppearsAtTheMuzzleUnturnedAndFliesAlongTheMuzzle) {
  // The muzzle points 90 degrees to the right of the craft, which faces +z.
  CraftLevel level({.craft_position = {100, 0, 2000}, .muzzle_rotation = {0, 90, 0}});
  level.frames(5);
  const vec3 muzzle = level.game.object("Craft/Muzzle").transform().position();
  level.craft().fire();
  const auto created = level.game.of("create").back();
  EXPECT_EQ(created["position"], json({muzzle.x, muzzle.y, muzzle.z}));
  sf::SceneObject& bolt = level.game.object("Bolt");
  const sf::quat q = bolt.transform().rotation();
  // q and -q are the same rotation, so the size of w is compared: 1 means unturned.
  EXPECT_FLOAT_EQ(std::abs(q.w), 1.0f);
  level.frames(1);  // the bullet's start launches it
  const vec3 v = bolt.get<sf::RigidBody>()->velocity();
  EXPECT_NEAR(v.x, kBulletSpeed, 0.5f);
  EXPECT_NEAR(v.y, 0, 0.5f);
  EXPECT_NEAR(v.z, 0, 0.5f);
  // One step at 5000 units a second covers 100 units; half of that leaves a margin.
  EXPECT_GT(bolt.transform().position().x, muzzle.x + 50);
  EXPECT_EQ(level.failures(), 0u);
  // Its own tag does not harm the craft it leaves.
  EXPECT_FALSE(level.craft().gameovercontrol);
}

TEST(PlayerBullet, KeepsItsLaunchHeadingWhenTheMuzzleTurnsAfterwards) {
  CraftLevel level;
  level.frames(5);
  level.craft().fire();
  level.frames(1);  // launched along +z
  // A bullet that read the muzzle again after its launch would now swing towards +x.
  level.game.object("Craft/Muzzle").transform().set_local_rotation(sf::euler(0, 90, 0));
  level.frames(10);
  const vec3 v = level.game.object("Bolt").get<sf::RigidBody>()->velocity();
  EXPECT_NEAR(v.x, 0, 0.5f);
  EXPECT_NEAR(v.z, kBulletSpeed, 0.5f);
}

TEST(PlayerBullet, WithoutSpeedItStaysWhereItWasMade) {
  // The template has neither gravity nor drag, so the launch is the only source of velocity.
  CraftLevel level({.bullet_speed = 0});
  level.frames(5);
  level.craft().fire();
  level.frames(10);
  EXPECT_NEAR(glm::length(level.game.object("Bolt").get<sf::RigidBody>()->velocity()), 0, 1e-4);
}

TEST(PlayerBullet, NoCraftBehaviourOnThePlayerMeansNoLaunch) {
  sf::test::GameFixture game{sf::WorldConfig{kStep, 8, 1}};
  game.templ("bolt", bullet_template());
  game.scene("s", {{{"name", "Craft"}, {"tag", "Player"}}});
  sf::World& w = game.start("s");
  // Made directly in the world, since there is no kontrolwar here to fire it.
  sf::Ref<sf::SceneObject> bolt = w.instantiate(game.content.find_template("bolt"), {0, 0, 0});
  game.frames(5, kStep);
  EXPECT_NEAR(glm::length(bolt->get<sf::RigidBody>()->velocity()), 0, 1e-4);
  // One failure in five frames: the launch is tried once, in the bullet's start, and not repeated.
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["behaviour"], "kursunkontrol");
}

}  // namespace
}  // namespace game
