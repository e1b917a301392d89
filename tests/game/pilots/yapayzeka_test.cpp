// The ground gunner: wait beyond 50, back away from 30 to 50, stand and fire below 30.
#include <gtest/gtest.h>

#include <ostream>

#include "game/pilots/yapayzeka.h"
#include "pilot_scenes.h"

namespace game {
namespace {

using sf::test::GameFixture;
using namespace game::test;

// Builds the gunner as scene JSON with no position of its own, so it starts at the origin. update
// overwrites fields of the same key with those in flags, so a test can set any field of the
// behaviour. The muzzle sits off the gunner's centre, which lets a test tell the two positions
// apart.
json gunner(json flags = json::object()) {
  json fields = {{"karakter", "Target"}, {"bulletenemy", "shot"}, {"exitofbulletenemy", "Gunner/Muzzle"}};
  fields.update(flags);
  return {{"name", "Gunner"},
          {"behaviours", {{{"class", "yapayzeka"}, {"fields", fields}}}},
          {"children", {{{"name", "Muzzle"}, {"position", {0, 2, 3}}}}}};
}

// The template and the scene are registered before start, which loads the scene by name. With the
// gunner at the origin, the length of target is the distance between the two, so {0, 0, 40} puts
// the gunner in the retreat band.
GameFixture& range(GameFixture& game, vec3 target, json flags = json::object()) {
  add_shot_template(game);
  game.scene("1", {{{"name", "Target"}, {"position", xyz(target)}}, gunner(std::move(flags))});
  game.start("1");
  return game;
}

// Counts every create event, whatever its template, so a test that makes other objects can't use
// it to count shots.
int shots(const GameFixture& game) { return static_cast<int>(game.of("create").size()); }

struct BandCase {
  const char* label;
  float distance;
  // The flags the scene starts with. Several cases set them against the expected result, so that
  // the first frame has to change them.
  bool scene_yurume, scene_ates;
  // The flags expected after one frame.
  bool yurume, ates;
  bool retreats;
};
std::ostream& operator<<(std::ostream& os, const BandCase& c) { return os << c.label; }
class Bands : public ::testing::TestWithParam<BandCase> {};

TEST_P(Bands, DecideWaitRetreatOrFire) {
  const BandCase& c = GetParam();
  GameFixture game;
  range(game, {0, 0, c.distance}, {{"yurume", c.scene_yurume}, {"ates", c.scene_ates}});
  game.frames(1, 0.1);
  const auto& g = game.behaviour<yapayzeka>("Gunner");
  EXPECT_EQ(g.yurume, c.yurume);
  EXPECT_EQ(g.ates, c.ates);
  // The target lies on +z, so a retreat goes towards -z: 50 units a second for 0.1 s gives -5.
  EXPECT_NEAR(position_of(game, "Gunner").z, c.retreats ? -5.0f : 0.0f, 1e-4f);
  EXPECT_EQ(shots(game), c.ates ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Gunner, Bands,
    ::testing::Values(BandCase{"beyond50waits", 60, true, true, false, false, false},
                      BandCase{"at50keepsRetreatFromTheScene", 50, true, false, true, false, true},
                      BandCase{"at50keepsFireFromTheScene", 50, false, true, false, true, false},
                      BandCase{"at50keepsWaiting", 50, false, false, false, false, false},
                      BandCase{"inside50retreats", 40, false, true, true, false, true},
                      BandCase{"at30retreats", 30, false, false, true, false, true},
                      BandCase{"justBelow30fires", 29.99f, true, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Gunner, ExactlyFiftyKeepsTheFlagsOfTheFrameBefore) {
  GameFixture game;
  range(game, {0, 0, 20});
  game.frames(1, 0.1);  // fire mode
  // The gunner stood still while firing, so this makes the distance exactly 50, which neither band
  // claims.
  game.object("Target").transform().set_position({0, 0, 50});
  game.frames(1, 0.1);
  EXPECT_TRUE(game.behaviour<yapayzeka>("Gunner").ates);
  EXPECT_FALSE(game.behaviour<yapayzeka>("Gunner").yurume);
}

TEST(Gunner, FiresAtOnceThenEveryHalfSecondAtTheMuzzle) {
  GameFixture game;
  range(game, {0, 0, 10});
  // Turned away at first, the muzzle would be at (3, 2, 0); once the gunner has faced the target
  // it is at (0, 2, 3).
  game.object("Gunner").transform().set_rotation(sf::euler(0, 90, 0));
  std::vector<int> shot_frames;
  for (int frame = 1; frame <= 12; ++frame) {
    const int before = shots(game);
    // 0.125 is exact in binary, so the summed clock has no rounding error to blur the half-second
    // marks.
    game.frames(1, 0.125);
    if (shots(game) > before) shot_frames.push_back(frame);
  }
  // 0.125 s frames: the clock passes each half-second mark one frame after reaching it.
  EXPECT_EQ(shot_frames, (std::vector<int>{1, 6, 11}));
  // The muzzle, not the gunner; the gunner now faces the target, so the muzzle sits ahead.
  EXPECT_EQ(game.of("create")[0]["position"], xyz(game.object("Gunner/Muzzle").transform().position()));
  EXPECT_EQ(game.object("Shot").transform().rotation(), sf::kIdentity);
}

TEST(Gunner, FacesTheTargetAboutTheVerticalOnly) {
  GameFixture game;
  // The distance is 25, the root of 400 + 225, so the gunner stays in the firing band and only
  // turns.
  range(game, {20, 15, 0});
  game.frames(1, 0.1);
  EXPECT_NEAR(glm::distance(game.object("Gunner").transform().forward(), vec3(1, 0, 0)), 0.0f, 1e-5f);
}

TEST(Gunner, RetreatFollowsTheLineThroughBothSoATargetAboveDrivesItDown) {
  GameFixture game;
  range(game, {0, 40, 0});
  game.frames(1, 0.1);
  EXPECT_NEAR(glm::distance(position_of(game, "Gunner"), vec3(0, -5, 0)), 0.0f, 1e-4f);
  // The speed is negative because the movement runs along the line to the target, away from it.
  EXPECT_EQ(game.behaviour<yapayzeka>("Gunner").hiz, -50.0f);
}

TEST(Gunner, RetreatsUntilBeyondFiftyAndThenWaits) {
  GameFixture game;
  range(game, {0, 0, 45});
  game.frames(40, 0.1);
  // 5 units a frame from 45: 50 after one frame (flags kept), 55 after the next, then still.
  EXPECT_NEAR(position_of(game, "Gunner").z, -10.0f, 1e-3f);
  EXPECT_FALSE(game.behaviour<yapayzeka>("Gunner").yurume);
}

TEST(Gunner, WhilePausedItNeitherMovesNorFiresAgainButStillTurns) {
  GameFixture game;
  range(game, {0, 0, 20});
  game.frames(1, 0.1);
  // Without a first shot here, the unchanged count after the pause would prove nothing.
  ASSERT_EQ(shots(game), 1);
  game.world->set_time_scale(0);
  game.object("Target").transform().set_position({20, 0, 0});
  game.frames(10, 0.1);
  EXPECT_EQ(shots(game), 1);
  EXPECT_NEAR(glm::distance(game.object("Gunner").transform().forward(), vec3(1, 0, 0)), 0.0f, 1e-5f);
  game.object("Target").transform().set_position({0, 0, -40});  // retreat band
  game.frames(10, 0.1);
  EXPECT_EQ(position_of(game, "Gunner"), vec3(0));
  EXPECT_NEAR(glm::distance(game.object("Gunner").transform().forward(), vec3(0, 0, -1)), 0.0f, 1e-5f);
}

TEST(Gunner, PausedFromTheStartNeverFires) {
  GameFixture game;
  range(game, {0, 0, 20});
  // Set before the first frame, so game time never leaves zero and even the immediate first shot
  // is held back.
  game.world->set_time_scale(0);
  game.frames(10, 0.1);
  EXPECT_EQ(shots(game), 0);
}

TEST(Gunner, WithTheTargetGoneItDoesNothing) {
  GameFixture game;
  range(game, {0, 0, 40});
  game.frames(1, 0.1);
  const vec3 before = position_of(game, "Gunner");
  game.world->destroy(game.object("Target"));
  // Destruction takes effect only after this frame's updates, so the gunner retreats once more and
  // logs no failure.
  game.frames(1, 0.1);
  game.frames(5, 0.1);
  EXPECT_EQ(position_of(game, "Gunner"), before - vec3(0, 0, 5));  // the frame it was still there
  EXPECT_EQ(shots(game), 0);
  // One failure for each of the last five frames: the missing target is met anew every time.
  EXPECT_EQ(game.of("failure").size(), 5u);
}

}  // namespace
}  // namespace game
