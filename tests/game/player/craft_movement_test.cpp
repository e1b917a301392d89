// The craft's movement over the level's plane, its aim along the rig's ray, steering, and
// the chase camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/player/craft_level.h"

namespace game {
namespace {

using namespace game::test;
using sf::vec3;

// Flies the craft through a small test level in frames of 0.02 s and checks where it, the rig and
// the camera end up. Each test sets start values through CraftLevel, gives inputs or writes the
// rig's heading, runs frames and then reads transforms or fields. Control runs one way: the rig's
// heading turns the ray, the ray's hit point turns the craft, and the craft's heading decides
// which way the inputs move it.
void expect_near(vec3 got, vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A static target sphere whose near surface lies exactly at `point` seen from the origin.
json target_at(vec3 point, float radius = 5) {
  // Moving the centre one radius further out puts the near surface on the point: {4000, 0, 0} with
  // radius 5 gives a centre at x 4005. The point must not be the origin, which has no direction to
  // normalise.
  const vec3 centre = point + glm::normalize(point) * radius;
  return {{"name", "Target"},
          {"position", vec(centre)},
          {"components", {{"collider", {{"shape", "sphere"}, {"radius", radius}}}}}};
}

struct PlacementCase {
  const char* name;
  vec3 start;
  int sideways, forward;
  vec3 after_one_frame;  // speed 100, frame 0.02 s: a step of 2
};

class CraftPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The clamp comes first and the step second, so a frame may end one step outside: x -2000 becomes
// -1000, then -998 with input 1 or -1002 with input -1.
TEST_P(CraftPlacement, IsClampedAndLevelledBeforeTheFramesStep) {
  const auto& c = GetParam();
  CraftLevel level({.craft_position = c.start});
  level.craft().solsag(c.sideways);
  level.craft().ilerigeri(c.forward);
  level.frames(1);
  expect_near(level.craft_transform().position(), c.after_one_frame);
  EXPECT_EQ(level.failures(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangle, CraftPlacement,
    ::testing::Values(PlacementCase{"BelowMinX", {-2000, 0, 0}, 1, 0, {-998, 0, 0}},
                      PlacementCase{"BelowMinXMovingOut", {-2000, 0, 0}, -1, 0, {-1002, 0, 0}},
                      PlacementCase{"AboveMaxX", {1500, 0, 500}, 0, 0, {1000, 0, 500}},
                      PlacementCase{"BelowMinZ", {0, 0, -5000}, 0, 1, {0, 0, -998}},
                      PlacementCase{"AtHeight50", {10, 50, 20}, 0, 0, {10, 0, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CraftMovement, StepOutsideTheRectangleIsBroughtBackNextFrame) {
  CraftLevel level({.craft_position = {999, 0, 0}});
  level.craft().solsag(1);
  level.frames(1);
  EXPECT_NEAR(level.craft_transform().position().x, 1001, 1e-3);
  level.frames(1);
  EXPECT_NEAR(level.craft_transform().position().x, 1002, 1e-3);  // back at 1000, then one step
}

// No input is given between the first two runs, so the second 10 units show that the value stays
// in force until solsag(0).
TEST(CraftMovement, InputsPersistUntilCleared) {
  CraftLevel level;
  level.craft().solsag(-1);
  level.frames(5);
  expect_near(level.craft_transform().position(), {-10, 0, 2000});
  level.frames(5);
  expect_near(level.craft_transform().position(), {-20, 0, 2000});
  level.craft().solsag(0);
  level.frames(5);
  expect_near(level.craft_transform().position(), {-20, 0, 2000});
}

TEST(CraftMovement, SidewaysIsTheCraftsOwnXAxis) {
  // Aimed at +x, the craft's local -x is world +z.
  CraftLevel level({.extra = {target_at({4000, 0, 0})}});
  // The turn needs one frame before the input is given, so that all five steps of 2 follow the
  // turned axis and z goes from 2000 to 2010.
  level.craft().ucakRotSagSol = 90;
  level.frames(1);
  expect_near(level.craft_transform().forward(), {1, 0, 0});
  level.craft().solsag(-1);
  level.frames(5);
  expect_near(level.craft_transform().position(), {0, 0, 2010});
}

TEST(CraftMovement, WithoutSpeedTheCraftStaysButStillTurns) {
  CraftLevel level({.craft = {{"ucakhizi", 0}}, .craft_position = {100, 0, 200}, .craft_rotation = {0, 90, 0}});
  level.craft().solsag(1);
  level.craft().ilerigeri(1);
  level.frames(10);
  expect_near(level.craft_transform().position(), {100, 0, 200});
  // The start yaw of 90 faces +x, so ending at +z shows that aiming still runs when the step is
  // zero.
  expect_near(level.craft_transform().forward(), {0, 0, 1});
}

TEST(CraftMovement, RigKeepsItsOffsetFromTheCraft) {
  CraftLevel level;
  level.craft().ilerigeri(1);
  level.frames(10);
  expect_near(level.game.object("Rig").transform().position(), level.craft_transform().position() + vec3{0, 100, -300});
}

class CraftAim : public ::testing::TestWithParam<vec3> {};

// The heading goes from the world origin to the hit, not from the craft to it: {300, -10, 400}
// without y has length 500, giving {0.6, 0, 0.8} for both craft positions.
TEST_P(CraftAim, FacesTheHorizontalPartOfTheRayHitWhereverItIs) {
  CraftLevel level({.craft_position = GetParam(), .extra = {target_at({300, -10, 400})}});
  const vec3 ray = glm::normalize(vec3{300, -10, 400});
  level.game.object("Rig/Eye").transform().set_local_rotation(sf::look_rotation(ray));
  level.frames(1);
  expect_near(level.craft().hit.point, {300, -10, 400}, 0.05f);
  expect_near(level.craft_transform().forward(), {0.6f, 0, 0.8f});
}

INSTANTIATE_TEST_SUITE_P(CraftPositions, CraftAim, ::testing::Values(vec3{0, 0, 2000}, vec3{-900, 0, 60000}),
                         [](const ::testing::TestParamInfo<vec3>& p) {
                           // Test names may hold only letters, digits and underscores, so the sign
                           // of x becomes a word, as in LeftAtZ60000.
                           return (p.param.x < 0 ? "Left" : "Centre") + std::string("AtZ") + std::to_string(int(p.param.z));
                         });

// A miss leaves the hit point at zero, and the craft turns to +z instead of keeping its start yaw.
TEST(CraftAimMiss, EmptySkyFacesPlusZ) {
  CraftLevel level({.craft_position = {300, 0, 500}, .craft_rotation = {0, 90, 0}});
  level.frames(1);
  EXPECT_FALSE(level.craft().hit.hit);
  expect_near(level.craft().hit.point, {0, 0, 0});
  expect_near(level.craft_transform().forward(), {0, 0, 1});
}

TEST(CraftSteering, DonusTurnsTheRigByFrameTimeTimesValueTimes1Point3) {
  CraftLevel level;
  level.frames(1);
  // The rig's heading changes at once, without another frame: 0.02 * 1 * 1.3 = 0.026, and the next
  // call adds 0.02 * -60 * 1.3 = -1.56.
  level.craft().donus(1);
  EXPECT_NEAR(level.craft().ucakRotSagSol, 0.026f, 1e-6);
  level.craft().donus(-60);
  EXPECT_NEAR(level.craft().ucakRotSagSol, 0.026f - 1.56f, 1e-5);
}

TEST(CraftSteering, DonusDoesNothingWhileTimeStands) {
  CraftLevel level;
  level.world().set_time_scale(0);
  level.frames(1);
  level.craft().donus(1);
  EXPECT_EQ(level.craft().ucakRotSagSol, 0.0f);
}

TEST(CraftSteering, TurningTheRigTurnsTheCraftThroughTheWall) {
  // A wall far ahead catches the ray in every heading the rig turns to.
  json wall = {{"name", "Wall"},
               {"position", {0, 0, 150000}},
               {"components", {{"collider", {{"shape", "box"}, {"size", {60000, 20000, 1000}}}}}}};
  CraftLevel level({.extra = {wall}});
  level.frames(1);
  // At 10 degrees the ray is about 26400 to the side when it reaches the wall, inside its half
  // width of 30000. A much larger angle would miss it.
  level.craft().ucakRotSagSol = 10;
  level.frames(1);
  const float yaw = glm::degrees(std::atan2(level.craft_transform().forward().x, level.craft_transform().forward().z));
  EXPECT_NEAR(yaw, 10, 0.01);
  EXPECT_NEAR(level.craft_transform().forward().y, 0, 1e-5);
}

TEST(ChaseCamera, KeepsItsOffsetFromTheFollowedObject) {
  CraftLevel level;
  level.craft().ilerigeri(1);
  level.craft().solsag(1);
  level.frames(20);
  expect_near(level.game.object("Main Camera").transform().position(),
              level.craft_transform().position() + vec3{0, 100, -300});
}

TEST(ChaseCamera, StaysPutWhenTheFollowedObjectIsGone) {
  CraftLevel level;
  level.craft().ilerigeri(1);
  level.world().destroy(level.game.object("Craft"));
  level.frames(1);  // the craft leaves at the end of this frame
  // Read after the craft's last frame, because the camera may still follow it during that one.
  const vec3 last = level.game.object("Main Camera").transform().position();
  level.frames(5);
  expect_near(level.game.object("Main Camera").transform().position(), last);
}

}  // namespace
}  // namespace game
