// The exact overlap tests of collider primitives, against named poses and against
// Bullet's own GJK/EPA distance on random poses of every pair of shapes.
#include "engine/physics/overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_shapes.h"

namespace sf::physics::detail {
namespace {

// Checks the yes-or-no overlap test of spheres, boxes and capsules in two ways. Descriptions of
// shapes are built, placed by an object pose and handed to overlaps, once in each order. The named
// poses carry answers worked out from geometry, while the random poses take theirs from the
// distance Bullet's solver finds for the same built shapes. Both use this slop: a gap of up to
// 0.01 still counts as touching, so spheres of radius 2 and 1 touch with centres 3.005 apart but
// not 3.05.
constexpr btScalar kSlop = 0.01f;

ShapeDesc sphere(float radius, glm::vec3 center = {0, 0, 0}) { return {ShapeKind::Sphere, {radius, 0, 0}, center}; }
// Takes whole edge lengths: box({2, 2, 2}) reaches 1 from its centre along each axis.
ShapeDesc box(glm::vec3 full_extents, glm::vec3 center = {0, 0, 0}) { return {ShapeKind::Box, full_extents, center}; }
// The height runs along y and includes both caps, so capsule(1, 6) reaches 3 from its centre and
// meets a unit sphere 4 away.
ShapeDesc capsule(float radius, float height, glm::vec3 center = {0, 0, 0}) {
  return {ShapeKind::Capsule, {radius, height, 0}, center};
}

// A shape and the pose of its object. The defaults leave the object at the origin and unturned
// (glm::quat takes w first), so a case may give the shape alone.
struct Posed {
  ShapeDesc shape;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
};

// The primitive where the engine places it: the object's pose, then the collider's offset.
PlacedPrimitive place(const BuiltShape& built, const btTransform& object_pose) {
  // The offset is applied first and the pose second, so the offset turns with the object. A sphere
  // offset by (10, 0, 0) on an object turned 90° about z ends up at (0, 10, 0).
  return {built.primitive, object_pose * built.core_local};
}

bool exact(const Posed& a, const Posed& b) {
  const BuiltShape sa = build_shape(a.shape, {1, 1, 1}), sb = build_shape(b.shape, {1, 1, 1});
  return overlaps(place(sa, make_transform(a.position, a.rotation)), place(sb, make_transform(b.position, b.rotation)),
                  kSlop);
}

// Bullet's answer: the signed distance between the two primitives (negative inside).
btScalar gjk_distance(const BuiltShape& a, const btTransform& pa, const BuiltShape& b, const btTransform& pb) {
  btVoronoiSimplexSolver simplex;
  // GJK alone measures shapes that are apart; this solver supplies the penetration depth once they
  // overlap, which makes the distance negative.
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector gjk(a.core.get(), b.core.get(), &simplex, &depth);
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  // The same product as in place(), so both tests see the primitive in the same spot.
  input.m_transformA = pa * a.core_local;
  input.m_transformB = pb * b.core_local;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  // Without a result the pair counts as very far apart, and overlaps is then expected to say no.
  return out.m_hasResult ? out.m_distance : BT_LARGE_FLOAT;
}

const glm::quat kUpright{1, 0, 0, 0};
// angleAxis needs radians and an axis of unit length, so callers may pass degrees and an axis of
// any length but zero.
glm::quat turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

struct NamedCase {
  std::string name;
  Posed a, b;
  bool overlaps;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in its output instead of
// the raw bytes of the struct.
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class ExactOverlap : public testing::TestWithParam<NamedCase> {};

TEST_P(ExactOverlap, DecidesTouchingBothWays) {
  const NamedCase& c = GetParam();
  EXPECT_EQ(exact(c.a, c.b), c.overlaps);
  // The answer must not depend on which shape comes first.
  EXPECT_EQ(exact(c.b, c.a), c.overlaps);
}

// Turns the cube diagonal (1, 1, 1) onto the x axis.
const glm::quat kDiagonal = turn(35.2644f, {0, 1, 0}) * turn(-45, {0, 0, 1});

INSTANTIATE_TEST_SUITE_P(
    Poses, ExactOverlap,
    testing::Values(
        NamedCase{"SpheresWithinSlop", {sphere(2)}, {sphere(1), {3.005f, 0, 0}}, true},
        NamedCase{"SpheresApart", {sphere(2)}, {sphere(1), {3.05f, 0, 0}}, false},
        NamedCase{"OffsetSpheresMeetAwayFromTheirObjects", {sphere(1, {10, 0, 0})}, {sphere(1, {-10, 0, 0}), {21.5f, 0, 0}}, true},
        NamedCase{"TurnedOffsetSphereMissesItsUnturnedPlace", {sphere(1, {10, 0, 0}), {0, 0, 0}, turn(90, {0, 0, 1})}, {sphere(1), {10, 0, 0}}, false},
        NamedCase{"SphereOnBoxFace", {box({2, 2, 2})}, {sphere(1), {1.99f, 0, 0}}, true},
        NamedCase{"SphereOffBoxCornerButInsideItsBounds", {box({2, 2, 2})}, {sphere(1), {1.6f, 1.6f, 1.6f}}, false},
        NamedCase{"SphereOnBoxCorner", {box({2, 2, 2})}, {sphere(1), {1.5f, 1.5f, 1.5f}}, true},
        NamedCase{"SphereBesideTurnedBoxEdge", {box({2, 2, 2}), {0, 0, 0}, turn(45, {0, 0, 1})}, {sphere(0.3f), {1.75f, 0, 0}}, false},
        NamedCase{"SphereOnTurnedBoxEdge", {box({2, 2, 2}), {0, 0, 0}, turn(45, {0, 0, 1})}, {sphere(0.3f), {1.7f, 0, 0}}, true},
        NamedCase{"SphereDeepInsideAHugeVolume", {box({95000, 5000, 115000}), {-2500, 500, 52500}}, {sphere(15), {3000, 0, 90000}}, true},
        NamedCase{"OffsetSphereOutsideAHugeVolume", {box({95000, 5000, 115000}), {-2500, 500, 52500}}, {sphere(100, {0, -292, 0}), {0, 3400, 0}}, false},
        NamedCase{"OffsetSphereReachingIntoAHugeVolume", {box({95000, 5000, 115000}), {-2500, 500, 52500}}, {sphere(100, {0, -292, 0}), {0, 3250, 0}}, true},
        NamedCase{"BoxesFaceToFace", {box({2, 2, 2})}, {box({2, 2, 2}), {2.005f, 0.5f, 0}}, true},
        NamedCase{"BoxesApart", {box({2, 2, 2})}, {box({2, 2, 2}), {2.05f, 0.5f, 0}}, false},
        NamedCase{"BoxCornerIntoFace", {box({2, 2, 2})}, {box({2, 2, 2}), {2.7f, 0, 0}, kDiagonal}, true},
        NamedCase{"BoxCornerShortOfFace", {box({2, 2, 2})}, {box({2, 2, 2}), {2.8f, 0, 0}, kDiagonal}, false},
        // An edge along z meets an edge along y: only the axis across both edges parts them.
        NamedCase{"BoxEdgesCrossedApart", {box({2, 2, 2}), {0, 0, 0}, turn(45, {0, 0, 1})}, {box({2, 2, 2}), {2.9f, 0, 0}, turn(45, {0, 1, 0})}, false},
        NamedCase{"BoxEdgesCrossedTouching", {box({2, 2, 2}), {0, 0, 0}, turn(45, {0, 0, 1})}, {box({2, 2, 2}), {2.8f, 0, 0}, turn(45, {0, 1, 0})}, true},
        NamedCase{"CapsuleCapOnSphere", {capsule(1, 6)}, {sphere(1), {0, 4.005f, 0}}, true},
        NamedCase{"CapsuleCapShortOfSphere", {capsule(1, 6)}, {sphere(1), {0, 4.05f, 0}}, false},
        NamedCase{"CapsuleSideOnSphere", {capsule(1, 6)}, {sphere(1), {1.99f, 1.5f, 0}}, true},
        NamedCase{"TurnedCapsuleLiesAlongX", {capsule(1, 6), {0, 0, 0}, turn(90, {0, 0, 1})}, {sphere(1), {4.005f, 0, 0}}, true},
        NamedCase{"ShortCapsuleIsASphere", {capsule(1, 1.5f)}, {sphere(1), {0, 2.005f, 0}}, true},
        NamedCase{"CapsuleCapOnBoxFace", {box({4, 4, 4})}, {capsule(1, 6), {0, 4.99f, 0}}, true},
        NamedCase{"CapsuleCapShortOfBoxFace", {box({4, 4, 4})}, {capsule(1, 6), {0, 5.05f, 0}}, false},
        NamedCase{"CapsuleThroughBoxWithBothEndsOutside", {box({2, 2, 2})}, {capsule(0.1f, 20), {0, 0, 0}, turn(90, {1, 0, 0})}, true},
        NamedCase{"CapsuleAlongBoxEdge", {box({2, 2, 2})}, {capsule(0.5f, 10), {1.3f, 1.3f, 0}, turn(90, {1, 0, 0})}, true},
        NamedCase{"CapsuleBesideBoxEdgeWithinItsBounds", {box({2, 2, 2})}, {capsule(0.5f, 10), {1.4f, 1.4f, 0}, turn(90, {1, 0, 0})}, false},
        NamedCase{"CapsuleEndNearTurnedBoxCorner", {box({2, 2, 2}), {0, 0, 0}, kDiagonal}, {capsule(0.5f, 3), {3.2f, 0, 0}, turn(90, {0, 0, 1})}, true},
        NamedCase{"CapsuleEndShortOfTurnedBoxCorner", {box({2, 2, 2}), {0, 0, 0}, kDiagonal}, {capsule(0.5f, 3), {3.3f, 0, 0}, turn(90, {0, 0, 1})}, false},
        NamedCase{"CapsulesParallelTouching", {capsule(1, 6)}, {capsule(1, 6), {1.995f, 3, 0}}, true},
        NamedCase{"CapsulesParallelApart", {capsule(1, 6)}, {capsule(1, 6), {2.05f, 3, 0}}, false},
        NamedCase{"CapsulesCrossedTouching", {capsule(1, 6)}, {capsule(1, 6), {0, 0, 1.995f}, turn(90, {0, 0, 1})}, true},
        NamedCase{"CapsulesCrossedApart", {capsule(1, 6)}, {capsule(1, 6), {0, 0, 2.05f}, turn(90, {0, 0, 1})}, false},
        NamedCase{"CapsulesEndToEndTouching", {capsule(1, 6)}, {capsule(1, 6), {0, 6.005f, 0}}, true},
        NamedCase{"CapsulesEndToEndApart", {capsule(1, 6)}, {capsule(1, 6), {0, 6.05f, 0}}, false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- against Bullet's solver

struct KindPair {
  // Used as the test's name, so it must be unique among the pairs.
  std::string name;
  ShapeKind a, b;
};
void PrintTo(const KindPair& c, std::ostream* os) { *os << c.name; }

class ExactAgainstGjk : public testing::TestWithParam<KindPair> {};

ShapeDesc random_shape(ShapeKind kind, std::mt19937& rng) {
  std::uniform_real_distribution<float> size(0.3f, 4), offset(-3, 3);
  std::bernoulli_distribution offset_it(0.5);
  // About half of the shapes sit away from their object's origin, so a mistake in applying the
  // offset shows up.
  const glm::vec3 center = offset_it(rng) ? glm::vec3(offset(rng), offset(rng), offset(rng)) : glm::vec3(0);
  switch (kind) {
    case ShapeKind::Sphere: return sphere(size(rng), center);
    case ShapeKind::Capsule: {
      const float radius = size(rng) / 2;
      // The height is both caps plus a straight part of 0.6 to 8, so a random capsule never
      // shrinks to a sphere; ShortCapsuleIsASphere covers that case.
      return capsule(radius, 2 * radius + 2 * size(rng), center);
    }
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case ShapeKind::Box: break;
  }
  // Doubled because box() takes whole edges: they run from 0.6 to 8.
  return box({2 * size(rng), 2 * size(rng), 2 * size(rng)}, center);
}

glm::quat random_rotation(std::mt19937& rng) {
  std::normal_distribution<float> n;
  // Four independent normal values point in every direction of 4D space equally, so normalizing
  // them gives evenly spread rotations. Uniform values would favour the corners of their cube.
  return glm::normalize(glm::quat(n(rng), n(rng), n(rng), n(rng)));
}

// Poses near touching, where a wrong test shows; away from the band where Bullet's rounded
// box corners (its collision margin) may differ from the true box.
TEST_P(ExactAgainstGjk, AgreesOnRandomPoses) {
  const KindPair& c = GetParam();
  // A fixed seed repeats the same samples on each run, so the sample number in a failure can be
  // found again.
  std::mt19937 rng(20261225);
  // Positions stay within 4 of the origin on each axis, close enough for shapes of these sizes to
  // overlap often.
  std::uniform_real_distribution<float> spot(-4, 4);
  int touching = 0, apart = 0;
  for (int i = 0; i < 4000; ++i) {
    const BuiltShape a = build_shape(random_shape(c.a, rng), {1, 1, 1});
    const BuiltShape b = build_shape(random_shape(c.b, rng), {1, 1, 1});
    const btTransform pa = make_transform({spot(rng), spot(rng), spot(rng)}, random_rotation(rng));
    const btTransform pb = make_transform({spot(rng), spot(rng), spot(rng)}, random_rotation(rng));
    const btScalar distance = gjk_distance(a, pa, b, pb);
    // Skips distances between -0.04 and 0.06, where the two methods may rightly disagree. Skipped
    // samples count for neither total.
    if (std::abs(distance - kSlop) < 0.05f) continue;
    const bool expected = distance <= kSlop;
    // ASSERT ends the test at the first disagreement instead of reporting up to 4000 of them.
    ASSERT_EQ(overlaps(place(a, pa), place(b, pb), kSlop), expected) << "sample " << i << ", GJK distance " << distance;
    ASSERT_EQ(overlaps(place(b, pb), place(a, pa), kSlop), expected) << "sample " << i << " swapped";
    // The conditional yields the counter itself, not a copy, so the increment lands on the chosen
    // one.
    ++(expected ? touching : apart);
  }
  // Both answers are common, so neither can pass by always saying the same.
  EXPECT_GT(touching, 400);
  // At least 401 of the 4000 samples must be clearly apart, and as many touching; a change to the
  // sizes or the spread of positions can upset this balance.
  EXPECT_GT(apart, 400);
}

// Three kinds give six unordered pairs, all listed; the swapped check in the test covers the
// reverse orders.
INSTANTIATE_TEST_SUITE_P(Kinds, ExactAgainstGjk,
                         testing::Values(KindPair{"SphereSphere", ShapeKind::Sphere, ShapeKind::Sphere},
                                         KindPair{"SphereBox", ShapeKind::Sphere, ShapeKind::Box},
                                         KindPair{"BoxBox", ShapeKind::Box, ShapeKind::Box},
                                         KindPair{"CapsuleSphere", ShapeKind::Capsule, ShapeKind::Sphere},
                                         KindPair{"CapsuleBox", ShapeKind::Capsule, ShapeKind::Box},
                                         KindPair{"CapsuleCapsule", ShapeKind::Capsule, ShapeKind::Capsule}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sf::physics::detail
