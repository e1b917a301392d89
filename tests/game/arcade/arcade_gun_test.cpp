// The held-trigger gun: a round every tenth of a second of game time from its muzzle, no
// faster than once a frame, with nothing to run out of.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "game/player/controlofjet.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using json = nlohmann::json;
using sf::test::GameFixture;

// Runs one gun with a child muzzle in a scene of its own. Shots are counted from the fixture's log
// of create events rather than from the gun's own state, so a round counts only once it has really
// been made.
class Gun {
 public:
  Gun() {
    game.templ("round", {{"name", "Round"}});
    // The gun is off the origin and turned 90 degrees, with the muzzle five units ahead, so
    // neither the muzzle's position nor its rotation matches a default value.
    game.scene("range", json::array({{{"name", "Gun"},
                                      {"position", {10, 20, 30}},
                                      {"rotation", {0, 90, 0}},
                                      {"behaviours",
                                       {{{"class", "controlofjet"},
                                         {"fields", {{"bulletenemy", "round"}, {"exitofbulletenemy", "Gun/Muzzle"}}}}}},
                                      {"children", {{{"name", "Muzzle"}, {"position", {0, 0, 5}}}}}}}));
    game.start("range");
  }
  void hold(bool held) { game.world->input().set_button("Fire1", held); }
  std::vector<double> shot_times() const {
    std::vector<double> out;
    for (const auto& e : game.of("create")) out.push_back(e["time"].get<double>());
    return out;
  }
  GameFixture game;
};

TEST(ArcadeGun, NothingWhileTheButtonIsUp) {
  Gun gun;
  gun.game.frames(100, 0.03);
  EXPECT_TRUE(gun.shot_times().empty());
}

TEST(ArcadeGun, HeldItFiresEveryTenthOfASecondFromTheMuzzleUnturned) {
  Gun gun;
  gun.game.frames(1, 0.03);
  gun.hold(true);
  gun.game.frames(100, 0.03);  // 3 s
  const std::vector<double> times = gun.shot_times();
  // Three frames after a shot only 0.09 s have passed, and four make 0.12 s, so rounds leave on
  // frames 1, 5, 9 and so on up to 97.
  ASSERT_EQ(times.size(), 25u);  // one every fourth 0.03-s frame: the first at once
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], 0.1) << i;
    // A gap may overshoot the tenth by one frame at most; the last term absorbs rounding.
    EXPECT_LT(times[i] - times[i - 1], 0.1 + 0.03 + 1e-4) << i;
  }
  const sf::vec3 muzzle = gun.game.object("Gun/Muzzle").transform().position();
  EXPECT_EQ(gun.game.of("create")[0]["position"], json::array({muzzle.x, muzzle.y, muzzle.z}));
  // The muzzle is turned along with the gun, so an identity rotation shows that the round does not
  // take it over.
  EXPECT_EQ(gun.game.object("Round").transform().rotation(), sf::kIdentity);
  EXPECT_TRUE(gun.game.of("failure").empty());
}

TEST(ArcadeGun, LongFramesGiveOneRoundAFrameAtMost) {
  Gun gun;
  gun.hold(true);
  gun.game.frames(10, 0.25);
  // Each frame spans two and a half cool-downs, yet the surplus is not made up with extra rounds.
  EXPECT_EQ(gun.shot_times().size(), 10u);
}

TEST(ArcadeGun, StopsWithTheGameClock) {
  Gun gun;
  gun.hold(true);
  gun.game.frames(1, 0.03);
  ASSERT_EQ(gun.shot_times().size(), 1u);
  // Frames keep running with the button held, but game time stands still, so the cool-down cannot
  // end.
  gun.game.world->set_time_scale(0);
  gun.game.frames(50, 0.03);
  EXPECT_EQ(gun.shot_times().size(), 1u);
}

TEST(ArcadeGun, WithoutItsRoundTheTriggerFailsEachTime) {
  GameFixture game;
  // The muzzle reference is valid here, which leaves the round as the one thing not set.
  game.scene("range", json::array({{{"name", "Gun"},
                                    {"behaviours",
                                     {{{"class", "controlofjet"}, {"fields", {{"exitofbulletenemy", "Gun"}}}}}}}}));
  game.start("range");
  game.world->input().set_button("Fire1", true);
  // Frames of 0.2 s outlast the cool-down, so the trigger is tried on all three.
  game.frames(3, 0.2);
  EXPECT_EQ(game.of("failure").size(), 3u);
}

}  // namespace
}  // namespace game
