// The world's rotation conventions against worked examples.
#include <gtest/gtest.h>

#include "engine/math/world_math.h"

namespace sf {
namespace {

// Checks rotation, interpolation and stepping helpers against values worked out by hand. Most
// checks turn a known vector and compare it component by component through this helper, with a
// small tolerance for float rounding, because the effect of a rotation is easier to state than its
// quaternion.
void expect_vec(vec3 a, vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  const char* name;
  vec3 angles;
  vec3 input;
  vec3 expected;
};

class EulerOrder : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerOrder, TurnsZThenXThenYAboutWorldAxes) {
  const auto& c = GetParam();
  expect_vec(euler(c.angles) * c.input, c.expected);
}

// ArcadeTilt by steps: a pitch of -10 lifts forward (0,0,1) to (0, 0.17365, 0.98481), the sine and
// cosine of 10 degrees; the yaw of 90 then carries the z part over to x. The other order of turns
// would give a different result.
INSTANTIATE_TEST_SUITE_P(
    Worked, EulerOrder,
    ::testing::Values(EulerCase{"YawRight", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      EulerCase{"PitchDown", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                      EulerCase{"RollLeft", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                      // z first: (1,0,0) -> (0,1,0); then x 90: (0,1,0) -> (0,0,1); then y 90: -> (1,0,0)
                      EulerCase{"AllThreeInOrder", {90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
                      // x then y: forward pitched down 90 stays down after the yaw
                      EulerCase{"PitchThenYaw", {90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
                      EulerCase{"ArcadeTilt", {-10, 90, 0}, {0, 0, 1}, {0.98481f, 0.17365f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EulerAngles, RoundTripsInTheSameOrder) {
  for (vec3 a : {vec3{10, 20, 30}, vec3{350, 45, 5}, vec3{80, 200, 170}, vec3{0, 0, 0}}) {
    const vec3 back = euler_angles(euler(a));
    // Different angle triples can describe the same rotation, so the two are compared by what they
    // do to a vector, not angle by angle.
    expect_vec(euler(back) * vec3{0.3f, 0.5f, 0.8f}, euler(a) * vec3{0.3f, 0.5f, 0.8f});
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      // Angles come back in a half-open range: 0 is allowed, 360 is not.
      EXPECT_LT(back[i], 360.0f);
    }
  }
  // For these modest angles the same triple must come back.
  expect_vec(euler_angles(euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

TEST(LookRotation, FacesTheDirectionWithWorldUp) {
  // The vector has length 500, so the expected forward is (0.6, 0, 0.8): length plays no part.
  expect_vec(look_rotation({300, 0, 400}) * kWorldForward, glm::normalize(vec3{300, 0, 400}));
  expect_vec(look_rotation({300, 0, 400}) * kWorldUp, kWorldUp);
  expect_vec(look_rotation({1, 0, 0}) * kWorldForward, {1, 0, 0});
  expect_vec(euler_angles(look_rotation({1, 0, 0})), {0, 90, 0}, 1e-3f);
  // Straight up: still turns forward there.
  expect_vec(look_rotation({0, 5, 0}) * kWorldForward, {0, 1, 0});
}

// A zero vector has no direction to face, and normalising it would divide by zero.
TEST(LookRotation, ZeroVectorIsIdentity) {
  const quat q = look_rotation({0, 0, 0});
  EXPECT_FLOAT_EQ(q.w, 1);
  EXPECT_FLOAT_EQ(q.x, 0);
}

TEST(Interpolation, ClampsItsFactorAndNormalises) {
  const quat a = euler(0, 0, 0), b = euler(0, 90, 0);
  // A factor of 1000 acts as 1 and gives the yaw of 90; below, -5 acts as 0 and gives no turn.
  expect_vec(slerp_clamped(a, b, 1000) * kWorldForward, {1, 0, 0});
  expect_vec(slerp_clamped(a, b, -5) * kWorldForward, {0, 0, 1});
  EXPECT_NEAR(glm::length(slerp_clamped(a, b, 0.3f)), 1.0f, 1e-6f);
}

TEST(MoveTowards, StopsAtTheTargetAndRetreatsWithANegativeStep) {
  expect_vec(move_towards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  // A step of 30 over a distance of 10 ends on the target, not beyond it.
  expect_vec(move_towards({0, 0, 0}, {10, 0, 0}, 30), {10, 0, 0});
  // The step comes to -1, so the point moves one unit directly away from the target.
  expect_vec(move_towards({0, 0, 0}, {10, 0, 0}, -50 * 0.02f), {-1, 0, 0});
  // At the target there is no direction to retreat in, so the point stays put.
  expect_vec(move_towards({4, 4, 4}, {4, 4, 4}, -1), {4, 4, 4});
}

TEST(Clamp, TestsTheLowerBoundFirst) {
  EXPECT_EQ(clamp(-5, 0, 10), 0);
  EXPECT_EQ(clamp(15, 0, 10), 10);
  // 5 is below the lower bound of 10, so 10 is returned before the upper bound of 0 is looked at.
  EXPECT_EQ(clamp(5, 10, 0), 10) << "an inverted range gives the lower bound";
}

TEST(Directions, ForwardRightUpOfARotation) {
  const quat q = euler(0, 90, 0);
  // A yaw of 90 turns forward from +z to +x, which takes right from +x to -z and leaves up alone.
  expect_vec(forward_of(q), {1, 0, 0});
  expect_vec(right_of(q), {0, 0, -1});
  expect_vec(up_of(q), {0, 1, 0});
  expect_vec(transform_direction(q, {0, 0, 2}), {2, 0, 0});
}

}  // namespace
}  // namespace sf
