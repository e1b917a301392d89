/*
 * Drives a PhysicsWorld directly, with no scene objects, and compares its trigger events, poses
 * and ray hits with answers reached another way: by arithmetic, by Bullet's own integration, or by
 * testing all pairs by brute force. Small builders make the shapes and bodies, and the `user`
 * number given to a body is how it is recognised in events and hits. The event list describes the
 * latest step, so it is read after each one. Expected pairs are worked out before the step,
 * because the world settles resting and slow pairs at the poses a step starts from. Random scenes
 * use fixed seeds, so a failure repeats.
 */
#include "engine/physics/physics_world.h"

#include <LinearMath/btTransformUtil.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/physics/bullet_math.h"
#include "engine/physics/overlap.h"
#include "engine/physics/physics_shapes.h"

namespace sf::physics {
namespace {

// Fifty steps make a second. A speed of 10 is then 0.2 units a step, and the 6000 used for bullets
// is 120.
constexpr float kStep = 0.02f;
constexpr glm::vec3 kNoGravity{0, 0, 0};

// The radius goes in the first size component. The centre is an offset from the body's origin and
// turns with the body, which the offset cases below depend on.
ShapeDesc sphere(float radius, glm::vec3 center = {0, 0, 0}) { return {ShapeKind::Sphere, {radius, 0, 0}, center}; }
// Takes whole side lengths, not halves: box({4, 4, 4}) reaches 2 units from its centre along each
// axis.
ShapeDesc box(glm::vec3 full_extents, glm::vec3 center = {0, 0, 0}) { return {ShapeKind::Box, full_extents, center}; }
// The height is the whole length along y, caps included: capsule(1, 6) ends at y -3 and y 3.
ShapeDesc capsule(float radius, float height) { return {ShapeKind::Capsule, {radius, height, 0}, {0, 0, 0}}; }

// The base of the other two builders. It leaves has_rigidbody at its default, which is what makes
// the body static; dynamic_body sets that flag and kinematic_body adds its own on top.
BodyDesc static_collider(ShapeDesc shape, glm::vec3 position, std::uint64_t user, bool trigger = false) {
  BodyDesc d;
  d.shape = shape;
  d.position = position;
  d.user = user;
  d.trigger = trigger;
  return d;
}

// Gravity and angular drag are switched off so that a body moves by its velocity alone and its
// place can be computed by hand. Tests about gravity or drag set them again on the returned
// description.
BodyDesc dynamic_body(ShapeDesc shape, glm::vec3 position, std::uint64_t user, bool trigger = false) {
  BodyDesc d = static_collider(shape, position, user, trigger);
  d.has_rigidbody = true;
  d.use_gravity = false;
  d.angular_drag = 0;
  return d;
}

BodyDesc kinematic_body(ShapeDesc shape, glm::vec3 position, std::uint64_t user, bool trigger = false) {
  BodyDesc d = dynamic_body(shape, position, user, trigger);
  d.kinematic = true;
  return d;
}

struct LoggedEvent {
  int step;
  TriggerEvent event;
};

// Copies the events out after each step, since the next step replaces the world's list. Step
// numbers start again at first_step in each call, so with the default a step of 0 means the first
// step of this call, not of the world's life.
std::vector<LoggedEvent> run_steps(PhysicsWorld& world, int steps, int first_step = 0) {
  std::vector<LoggedEvent> log;
  for (int i = 0; i < steps; ++i) {
    world.step(kStep);
    for (const TriggerEvent& e : world.events()) log.push_back({first_step + i, e});
  }
  return log;
}

// Accepts the two users either way round, for tests that do not care which body an event names
// first.
bool same_pair(const TriggerEvent& e, std::uint64_t a, std::uint64_t b) {
  return (e.a == a && e.b == b) || (e.a == b && e.b == a);
}

// The ASSERT leaves this helper but not the test that called it. A caller that goes on to index
// the log has to check its size again.
void expect_enter_then_exit(const std::vector<LoggedEvent>& log, std::uint64_t a, std::uint64_t b) {
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].event.enter);
  EXPECT_FALSE(log[1].event.enter);
  EXPECT_TRUE(same_pair(log[0].event, a, b));
  EXPECT_TRUE(same_pair(log[1].event, a, b));
  EXPECT_LT(log[0].step, log[1].step);
}

// ---------------------------------------------------------------- trigger pairing

enum class Mover { Dynamic, Kinematic, Static };

struct PairingCase {
  std::string name;
  Mover mover;
  bool mover_trigger;
  bool target_has_rigidbody;
  bool target_trigger;
  bool raises_events;
};
// Lets GoogleTest name the case in a failure message; the struct would otherwise be printed as raw
// bytes.
void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

// The mover crosses a target at the world origin (or near 90,000 in the far variant)
// either by its velocity or by set_pose each step.
class TriggerPairing : public testing::TestWithParam<std::tuple<PairingCase, glm::vec3>> {};

TEST_P(TriggerPairing, EnterAndExitOnceOnlyForQualifyingPairs) {
  const auto& [c, origin] = GetParam();
  PhysicsWorld world(kNoGravity);
  // A target with a rigid body is made kinematic rather than dynamic, so that a solid mover cannot
  // push it away from the origin.
  BodyDesc target = c.target_has_rigidbody ? kinematic_body(sphere(2), origin, 1, c.target_trigger)
                                           : static_collider(sphere(2), origin, 1, c.target_trigger);
  // Half a unit off the target's centre line. With radii of 2 and 0.5 the two touch while x is
  // within about 2.45 of the target, so the 100 steps from -10 to almost +10 hold one enter and
  // one exit.
  const glm::vec3 start = origin + glm::vec3(-10, 0.5f, 0);
  BodyDesc mover_desc = c.mover == Mover::Dynamic   ? dynamic_body(sphere(0.5f), start, 2, c.mover_trigger)
                        : c.mover == Mover::Kinematic ? kinematic_body(sphere(0.5f), start, 2, c.mover_trigger)
                                                      : static_collider(sphere(0.5f), start, 2, c.mover_trigger);
  world.add(target);
  const BodyId mover = world.add(mover_desc);
  // 10 units a second is 0.2 a step, the same pace set_pose gives the other movers below, so the
  // kinds of mover cross the target alike.
  world.set_velocity(mover, {10, 0, 0});

  std::vector<LoggedEvent> log;
  for (int i = 0; i < 100; ++i) {
    if (c.mover != Mover::Dynamic) world.set_pose(mover, start + glm::vec3(0.2f * i, 0, 0), glm::quat(1, 0, 0, 0));
    world.step(kStep);
    for (const TriggerEvent& e : world.events()) log.push_back({i, e});
  }
  if (c.raises_events) {
    expect_enter_then_exit(log, 1, 2);
  } else {
    EXPECT_TRUE(log.empty());
  }
}

// The rule behind the table: a pair raises events when at least one of the two is a trigger and at
// least one has a rigid body. Two statics fail the second half even when both are triggers; two
// solid kinematic bodies fail the first.
const PairingCase kPairingCases[] = {
    {"DynamicBodyThroughStaticTrigger", Mover::Dynamic, false, false, true, true},
    {"DynamicTriggerThroughStaticCollider", Mover::Dynamic, true, false, false, true},
    {"DynamicTriggerThroughStaticTrigger", Mover::Dynamic, true, false, true, true},
    {"KinematicBodyThroughStaticTrigger", Mover::Kinematic, false, false, true, true},
    {"KinematicTriggerThroughStaticCollider", Mover::Kinematic, true, false, false, true},
    {"KinematicBodyThroughKinematicTrigger", Mover::Kinematic, false, true, true, true},
    {"StaticColliderThroughStaticTrigger", Mover::Static, false, false, true, false},
    {"StaticTriggerThroughStaticTrigger", Mover::Static, true, false, true, false},
    {"KinematicBodyThroughKinematicBody", Mover::Kinematic, false, true, false, false},
    {"KinematicBodyThroughStaticCollider", Mover::Kinematic, false, false, false, false},
};

// Runs each case twice. Around 90,000 neighbouring floats are about 0.008 apart, so the far run
// shows that pairing does not depend on the precision found near the origin.
INSTANTIATE_TEST_SUITE_P(Pairs, TriggerPairing,
                         testing::Combine(testing::ValuesIn(kPairingCases),
                                          testing::Values(glm::vec3(0), glm::vec3(90000, -90000, 89000))),
                         [](const auto& info) {
                           const glm::vec3 origin = std::get<1>(info.param);
                           // The sign of the origin's x picks the suffix, which suffices for two
                           // origins. A third one needs a suffix of its own, because GoogleTest
                           // requires the names in a suite to be unique.
                           return std::get<0>(info.param).name + (origin.x > 0 ? "Far" : "Near");
                         });

TEST(PhysicsWorldTriggers, TwoSolidDynamicBodiesCollideWithoutEvents) {
  PhysicsWorld world(kNoGravity);
  const BodyId a = world.add(dynamic_body(sphere(1), {-5, 0, 0}, 1));
  const BodyId b = world.add(dynamic_body(sphere(1), {5, 0, 0}, 2));
  // Eight units lie between the two surfaces and close at 20 units a second, so they meet after
  // 0.4 seconds, or 20 steps. The other 80 steps would show them far past each other if they did
  // not collide.
  world.set_velocity(a, {10, 0, 0});
  world.set_velocity(b, {-10, 0, 0});
  EXPECT_TRUE(run_steps(world, 100).empty());
  // They met and stopped each other instead of passing through.
  EXPECT_GT(world.position(b).x - world.position(a).x, 1.9f);
  // It started at 10, so a value under 1 shows that the contact took the speed away and did not
  // merely slow the body a little.
  EXPECT_LT(world.velocity(a).x, 1);
}

TEST(PhysicsWorldTriggers, KinematicSetPoseIntoStaticTriggerEntersAtTheNextStep) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(box({4, 4, 4}), {0, 0, 0}, 1, true));
  const BodyId k = world.add(kinematic_body(sphere(0.5f), {20, 0, 0}, 2));
  EXPECT_TRUE(run_steps(world, 3).empty());

  // set_pose raises nothing itself; the pair is settled in the following step. At x 1 the sphere
  // is well inside the box, which reaches to x 2.
  world.set_pose(k, {1, 0, 0}, glm::quat(1, 0, 0, 0));
  world.step(kStep);
  ASSERT_EQ(world.events().size(), 1u);
  EXPECT_TRUE(world.events()[0].enter);
  EXPECT_TRUE(same_pair(world.events()[0], 1, 2));
  EXPECT_TRUE(run_steps(world, 3).empty());  // staying inside raises nothing more

  world.set_pose(k, {20, 0, 0}, glm::quat(1, 0, 0, 0));
  world.step(kStep);
  ASSERT_EQ(world.events().size(), 1u);
  EXPECT_FALSE(world.events()[0].enter);
}

TEST(PhysicsWorldTriggers, MovingAStaticTriggerOntoABodyPairsItAgain) {
  PhysicsWorld world(kNoGravity);
  const BodyId trigger = world.add(static_collider(sphere(1), {50, 0, 0}, 1, true));
  world.add(dynamic_body(sphere(1), {0, 0, 0}, 2));
  EXPECT_TRUE(run_steps(world, 2).empty());
  // Here the static side moves and the body rests, so the pair has to be found from the trigger's
  // change. The centres end 0.5 apart, against radii that add up to 2.
  world.set_pose(trigger, {0.5f, 0, 0}, glm::quat(1, 0, 0, 0));
  const auto log = run_steps(world, 2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].event.enter);
}

TEST(PhysicsWorldTriggers, GrowingATriggerByScaleReachesABody) {
  PhysicsWorld world(kNoGravity);
  const BodyId trigger = world.add(static_collider(sphere(1), {0, 0, 0}, 1, true));
  world.add(dynamic_body(sphere(0.5f), {4, 0, 0}, 2));
  EXPECT_TRUE(run_steps(world, 2).empty());
  // Scaled by 4 the trigger's radius is 4, past the body's near side at x 3.5; unscaled it ended
  // at x 1. No position changes, so the larger bounds alone must bring the pair about.
  world.set_scale(trigger, {4, 4, 4});
  const auto log = run_steps(world, 2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].event.enter);
}

TEST(PhysicsWorldTriggers, RemovingABodyInsideATriggerRaisesNoExit) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(sphere(3), {0, 0, 0}, 1, true));
  const BodyId inside = world.add(dynamic_body(sphere(1), {0, 0, 0}, 2));
  // A trigger as well, so it pairs both with the solid body 2 and with the static trigger. Its
  // pair with 1 is the one that must outlive the removal.
  const BodyId other = world.add(dynamic_body(sphere(1), {1, 0, 0}, 3, true));
  ASSERT_EQ(run_steps(world, 1).size(), 3u);  // 1-2, 1-3 and 2-3 all enter

  // A removal ends the body's pairs without exit events. Whoever tracks pairs by events has to
  // drop the removed body's pairs on its own, as the tests with random crowds do.
  world.remove(inside);
  EXPECT_FALSE(world.contains(inside));
  EXPECT_EQ(world.body_count(), 2u);
  EXPECT_TRUE(run_steps(world, 5).empty());

  // The pair that is left still ends normally.
  world.set_pose(other, {50, 0, 0}, glm::quat(1, 0, 0, 0));
  const auto log = run_steps(world, 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].event.enter);
  EXPECT_TRUE(same_pair(log[0].event, 1, 3));
}

TEST(PhysicsWorldTriggers, RemovingAVolumeEndsItsPairsSilentlyAndAddingItAgainEntersThemAll) {
  PhysicsWorld world(kNoGravity);
  const BodyDesc volume = static_collider(box({1000, 1000, 1000}), {0, 0, 0}, 1, true);
  BodyId volume_id = world.add(volume);
  // Spaced 10 apart with radius 1, from x 0 to x 190, the bodies stay clear of one another and
  // well within the volume's faces at 500. Each therefore has one pair, the one with the volume.
  for (int i = 0; i < 20; ++i) world.add(dynamic_body(sphere(1), {i * 10.0f, 0, 0}, 100 + i));
  ASSERT_EQ(run_steps(world, 1).size(), 20u);
  world.remove(volume_id);
  EXPECT_TRUE(run_steps(world, 3).empty());
  volume_id = world.add(volume);
  const auto log = run_steps(world, 2);
  ASSERT_EQ(log.size(), 20u);
  for (const LoggedEvent& e : log) {
    EXPECT_TRUE(e.event.enter);
    // All 20 enters must come in the first step after the volume returns. Together with the size
    // check this also rules out more of them in the second.
    EXPECT_EQ(e.step, 0);
  }
}

// A drifting body inside a large volume keeps its pair with it from step to step; when
// the body or the volume changes between two steps the pair ends only if they no longer
// touch, whichever way the world now finds it (kept, through the broadphase, or not at all).
struct VolumeChangeCase {
  const char* name;
  std::function<void(PhysicsWorld&, BodyId volume, BodyId body)> change;
  bool exits;  // the pair ends at the next step; otherwise nothing is raised
};

void PrintTo(const VolumeChangeCase& c, std::ostream* os) { *os << c.name; }

class AKeptVolumePair : public testing::TestWithParam<VolumeChangeCase> {};

TEST_P(AKeptVolumePair, EndsOnlyWhenTheTwoStopTouching) {
  PhysicsWorld world(kNoGravity);
  const BodyId volume = world.add(static_collider(box({1000, 1000, 1000}), {0, 0, 0}, 1, true));
  const BodyId body = world.add(dynamic_body(sphere(1), {300, 0, 0}, 2, true));
  // A hundredth of a unit a step: the body does drift, but it stays at about x 300, so that the
  // change made below alone decides whether the pair ends.
  world.set_velocity(body, {0.5f, 0, 0});
  ASSERT_EQ(run_steps(world, 1).size(), 1u);
  // Two quiet steps after the enter, so that the change meets a pair that is being carried from
  // step to step and not one that was just found.
  ASSERT_TRUE(run_steps(world, 2).empty());
  GetParam().change(world, volume, body);
  const auto log = run_steps(world, 3);
  if (!GetParam().exits) {
    EXPECT_TRUE(log.empty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].event.enter);
  // The log starts at the step right after the change, so the exit may not come a step late.
  EXPECT_EQ(log[0].step, 0);
  EXPECT_TRUE(same_pair(log[0].event, 1, 2));
}

BodyDesc shrunk_volume(float side) { return static_collider(box({side, side, side}), {0, 0, 0}, 1, true); }

// The body is near x 300. A side of 700 still reaches x 350 and keeps the pair, while a side of 10
// ends at x 5. Moved to x 5000 the volume begins at x 4500, and a body at x 900 is beyond the face
// at 500. Growing the body, or changing its kind, leaves it inside, so nothing may be raised.
INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldTriggers, AKeptVolumePair,
    testing::Values(
        VolumeChangeCase{"VolumeShrunkButStillRoundIt", [](PhysicsWorld& w, BodyId v, BodyId) { w.reconfigure(v, shrunk_volume(700)); }, false},
        VolumeChangeCase{"VolumeShrunkAwayFromIt", [](PhysicsWorld& w, BodyId v, BodyId) { w.reconfigure(v, shrunk_volume(10)); }, true},
        VolumeChangeCase{"VolumeMovedAway", [](PhysicsWorld& w, BodyId v, BodyId) { w.set_pose(v, {5000, 0, 0}, glm::quat(1, 0, 0, 0)); }, true},
        VolumeChangeCase{"BodyMovedOut", [](PhysicsWorld& w, BodyId, BodyId b) { w.set_pose(b, {900, 0, 0}, glm::quat(1, 0, 0, 0)); }, true},
        VolumeChangeCase{"BodyGrown", [](PhysicsWorld& w, BodyId, BodyId b) { w.set_scale(b, {3, 3, 3}); }, false},
        VolumeChangeCase{"BodyTurnedKinematic",
                         [](PhysicsWorld& w, BodyId, BodyId b) { w.reconfigure(b, kinematic_body(sphere(1), {}, 2, true)); }, false},
        VolumeChangeCase{"BodyTurnedSolid",
                         [](PhysicsWorld& w, BodyId, BodyId b) { w.reconfigure(b, dynamic_body(sphere(1), {}, 2, false)); }, false},
        VolumeChangeCase{"BodyWithoutItsCollider", [](PhysicsWorld& w, BodyId, BodyId b) {
          BodyDesc d = dynamic_body(sphere(1), {}, 2, true);
          // The body stays in the world without a shape that can touch, so its pair ends with an
          // exit. This differs from remove(), which ends pairs silently.
          d.collides = false;
          w.reconfigure(b, d);
        }, true}),
    [](const testing::TestParamInfo<VolumeChangeCase>& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTriggers, ABodyRemovedAndAddedAgainInOneStepEntersAsNew) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(sphere(3), {0, 0, 0}, 1, true));
  const BodyDesc body = dynamic_body(sphere(1), {0, 0, 0}, 2);
  const BodyId first = world.add(body);
  ASSERT_EQ(run_steps(world, 1).size(), 1u);
  world.remove(first);
  // The same description gives a new id. The pair with the first body must not pass to the second,
  // or the enter expected below would be swallowed as already known.
  const BodyId second = world.add(body);
  EXPECT_NE(first, second);
  const auto log = run_steps(world, 2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].event.enter);
  EXPECT_TRUE(same_pair(log[0].event, 1, 2));
}

// Bodies come and go every step inside and around a large volume; the pairs the events
// describe must always be exactly the pairs that touch.
TEST(PhysicsWorldTriggers, EventsFollowTheTouchingPairsWhileBodiesComeAndGo) {
  PhysicsWorld world(kNoGravity);
  struct Live {
    BodyId id;
    std::uint64_t user;
    float radius;
    bool rigid;
  };
  std::vector<Live> live;
  const glm::vec3 volume_half{20, 40, 40};
  // The first two entries are fixtures, the volume and a solid static sphere. The churn and the
  // pair loops start at index 2 and count on this order.
  live.push_back({world.add(static_collider(box(volume_half * 2.0f), {0, 0, 0}, 1, true)), 1, 0, false});
  live.push_back({world.add(static_collider(sphere(4), {-25, 0, 0}, 2)), 2, 4, false});
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(-40, 40), vel(-5, 5), radius(0.5f, 3);
  std::uint64_t next_user = 10;
  auto spawn = [&] {
    const float r = radius(rng);
    // Places spread along x across the volume's faces at -20 and 20, but y and z are divided by 4,
    // which packs the bodies close enough to meet often. The braces fix the order in which the
    // random numbers are drawn, so the seed gives the same scene again.
    const BodyId id = world.add(dynamic_body(sphere(r), {pos(rng), pos(rng) / 4, pos(rng) / 4}, next_user, true));
    world.set_velocity(id, {vel(rng), vel(rng), vel(rng)});
    live.push_back({id, next_user++, r, true});
  };
  for (int i = 0; i < 150; ++i) spawn();

  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  // Smaller user first, so that a pair has one key whichever way round the world or the loops name
  // it.
  auto ordered = [](std::uint64_t a, std::uint64_t b) { return Pair{std::min(a, b), std::max(a, b)}; };
  std::set<Pair> reported;
  int changes = 0;
  for (int step = 0; step < 200; ++step) {
    // Churn: a few leave (their pairs end silently), a few arrive.
    for (int k = 0; k < 3; ++k) {
      // Picks from index 2 on, which spares the two fixtures. The remainder needs more than two
      // entries; three leave and three arrive each step, so about 150 always remain.
      const std::size_t at = 2 + rng() % (live.size() - 2);
      world.remove(live[at].id);
      // Removal raises no exit, so the pairs of the removed body are struck out here. Left in,
      // they would differ from the touching set for the rest of the run.
      std::erase_if(reported, [u = live[at].user](const Pair& p) { return p.first == u || p.second == u; });
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (int k = 0; k < 3; ++k) spawn();

    // Built from the poses before the step, and with this step's arrivals already added, because
    // those are the poses the events describe.
    std::set<Pair> touching;
    for (std::size_t i = 2; i < live.size(); ++i) {
      const glm::vec3 p = world.position(live[i].id);
      // The vector from the box to the point, with 0 along each axis where the point lies between
      // the faces. For p = (22, 0, 0) it is (2, 0, 0), so the distance is 2; inside the box it is
      // 0.
      const glm::vec3 outside = glm::max(glm::abs(p) - volume_half, glm::vec3(0));
      // The extra 0.01 is the margin within which the world still counts two shapes as touching.
      // The 4.01 in the next test is the static sphere's radius of 4 plus the same margin.
      if (glm::length(outside) <= live[i].radius + 0.01f) touching.insert(ordered(1, live[i].user));
      if (glm::distance(p, glm::vec3(-25, 0, 0)) <= live[i].radius + 4.01f) touching.insert(ordered(2, live[i].user));
      for (std::size_t j = i + 1; j < live.size(); ++j)
        if (glm::distance(p, world.position(live[j].id)) <= live[i].radius + live[j].radius + 0.01f)
          touching.insert(ordered(live[i].user, live[j].user));
    }
    world.step(kStep);
    for (const TriggerEvent& e : world.events()) {
      const Pair pair = ordered(e.a, e.b);
      if (e.enter) {
        // insert() tells whether the pair was new, so a second enter without an exit between them
        // is caught here, at the step where it happens.
        EXPECT_TRUE(reported.insert(pair).second) << "enter twice at step " << step;
      } else {
        EXPECT_EQ(reported.erase(pair), 1u) << "exit without enter at step " << step;
      }
      ++changes;
    }
    ASSERT_EQ(reported, touching) << "at step " << step;
  }
  // Keeps the test from passing on a scene where hardly anything meets.
  EXPECT_GT(changes, 500);
}

// A crowd inside a volume has hundreds of touching pairs a step: each step's events are
// the exits, then the enters, each in the order of the pair's bodies (here the order of
// their users).
TEST(PhysicsWorldTriggers, EventsOfAStepAreExitsThenEntersEachInPairOrder) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(box({60, 60, 60}), {0, 0, 0}, 1, true));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-32, 32), vel(-30, 30);
  for (int i = 0; i < 600; ++i) {
    // The users rise in the order the bodies are added, which is what lets the test compare users
    // where the world orders by body.
    const BodyId id = world.add(dynamic_body(sphere(1.5f), {pos(rng), pos(rng), pos(rng)}, 10 + i, true));
    world.set_velocity(id, {vel(rng), vel(rng), vel(rng)});
  }
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  std::size_t events = 0, both_kinds = 0;
  for (int step = 0; step < 60; ++step) {
    world.step(kStep);
    const std::vector<TriggerEvent>& log = world.events();
    events += log.size();
    std::size_t exits = 0;
    while (exits < log.size() && !log[exits].enter) ++exits;
    // `exits` is now the index of the first enter, or the log's size if there is none. From there
    // on no exit may follow.
    for (std::size_t i = exits; i < log.size(); ++i) ASSERT_TRUE(log[i].enter) << "an exit after an enter at step " << step;
    if (exits > 0 && exits < log.size()) ++both_kinds;
    for (std::size_t i = 1; i < log.size(); ++i) {
      // At this index the list passes from exits to enters and the pair order starts again, so the
      // two neighbours are not compared.
      if (i == exits) continue;
      const Pair before{std::min(log[i - 1].a, log[i - 1].b), std::max(log[i - 1].a, log[i - 1].b)};
      const Pair now{std::min(log[i].a, log[i].b), std::max(log[i].a, log[i].b)};
      // Strictly less, so the same pair twice among a step's exits, or among its enters, fails
      // too.
      ASSERT_LT(before, now) << "out of order at step " << step;
    }
  }
  EXPECT_GT(events, 1000u);
  // The exits-before-enters rule means something only in steps that have both kinds, so enough of
  // those are required.
  EXPECT_GT(both_kinds, 10u);
}

// A removed body leaves the world's look-ups at once and Bullet before the world next
// works with it; whatever comes next must not see it. T (user 1) is a static trigger that
// rays pass, B (2) and C (3) touch it and each other; C is removed, then one thing happens.
enum class AfterRemoval { Nothing, RayThroughIt, GrowAnother, AddInItsPlace, MoveTheTrigger };

struct RemovalCase {
  std::string name;
  AfterRemoval then;
  std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> events;  // the next step's
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class AfterARemoval : public testing::TestWithParam<RemovalCase> {};

TEST_P(AfterARemoval, NothingSeesTheRemovedBody) {
  const RemovalCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  BodyDesc trigger = static_collider(sphere(5), {0, 0, 0}, 1, true);
  // The trigger surrounds the other two, and a ray coming in from x 10 would meet its surface at x
  // 5 first. On this layer the default mask passes over it.
  trigger.layer = kIgnoreRaycastLayer;  // rays see the bodies in it only
  const BodyId t = world.add(trigger);
  const BodyId b = world.add(dynamic_body(sphere(1), {0, 0, 0}, 2, true));
  // Placed so that it touches B, with centres 2 apart and radii of 1, and lies wholly inside T.
  // Three pairs therefore enter in the first step, and two of them go with it.
  const BodyId gone = world.add(dynamic_body(sphere(1), {2, 0, 0}, 3, true));
  ASSERT_EQ(run_steps(world, 1).size(), 3u);
  world.remove(gone);
  switch (c.then) {
    case AfterRemoval::Nothing: break;
    case AfterRemoval::RayThroughIt: {
      const RayHit hit = world.raycast({10, 0, 0}, {-1, 0, 0}, 20);  // C's near side was 7 away
      ASSERT_TRUE(hit.hit);
      EXPECT_EQ(hit.user, 2u);
      EXPECT_NEAR(hit.distance, 9, 1e-3f);
      break;
    }
    case AfterRemoval::GrowAnother: {
      // With radius 3 it now covers the place C had, so a leftover of C would be met here. Its
      // pair with T goes on, hence no events.
      BodyDesc grown = dynamic_body(sphere(3), {0, 0, 0}, 2, true);
      world.reconfigure(b, grown);
      break;
    }
    // The newcomer stands exactly where C stood and touches the same two bodies. It must raise its
    // own enters with 1 and 2 instead of taking over C's pairs.
    case AfterRemoval::AddInItsPlace: world.add(dynamic_body(sphere(1), {2, 0, 0}, 4, true)); break;
    // Only B's exit is due. T also touched C before the removal, but an exit naming 3 would be an
    // event about a body that is gone.
    case AfterRemoval::MoveTheTrigger: world.set_pose(t, {100, 0, 0}, glm::quat(1, 0, 0, 0)); break;
  }
  std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> seen;
  // Users are compared as the events give them, without sorting, so the expected lists also fix
  // which body comes first: here the one added earlier.
  for (const LoggedEvent& e : run_steps(world, 1)) seen.emplace_back(e.event.enter, e.event.a, e.event.b);
  EXPECT_EQ(seen, c.events);
  EXPECT_FALSE(world.contains(gone));
  // C rested at x 2, so a zero position shows that the look-up no longer finds it, rather than
  // that it happened to lie at the origin.
  EXPECT_EQ(world.position(gone), glm::vec3(0));
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorldTriggers, AfterARemoval,
                         testing::Values(RemovalCase{"Nothing", AfterRemoval::Nothing, {}},
                                         RemovalCase{"RayThroughIt", AfterRemoval::RayThroughIt, {}},
                                         RemovalCase{"GrowAnother", AfterRemoval::GrowAnother, {}},
                                         RemovalCase{"AddInItsPlace", AfterRemoval::AddInItsPlace, {{true, 1, 4}, {true, 2, 4}}},
                                         RemovalCase{"MoveTheTrigger", AfterRemoval::MoveTheTrigger, {{false, 1, 2}}}),
                         [](const testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST(PhysicsWorldTriggers, SameInputsGiveTheSameEventsInTheSameOrder) {
  auto simulate = [] {
    PhysicsWorld world(kNoGravity);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-30, 30), vel(-20, 20);
    for (int i = 0; i < 200; ++i) {
      // One body in three is a trigger; the rest are solid and push each other, so the solver's
      // work has to repeat exactly as well as the pairing.
      const BodyId id = world.add(dynamic_body(sphere(1.5f), {pos(rng), pos(rng), pos(rng)}, 1000 + i, i % 3 == 0));
      world.set_velocity(id, {vel(rng), vel(rng), vel(rng)});
    }
    std::vector<std::tuple<int, bool, std::uint64_t, std::uint64_t>> out;
    for (const LoggedEvent& e : run_steps(world, 100)) out.emplace_back(e.step, e.event.enter, e.event.a, e.event.b);
    return out;
  };
  const auto first = simulate();
  EXPECT_GT(first.size(), 20u);
  // The second run builds a fresh world while the first result is still held. An order that
  // depended on something like memory addresses could differ between the two.
  EXPECT_EQ(first, simulate());
}

struct OverlapCase {
  std::string name;
  ShapeDesc trigger_shape;
  glm::quat trigger_rotation;
  ShapeDesc body_shape;
  glm::vec3 body_position;
  bool overlaps;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class TriggerOverlap : public testing::TestWithParam<OverlapCase> {};

// Trigger pairs are settled by the exact test of their primitives, for offset and turned
// colliders as well.
TEST_P(TriggerOverlap, EntersExactlyWhenTheShapesTouch) {
  const OverlapCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  BodyDesc trigger = dynamic_body(c.trigger_shape, {0, 0, 0}, 1, true);
  trigger.rotation = c.trigger_rotation;
  world.add(trigger);
  // Solid, while the other one is a trigger, so the pair is judged as a trigger pair and no
  // contact pushes the shapes apart. One step is enough, as pairs are settled at the starting
  // poses.
  world.add(dynamic_body(c.body_shape, c.body_position, 2));
  const auto log = run_steps(world, 1);
  ASSERT_EQ(log.size(), c.overlaps ? 1u : 0u);
  if (c.overlaps) {
    EXPECT_TRUE(log[0].event.enter);
  }
}

const glm::quat kUpright{1, 0, 0, 0};
// Takes +x to +y: a centre offset of (10, 0, 0) ends up at (0, 10, 0), and a capsule that stood
// along y lies along x.
const glm::quat kQuarterTurnAboutZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));

// The cases sit close to the limit. Radii 2 and 1 touch up to 3.01 with the margin, so 3.005 meets
// and 3.05 does not. The capsule centred at y 4.9 ends at y 1.9, just inside the box's top at 2.
// The lying capsule ends at x 3; the offset box's near face is at 2.995 in one case and 3.1 in the
// other.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerOverlap,
    testing::Values(OverlapCase{"SpheresJustTouching", sphere(2), kUpright, sphere(1), {3.005f, 0, 0}, true},
                    OverlapCase{"SpheresJustApart", sphere(2), kUpright, sphere(1), {3.05f, 0, 0}, false},
                    OverlapCase{"OffsetSphereReachesOut", sphere(2, {10, 0, 0}), kUpright, sphere(1), {12.5f, 0, 0}, true},
                    OverlapCase{"OffsetSphereLeavesItsOrigin", sphere(2, {10, 0, 0}), kUpright, sphere(1), {0, 0, 0}, false},
                    OverlapCase{"TurnedOffsetSphere", sphere(2, {10, 0, 0}), kQuarterTurnAboutZ, sphere(1), {0, 12.5f, 0}, true},
                    OverlapCase{"TurnedOffsetSphereMissesItsOldPlace", sphere(2, {10, 0, 0}), kQuarterTurnAboutZ, sphere(1), {12.5f, 0, 0}, false},
                    OverlapCase{"SphereAgainstBox", sphere(2), kUpright, box({2, 2, 2}), {2.9f, 0, 0}, true},
                    OverlapCase{"SphereBesideBox", sphere(2), kUpright, box({2, 2, 2}), {3.2f, 0, 0}, false},
                    OverlapCase{"BoxAgainstCapsule", box({4, 4, 4}), kUpright, capsule(1, 6), {0, 4.9f, 0}, true},
                    OverlapCase{"OffsetSphereDeepInsideAHugeVolume", box({95000, 5000, 115000}), kUpright, sphere(15, {0, -292, 0}), {20000, 0, 30000}, true},
                    OverlapCase{"TurnedCapsuleAgainstOffsetBox", capsule(1, 6), kQuarterTurnAboutZ, box({2, 2, 2}, {0, 5, 0}), {3.995f, -5, 0}, true},
                    OverlapCase{"TurnedCapsuleBesideOffsetBox", capsule(1, 6), kQuarterTurnAboutZ, box({2, 2, 2}, {0, 5, 0}), {4.1f, -5, 0}, false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- fast bodies

struct FastCase {
  std::string name;
  float asteroid_radius;
  float miss_distance;  // offset of the flight line from the asteroid's centre
  float speed;
  bool bullet_is_trigger;
  glm::vec3 origin;
  // Counted from 0. A hit in the motion of step 9 means that the bullet reaches the asteroid
  // before the step that carries it past the centre.
  int enter_step;  // the step whose motion first reaches the asteroid
};
void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }

class FastBullet : public testing::TestWithParam<FastCase> {};

// The bullet's start is chosen so that step 10 carries it from 60 units before the
// asteroid's centre to 60 units past it: where the chord is shorter than a step, no
// step ends inside and only a swept test can see the crossing.
TEST_P(FastBullet, CannotPassThroughAnAsteroidBetweenSteps) {
  const FastCase& c = GetParam();
  constexpr float kBulletRadius = 5;
  PhysicsWorld world(kNoGravity);
  // Exactly one of the two is a trigger: the asteroid when the bullet is solid, the bullet when
  // the asteroid is. A solid pair would collide and raise nothing.
  world.add(static_collider(sphere(c.asteroid_radius), c.origin, 1, !c.bullet_is_trigger));
  const float per_step = c.speed * kStep;
  // At speed 6000 a step is 120 units, so the start is 1260 before the centre. Ten steps bring the
  // bullet to -60, and step 10 takes it to +60.
  const glm::vec3 start = c.origin + glm::vec3(-(per_step * 10 + per_step / 2), c.miss_distance, 0);
  const BodyId bullet = world.add(dynamic_body(sphere(kBulletRadius), start, 2, c.bullet_is_trigger));
  world.set_velocity(bullet, {c.speed, 0, 0});

  const auto log = run_steps(world, 25);
  expect_enter_then_exit(log, 1, 2);
  // The helper's ASSERT does not end this test, so the size is checked again before the log is
  // indexed.
  if (log.size() == 2) {
    EXPECT_EQ(log[0].step, c.enter_step);
  }
}

// The step follows from the half chord, with 5 added to the asteroid's radius. For radius 60
// missed by 50 it is sqrt(65^2 - 50^2), about 41.5, inside -60 to 60: step 10. For radius 200
// missed by 150 it is about 140, which step 9 crosses on its way from -180 to -60. The fastest
// bullet moves 1200 a step, from -600 to 600 in step 10.
INSTANTIATE_TEST_SUITE_P(Sweeps, FastBullet,
                         testing::Values(FastCase{"GrazesSmallAsteroid", 60, 50, 6000, false, {0, 0, 0}, 10},
                                         FastCase{"ThroughSmallAsteroidCentre", 60, 0, 6000, false, {0, 0, 0}, 9},
                                         FastCase{"ThroughLargeAsteroid", 200, 150, 6000, false, {0, 0, 0}, 9},
                                         FastCase{"TriggerBulletThroughSolidAsteroid", 60, 50, 6000, true, {0, 0, 0}, 10},
                                         FastCase{"FarOut", 60, 50, 6000, false, {90000, 1000, -90000}, 10},
                                         FastCase{"VeryFast", 100, 0, 60000, false, {0, 0, 0}, 10}),
                         [](const auto& info) { return info.param.name; });

// A fast bullet crossing a thin target between two steps, past its edge: the sweep must
// find every partner the cast would, whatever the partner's shape, turn or offset.
struct SweptCase {
  std::string name;
  ShapeDesc target;
  glm::quat turn;
  glm::vec3 line;  // where the flight line (along x) passes the target's origin
  bool hits;
};
void PrintTo(const SweptCase& c, std::ostream* os) { *os << c.name; }

class SweptPast : public testing::TestWithParam<SweptCase> {};

// Step 10 carries the bullet (radius 5) from 60 units before the target to 60 past it;
// no target here is thick enough along x for either end to touch it.
TEST_P(SweptPast, FindsThePartnerItsPathTouches) {
  const SweptCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  BodyDesc target = static_collider(c.target, {0, 0, 0}, 1, true);
  target.rotation = c.turn;
  world.add(target);
  // The same start as in the asteroid test: 120 units a step for ten steps, plus half a step, so
  // that neither end of step 10 lies at the target.
  const BodyId bullet = world.add(dynamic_body(sphere(5), c.line + glm::vec3(-(120 * 10 + 60), 0, 0), 2));
  world.set_velocity(bullet, {6000, 0, 0});
  const auto log = run_steps(world, 25);
  if (c.hits) {
    expect_enter_then_exit(log, 1, 2);
  } else {
    EXPECT_TRUE(log.empty());
  }
}

// Takes the capsule's axis from y to z, so its cap is passed on the z side.
const glm::quat kQuarterTurnAboutX = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));

// Each line is set against the target's reach plus the bullet's 5. The sphere gives 65, between 64
// and 66. The turned box stands 40 up, giving 45, between 43 and 46. The capsule's cap at z 30
// gives 35, more than 34. The offset box's top is at y -287, giving -282, above the line at -284.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweptPast,
    testing::Values(SweptCase{"SphereAtItsEdge", sphere(60), kUpright, {0, 64, 0}, true},
                    SweptCase{"SphereJustClear", sphere(60), kUpright, {0, 66, 0}, false},
                    SweptCase{"OffsetSphere", sphere(10, {0, 300, 0}), kUpright, {0, 312, 0}, true},
                    SweptCase{"TurnedBoxAlongItsLength", box({80, 10, 10}), kQuarterTurnAboutZ, {0, 43, 0}, true},
                    SweptCase{"TurnedBoxJustClear", box({80, 10, 10}), kQuarterTurnAboutZ, {0, 46, 0}, false},
                    SweptCase{"TurnedCapsulePastItsCap", capsule(3, 60), kQuarterTurnAboutX, {0, 0, 34}, true},
                    SweptCase{"OffsetBox", box({10, 10, 10}, {0, -292, 0}), kUpright, {0, -284, 0}, true}),
    [](const auto& info) { return info.param.name; });

// The pairs with the large volumes are settled before the sweeps; a sweep still finds one
// it crosses within the step, and what it crosses inside one it already touches.
TEST(PhysicsWorldFastBodies, ASweepFindsALargeVolumeItCrossesAndWhatItCrossesInsideOne) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(box({200000, 200000, 2}), {0, 0, 0}, 1, true));  // a thin wall
  // Step 10 carries this body from z -60 to z 60, across a wall that with the body's radius is
  // only 6 deep on either side. No step ends in contact.
  const BodyId through = world.add(dynamic_body(sphere(5), {0, 0, -(120 * 10 + 60)}, 2));
  world.set_velocity(through, {0, 0, 6000});
  world.add(static_collider(box({95000, 5000, 115000}), {0, 0, 50000}, 3, true));  // the Boundary
  world.add(static_collider(sphere(60), {0, 0, 40000}, 4));
  // It starts deep inside volume 3, so that pair is already known when the sweep meets the solid
  // sphere 4.
  const BodyId inside = world.add(dynamic_body(sphere(5), {-(120 * 10 + 60), 0, 40000}, 5, true));
  world.set_velocity(inside, {6000, 0, 0});

  // A set that is searched for particular events, not compared as a whole: volume 3 reaches from z
  // -7500 to z 107500, so the first bullet lies in it too and raises an enter of its own.
  std::set<std::tuple<bool, std::uint64_t, std::uint64_t>> seen;
  for (const LoggedEvent& e : run_steps(world, 25))
    seen.insert({e.event.enter, std::min(e.event.a, e.event.b), std::max(e.event.a, e.event.b)});
  EXPECT_TRUE(seen.count({true, 1, 2}));
  EXPECT_TRUE(seen.count({false, 1, 2}));
  EXPECT_TRUE(seen.count({true, 3, 5}));
  EXPECT_TRUE(seen.count({true, 4, 5}));
  EXPECT_TRUE(seen.count({false, 4, 5}));
}

TEST(PhysicsWorldFastBodies, AFastBulletThatMissesRaisesNothing) {
  PhysicsWorld world(kNoGravity);
  world.add(static_collider(sphere(60), {0, 0, 0}, 1, true));
  // Passes 70 from the centre, 5 more than the two radii together. The bounds of its path are near
  // enough to be looked at, but the shapes do not touch.
  const BodyId bullet = world.add(dynamic_body(sphere(5), {-1260, 70, 0}, 2));
  world.set_velocity(bullet, {6000, 0, 0});
  EXPECT_TRUE(run_steps(world, 25).empty());
}

// ---------------------------------------------------------------- motion

TEST(PhysicsWorldMotion, AForceActsForOneStepOnly) {
  const struct {
    float mass;
    float expected_speed;
  } cases[] = {{1, 160}, {4, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mass);
    PhysicsWorld world;
    BodyDesc d = dynamic_body(sphere(1), {0, 0, 0}, 1);
    d.mass = c.mass;
    const BodyId id = world.add(d);
    // One step of a force adds force / mass * step to the speed: 8000 * 0.02 is 160 for mass 1 and
    // 40 for mass 4. The second step must leave it there, which shows that the force was dropped
    // after use.
    world.add_force(id, {8000, 0, 0});
    world.step(kStep);
    EXPECT_NEAR(world.velocity(id).x, c.expected_speed, 1e-3f);
    world.step(kStep);
    EXPECT_NEAR(world.velocity(id).x, c.expected_speed, 1e-3f);
    // This world has the default gravity, so a zero here also confirms that a body with
    // use_gravity off is left alone.
    EXPECT_EQ(world.velocity(id).y, 0);
  }
}

// A dynamic trigger is moved by the world itself rather than by Bullet's solver; it must
// follow exactly the path a solid body would under the same forces, gravity, drag and spin.
TEST(PhysicsWorldMotion, ADynamicTriggerMovesLikeASolidBody) {
  auto simulate = [](bool trigger) {
    PhysicsWorld world({0, -9.81f, 0});
    BodyDesc d = dynamic_body(box({1, 2, 3}), {4, 5, 6}, 1, trigger);
    d.use_gravity = true;
    d.drag = 0.5f;
    d.angular_drag = 0.2f;
    const BodyId id = world.add(d);
    world.set_velocity(id, {30, 0, -10});
    world.set_angular_velocity(id, {0, 3, 1});
    std::vector<std::pair<glm::vec3, glm::quat>> path;
    // Mass, forces and gravity change in mid-flight, since a description that is right only at the
    // start would pass otherwise. World gravity changes at step 40 while the body ignores it; from
    // step 45 the body must follow the new value and not the one it was added under.
    for (int i = 0; i < 60; ++i) {
      if (i == 10) world.set_mass(id, 4);
      if (i % 7 == 0) world.add_force(id, {800, 400, 0});
      if (i == 30) world.set_use_gravity(id, false);
      if (i == 40) world.set_gravity({0, 0, 5});
      if (i == 45) world.set_use_gravity(id, true);
      world.step(kStep);
      path.emplace_back(world.position(id), world.rotation(id));
    }
    return path;
  };
  const auto solid = simulate(false);
  const auto trigger = simulate(true);
  for (std::size_t i = 0; i < solid.size(); ++i) {
    ASSERT_NEAR(glm::distance(solid[i].first, trigger[i].first), 0, 1e-3f) << "step " << i;
    // A quaternion and its negative are the same turn, so the absolute value of the dot product is
    // compared with 1.
    ASSERT_NEAR(std::abs(glm::dot(solid[i].second, trigger[i].second)), 1, 1e-5f) << "step " << i;
  }
  // Two bodies that both stood still would agree as well; this makes sure that there was a path to
  // compare.
  EXPECT_GT(glm::distance(solid.front().first, solid.back().first), 10);
}

TEST(PhysicsWorldMotion, AVelocitySetCarriesABodyInAStraightLine) {
  for (const glm::vec3 origin : {glm::vec3(0), glm::vec3(90000, 85000, -90000)}) {
    SCOPED_TRACE(origin.x);
    PhysicsWorld world;
    const BodyId id = world.add(dynamic_body(sphere(1), origin, 1));
    const glm::vec3 v{300, -400, 1200};
    world.set_velocity(id, v);
    EXPECT_EQ(world.velocity(id), v);  // seen at once
    for (int i = 1; i <= 50; ++i) {
      world.step(kStep);
      const glm::vec3 expected = origin + v * (kStep * i);
      // The velocity is 1300 units a second, 26 a step. The tolerance allows for rounding that
      // builds up over 50 additions at 90,000, where a float's own spacing is about 0.008.
      ASSERT_NEAR(glm::distance(world.position(id), expected), 0, 0.05f) << "step " << i;
    }
    EXPECT_NEAR(glm::distance(world.velocity(id), v), 0, 1e-3f);
    EXPECT_NEAR(glm::dot(world.rotation(id), glm::quat(1, 0, 0, 0)), 1, 1e-6f);
  }
}

TEST(PhysicsWorldMotion, GravityPullsOnlyBodiesThatUseIt) {
  PhysicsWorld world;
  BodyDesc falling = dynamic_body(sphere(1), {0, 0, 0}, 1);
  falling.use_gravity = true;
  const BodyId a = world.add(falling);
  const BodyId b = world.add(dynamic_body(sphere(1), {10, 0, 0}, 2));
  const BodyId wall = world.add(static_collider(box({2, 2, 2}), {20, 0, 0}, 3));
  const BodyId k = world.add(kinematic_body(sphere(1), {30, 0, 0}, 4));
  run_steps(world, 10);
  // Ten steps of 9.81 * 0.02 make a fall speed of about 1.962.
  EXPECT_NEAR(world.velocity(a).y, -9.81f * kStep * 10, 1e-3f);
  EXPECT_LT(world.position(a).y, 0);
  for (BodyId still : {b, wall, k}) {
    EXPECT_EQ(world.velocity(still), glm::vec3(0));
    EXPECT_EQ(world.position(still).y, 0);
  }

  // The flags are swapped on live bodies. The first must keep the speed it has, neither falling
  // faster nor stopping, while the second picks up one step's worth from rest.
  world.set_use_gravity(a, false);
  world.set_use_gravity(b, true);
  const float a_speed = world.velocity(a).y;
  world.step(kStep);
  EXPECT_NEAR(world.velocity(a).y, a_speed, 1e-5f);
  EXPECT_NEAR(world.velocity(b).y, -9.81f * kStep, 1e-4f);
}

TEST(PhysicsWorldMotion, DragSlowsPerSecond) {
  PhysicsWorld world(kNoGravity);
  BodyDesc d = dynamic_body(sphere(1), {0, 0, 0}, 1);
  d.drag = 2;
  d.angular_drag = 5;
  const BodyId id = world.add(d);
  world.set_velocity(id, {100, 0, 0});
  world.set_angular_velocity(id, {0, 10, 0});
  world.step(kStep);
  // Drag takes a plain fraction off in a step: 2 * 0.02 is 4 percent, leaving 96, and the spin
  // keeps 90 percent, leaving 9. An exponential decay would leave about 96.08, which the tolerance
  // tells apart.
  EXPECT_NEAR(world.velocity(id).x, 100 * (1 - 2 * kStep), 1e-3f);
  EXPECT_NEAR(world.angular_velocity(id).y, 10 * (1 - 5 * kStep), 1e-3f);
}

TEST(PhysicsWorldMotion, PoseAndSpinAreReadableAtOnce) {
  PhysicsWorld world(kNoGravity);
  const BodyId id = world.add(dynamic_body(box({1, 2, 3}), {0, 0, 0}, 1));
  const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  world.set_pose(id, {5, 6, 7}, turned);
  EXPECT_EQ(world.position(id), glm::vec3(5, 6, 7));
  EXPECT_NEAR(std::abs(glm::dot(world.rotation(id), turned)), 1, 1e-6f);

  world.set_angular_velocity(id, {0, 2, 0});
  EXPECT_EQ(world.angular_velocity(id), glm::vec3(0, 2, 0));
  // One step of a quarter second at 2 radians a second adds 0.5 to the turn of 0.5 set above,
  // giving the angle of 1.0 expected next.
  world.step(0.25f);
  const glm::quat expected = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::abs(glm::dot(world.rotation(id), expected)), 1, 1e-4f);
  EXPECT_NEAR(world.angular_velocity(id).y, 2, 1e-4f);
}

// Stricter than ==, which treats 0.0 and -0.0 as equal. It compares storage bytes, so it suits
// types made of floats without padding.
bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(glm::quat a, glm::quat b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct TurnCase {
  std::string name;
  glm::quat start;
  // Spin set before the step of the same index (steps not listed keep the last one).
  std::vector<std::pair<int, glm::vec3>> spins;
  // The loop counts from 0, so -1 matches no step and the case has no teleport.
  int teleport_at = -1;  // a set_pose to a new turn before this step
  float dt = kStep;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class DriftingTurn : public testing::TestWithParam<TurnCase> {};

// A drifting body that does not spin is carried on without working its turn out again;
// every pose must still be bit for bit the one Bullet's own integration gives, read
// any way: one at a time or in the list of moved poses.
TEST_P(DriftingTurn, PosesAreBitForBitBulletsIntegration) {
  const TurnCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  BodyDesc d = dynamic_body(box({2, 1, 3}), {10, -20, 30}, 1, true);
  d.rotation = c.start;
  // An arbitrary mark that the world hands back with the moved pose; it shows that the pose is
  // delivered under the right sink.
  d.pose_sink = 77;
  const BodyId id = world.add(d);
  const glm::vec3 v{300, -7, 1200};
  world.set_velocity(id, v);
  // Kept as a Bullet transform and advanced from its own last value, never rebuilt from the
  // world's answer. Rounding then builds up here as it would in Bullet, and one wrong bit shows in
  // the step where it arises.
  btTransform expected = detail::make_transform(d.position, c.start);
  btVector3 spin(0, 0, 0);
  const glm::quat teleported = glm::angleAxis(2.0f, glm::normalize(glm::vec3(1, 2, 3)));
  for (int i = 0; i < 40; ++i) {
    for (const auto& [at, w] : c.spins)
      if (at == i) {
        world.set_angular_velocity(id, w);
        spin = detail::to_bt(w);
      }
    if (i == c.teleport_at) {
      world.set_pose(id, {1, 2, 3}, teleported);
      // A teleport starts the reference afresh from the same pose. The velocity and the spin stay
      // as they were on both sides.
      expected = detail::make_transform({1, 2, 3}, teleported);
    }
    world.step(c.dt);
    btTransform next;
    btTransformUtil::integrateTransform(expected, detail::to_bt(v), spin, c.dt, next);
    expected = next;
    const glm::vec3 position = detail::to_glm(expected.getOrigin());
    const glm::quat rotation = detail::to_glm(expected.getRotation());
    ASSERT_TRUE(same_bits(world.position(id), position)) << "step " << i;
    ASSERT_TRUE(same_bits(world.rotation(id), rotation)) << "step " << i;
    const auto [pose_position, pose_rotation] = world.pose(id);
    ASSERT_TRUE(same_bits(pose_position, position)) << "step " << i;
    ASSERT_TRUE(same_bits(pose_rotation, rotation)) << "step " << i;
    // The world holds one dynamic body, so the list must hold one entry even in steps where the
    // body does not turn.
    ASSERT_EQ(world.moved_poses().size(), 1u);
    const MovedPose& moved = world.moved_poses()[0];
    ASSERT_EQ(moved.sink, 77u);
    ASSERT_TRUE(same_bits(moved.position, position)) << "step " << i;
    ASSERT_TRUE(same_bits(moved.rotation, rotation)) << "step " << i;
  }
}

// The moved poses are those of every dynamic body, drifting or pushed by the solver, with
// or without a collider, however bodies came and went: each with its own sink and the
// pose pose() reads. Static and kinematic bodies are not in it; a step of no time moves
// nothing.
TEST(PhysicsWorldMotion, MovedPosesAreEveryDynamicBodysOwn) {
  PhysicsWorld world({0, -9.81f, 0});
  std::vector<BodyId> dynamic;
  const auto add = [&](BodyDesc d, bool moves) {
    // The sink is derived from the user, so that a pose delivered to the wrong body can be
    // recognised from the number alone.
    d.pose_sink = 1000 + d.user;
    const BodyId id = world.add(d);
    // Static and kinematic bodies are given a velocity too, to show that this does not put them in
    // the list of moved poses.
    world.set_velocity(id, {static_cast<float>(d.user), 0, 1});
    world.set_angular_velocity(id, {0, 0.5f * static_cast<float>(d.user % 3), 0});
    if (moves) dynamic.push_back(id);
    return id;
  };
  add(static_collider(box({10, 1, 10}), {0, -50, 0}, 1), false);
  add(kinematic_body(sphere(1), {30, 0, 0}, 2, true), false);
  for (std::uint64_t u = 3; u < 23; ++u) {
    // The remainders by 2, 3, 4 and 5 mix sphere or box, trigger or solid, gravity and a missing
    // collider. Among 20 users each option appears, alone and together with others.
    BodyDesc d = dynamic_body(u % 2 ? sphere(1) : box({1, 2, 1}), {10.0f * static_cast<float>(u), 0, 0}, u, u % 3 != 0);
    d.use_gravity = u % 4 == 0;
    if (u % 5 == 0) d.collides = false;
    add(d, true);
  }
  const auto check = [&](const char* when) {
    std::set<std::uintptr_t> seen;
    for (const MovedPose& m : world.moved_poses()) {
      // Relies on bodies being added in the order of their users from 1, so that id and user
      // agree. Adding one out of turn would break the check and not the world.
      const BodyId id = static_cast<BodyId>(m.sink - 1000);  // ids follow the users here
      EXPECT_TRUE(seen.insert(m.sink).second) << when << ": twice " << m.sink;
      const auto [position, rotation] = world.pose(id);
      EXPECT_TRUE(same_bits(m.position, position) && same_bits(m.rotation, rotation)) << when << ": body " << id;
    }
    std::set<std::uintptr_t> expected;
    for (BodyId id : dynamic) expected.insert(1000 + id);
    EXPECT_EQ(seen, expected) << when;
  };
  run_steps(world, 3);
  check("after three steps");
  // Takes out every fourth body, five of the twenty, leaving gaps inside whatever list the world
  // keeps. Poses and sinks must still match after those places are filled.
  for (std::size_t i = 0; i < dynamic.size(); i += 4) world.remove(dynamic[i]);
  std::erase_if(dynamic, [&](BodyId id) { return !world.contains(id); });
  BodyDesc late = dynamic_body(sphere(2), {-40, 0, 0}, 23, true);
  add(late, true);
  run_steps(world, 2);
  check("after bodies came and went");
  // Checked on a world that had moved poses a step earlier, so the old list has to be cleared and
  // not merely left unfilled.
  world.step(0);
  EXPECT_TRUE(world.moved_poses().empty());
}

const glm::quat kTurned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, -1, 0.2f)));

// The cases pass between spinning and still in both directions, as the turn carried on while still
// must be the one the last spinning step left. A spin of -0.0 equals zero but has other bits,
// which could show in the result. The -1 in the last case only keeps the teleport off so that the
// step length can be given.
INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldMotion, DriftingTurn,
    testing::Values(TurnCase{"StillFromNoTurn", glm::quat(1, 0, 0, 0), {}},
                    TurnCase{"StillFromATurn", kTurned, {}},
                    TurnCase{"Spinning", kTurned, {{0, {0, 3, 1}}}},
                    TurnCase{"SpinStopsThenStarts", kTurned, {{0, {1, 0, 2}}, {12, {0, 0, 0}}, {25, {0, -2, 0}}}},
                    TurnCase{"StillThenSpinsThenStops", kTurned, {{10, {4, 0, 0}}, {11, {0, 0, 0}}}},
                    TurnCase{"NegativeZeroSpin", kTurned, {{0, {-0.0f, 0, -0.0f}}}},
                    TurnCase{"TeleportedWhileStill", kTurned, {}, 15},
                    TurnCase{"TeleportedWhileSpinning", kTurned, {{0, {0, 1, 0}}}, 15},
                    TurnCase{"LongerStep", kTurned, {}, -1, 0.1f}),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A sphere in a test's crowd and what judging its pairs needs.
struct LiveSphere {
  BodyId id;
  std::uint64_t user;
  float radius;
};

// The pairs that each step's events say touch, against the pairs that do: every touching
// pair reported and none apart, no pair entered twice or left without entering. Pairs
// within a hair of touching may fall either way.
class PairLedger {
 public:
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  static Pair ordered(std::uint64_t a, std::uint64_t b) { return {std::min(a, b), std::max(a, b)}; }

  // Before the step: a pair `gap` apart (negative: overlapping).
  void judge(Pair pair, float gap, float hair) {
    // With a hair of 0.001, a gap of -0.5 must be reported and a gap of 0.0005 may be. A gap of
    // 0.2 is stored nowhere, so reporting that pair fails in take().
    if (gap <= -hair) touching_.insert(pair);
    else if (gap <= hair) either_.insert(pair);
  }
  // Withdraws a judgement for pairs that may not raise events however close they are. It has to be
  // called after judge() and before take().
  void forget(Pair pair) {
    touching_.erase(pair);
    either_.erase(pair);
  }

  // After the step: its events taken in and the judged pairs checked; the enters counted.
  void take(const std::vector<TriggerEvent>& events, int step) {
    for (const TriggerEvent& e : events) {
      if (e.enter) {
        EXPECT_TRUE(reported_.insert(ordered(e.a, e.b)).second) << "enter twice at step " << step;
        ++entered_;
      } else {
        EXPECT_EQ(reported_.erase(ordered(e.a, e.b)), 1u) << "exit without enter at step " << step;
      }
    }
    // This ASSERT returns from take() early, before the judged pairs are cleared, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE to stop the test there.
    for (const Pair& p : touching_) ASSERT_TRUE(reported_.count(p)) << p.first << "-" << p.second << " missing at step " << step;
    for (const Pair& p : reported_)
      ASSERT_TRUE(touching_.count(p) || either_.count(p)) << p.first << "-" << p.second << " apart at step " << step;
    // Judgements hold for a single step, while reported_ lives on: a pair that stays in touch
    // raises no new event and must still be known as touching.
    touching_.clear();
    either_.clear();
  }

  const std::set<Pair>& reported() const { return reported_; }
  std::size_t entered() const { return entered_; }

 private:
  std::set<Pair> reported_, touching_, either_;
  std::size_t entered_ = 0;
};

struct BatchCase {
  std::string name;
  int bodies;          // added at once before the first step
  bool volume;         // a static trigger box round them all
  int later_bodies;    // added a few before each later step
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class AddedAtOnce : public testing::TestWithParam<BatchCase> {};

// Many bodies added between two steps have their pairs found in one pass; the events
// must describe exactly the touching pairs as when they come a few at a time, rays must
// see the bodies at once, and bodies added afterwards must pair as usual.
TEST_P(AddedAtOnce, FindExactlyTheTouchingPairs) {
  const BatchCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  std::vector<LiveSphere> live;
  // The side grows with the cube root of the number of bodies, giving each about 216 cubic units.
  // Crowds of 300 and of 1200 are then equally dense and meet about equally often.
  const float side = 6 * std::cbrt(static_cast<float>(c.bodies + c.later_bodies));
  const glm::vec3 volume_half{side / 2};
  if (c.volume) world.add(static_collider(box(volume_half * 2.0f), {0, 0, 0}, 1, true));
  world.add(static_collider(sphere(5), {side / 2, 0, 0}, 2));  // solid: pairs with triggers that move
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-side / 2, side / 2), vel(-10, 10), radius(0.5f, 2);  // too slow to be swept
  std::uint64_t next_user = 10;
  auto spawn = [&] {
    const float r = radius(rng);
    const BodyId id = world.add(dynamic_body(sphere(r), {pos(rng), pos(rng), pos(rng)}, next_user, true));
    world.set_velocity(id, {vel(rng), vel(rng), vel(rng)});
    live.push_back({id, next_user++, r});
  };
  // Only half the crowd goes in before the lone body, so that body sits in the middle of the batch
  // rather than at either end.
  for (int i = 0; i < c.bodies / 2; ++i) spawn();
  // One body out above the field, seen by a ray before any step.
  const glm::vec3 above{0, side * 2, 0};
  world.add(static_collider(sphere(1), above, 3, true));
  for (int i = c.bodies / 2; i < c.bodies; ++i) spawn();
  // The first thing asked of the world, before any step, so the waiting bodies must be visible to
  // rays already. The ray starts 10 above the sphere and can meet nothing else so far over the
  // field.
  const RayHit hit = world.raycast(above + glm::vec3(0, 10, 0), {0, -1, 0}, 20);
  EXPECT_TRUE(hit.hit);
  EXPECT_EQ(hit.user, 3u);

  PairLedger ledger;
  const auto ordered = PairLedger::ordered;
  const auto judge = [&](PairLedger::Pair pair, float gap) { ledger.judge(pair, gap, 1e-3f); };
  for (int step = 0; step < 7; ++step) {
    if (step > 0)
      for (int k = 0; k < c.later_bodies / 6; ++k) spawn();
    for (std::size_t i = 0; i < live.size(); ++i) {
      const glm::vec3 p = world.position(live[i].id);
      // The radius plus the world's touching margin of 0.01, so a gap of 0 below stands exactly at
      // the limit where a pair begins to count.
      const float reach = live[i].radius + 0.01f;
      if (c.volume) judge(ordered(1, live[i].user), glm::length(glm::max(glm::abs(p) - volume_half, glm::vec3(0))) - reach);
      judge(ordered(2, live[i].user), glm::distance(p, glm::vec3(side / 2, 0, 0)) - reach - 5);
      for (std::size_t j = i + 1; j < live.size(); ++j)
        judge(ordered(live[i].user, live[j].user), glm::distance(p, world.position(live[j].id)) - reach - live[j].radius);
    }
    world.step(kStep);
    ASSERT_NO_FATAL_FAILURE(ledger.take(world.events(), step));
  }
  // At least one enter for every ten starting bodies, so that an empty or far too sparse field
  // cannot pass.
  EXPECT_GT(ledger.entered(), static_cast<std::size_t>(c.bodies) / 10);
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorldTriggers, AddedAtOnce,
                         testing::Values(BatchCase{"AFew", 300, false, 0}, BatchCase{"AFewInAVolume", 300, true, 110},
                                         BatchCase{"Many", 1200, false, 0},
                                         BatchCase{"ManyInAVolumeThenMore", 1200, true, 120}),
                         [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- large volumes

enum class VolumeMover { DynamicTrigger, KinematicTrigger, KinematicSolid, DynamicSolid };

struct VolumeCase {
  std::string name;
  VolumeMover mover;
  ShapeDesc shape;
  glm::vec3 start, velocity, spin;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class LargeVolumes : public testing::TestWithParam<VolumeCase> {};

// Pairs with volumes as large as a level (a turned Boundary-like trigger box, a solid
// ground) are settled by the world itself, from what each body last saw of them; they
// must be exactly the pairs the exact test finds at every step's starting poses, while
// bodies cross their faces, are teleported, and the volume itself is moved and removed.
TEST_P(LargeVolumes, PairsAreExactlyTheTouchingOnes) {
  const VolumeCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  struct Volume {
    std::uint64_t user;
    ShapeDesc shape;
    glm::vec3 position;
    glm::quat rotation;
    BodyId id = 0;
  };
  // The third box stands 40 units ahead of the mover's start along x. Being small it is not
  // treated as a large volume, so the test also covers a body that has both kinds of pair in one
  // run.
  std::vector<Volume> volumes = {
      {1, box({2000, 400, 2000}), {0, 0, 0}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0))},
      {2, box({3000, 20, 3000}), {0, -150, 0}, glm::quat(1, 0, 0, 0)},
      {3, box({10, 10, 10}), {c.start.x + 40, c.start.y, c.start.z}, glm::quat(1, 0, 0, 0)},  // small: the broadphase's
  };
  for (Volume& v : volumes) {
    // User 2, the ground, is the solid one; the other two are triggers.
    BodyDesc d = static_collider(v.shape, v.position, v.user, v.user != 2);
    d.rotation = v.rotation;
    v.id = world.add(d);
  }
  const bool kinematic = c.mover == VolumeMover::KinematicTrigger || c.mover == VolumeMover::KinematicSolid;
  const bool trigger = c.mover == VolumeMover::DynamicTrigger || c.mover == VolumeMover::KinematicTrigger;
  BodyDesc d = kinematic ? kinematic_body(c.shape, c.start, 10, trigger) : dynamic_body(c.shape, c.start, 10, trigger);
  const BodyId mover = world.add(d);
  world.set_velocity(mover, c.velocity);
  world.set_angular_velocity(mover, c.spin);
  // Built at unit scale by the engine's own shape code, so that the expected pairs come from the
  // same exact test the world uses and differ from it only in how candidates are found.
  const detail::BuiltShape built = detail::build_shape(c.shape, glm::vec3(1));
  auto placed = [](const detail::BuiltShape& shape, glm::vec3 p, glm::quat q) {
    // core_local carries the shape's centre offset, so it is applied first and then turned and
    // moved with the body.
    const btTransform pose = detail::make_transform(p, q) * shape.core_local;
    return detail::PlacedPrimitive{shape.primitive, pose};
  };

  std::set<std::uint64_t> reported;
  int changes = 0;
  glm::vec3 kinematic_at = c.start;
  glm::quat kinematic_turn(1, 0, 0, 0);
  for (int step = 0; step < 120; ++step) {
    if (kinematic) {
      kinematic_at += c.velocity * kStep;
      if (step % 25 == 24) kinematic_at.y = -kinematic_at.y;  // a jump across a face
      // The tiny vector added to the spin keeps normalize() away from a zero vector. With no spin
      // the angle is 0, so the odd axis has no effect.
      kinematic_turn = glm::normalize(glm::angleAxis(glm::length(c.spin) * kStep, glm::normalize(c.spin + glm::vec3(1e-6f))) * kinematic_turn);
      world.set_pose(mover, kinematic_at, kinematic_turn);
    }
    if (step == 60) {  // the turned volume swings round and shifts under the body
      volumes[0].rotation = glm::angleAxis(1.1f, glm::vec3(0, 1, 0));
      volumes[0].position = {0, 60, 0};
      world.set_pose(volumes[0].id, volumes[0].position, volumes[0].rotation);
    }
    if (step == 100) {
      // Removing the ground raises no exit, so its user is struck out by hand, and its entry
      // leaves the list so that the brute-force test no longer looks for it.
      world.remove(volumes[1].id);
      reported.erase(2);
      volumes.erase(volumes.begin() + 1);
    }
    // Read after the mover and the volume have been placed and before the step, since those are
    // the poses the step's events are about.
    const auto [p, q] = world.pose(mover);
    std::set<std::uint64_t> touching;
    for (const Volume& v : volumes) {
      if (v.user == 2 && c.mover == VolumeMover::KinematicSolid) continue;  // two solids: no trigger pair
      if (v.user == 2 && c.mover == VolumeMover::DynamicSolid) continue;    // a contact, not a trigger pair
      if (detail::overlaps(placed(built, p, q), placed(detail::build_shape(v.shape, glm::vec3(1)), v.position, v.rotation), 0.01f))
        touching.insert(v.user);
    }
    world.step(kStep);
    for (const TriggerEvent& e : world.events()) {
      const std::uint64_t other = e.a == 10 ? e.b : e.a;
      if (e.enter) {
        EXPECT_TRUE(reported.insert(other).second) << "enter twice at step " << step;
      } else {
        EXPECT_EQ(reported.erase(other), 1u) << "exit without enter at step " << step;
      }
      ++changes;
    }
    ASSERT_EQ(reported, touching) << "at step " << step;
  }
  EXPECT_GE(changes, 2);
}

// The turning box starts 950 along the volume's own turned x axis, as 950 cos 0.5 is 833.7 and 950
// sin 0.5 is 455.5, and moves out along that axis through the face at 1000. The offset sphere
// hangs 12 below a body at y 205: at y 193 it is inside the top face at 200, and half a turn
// later, at 217, it is clear.
INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldTriggers, LargeVolumes,
    testing::Values(
        // Up through the turned volume's top face and out.
        VolumeCase{"SphereRisesOutOfTheVolume", VolumeMover::DynamicTrigger, sphere(5), {300, 150, -200}, {10, 150, 0}, {0, 0, 0}},
        // Down onto the ground's top (y -140) and through it.
        VolumeCase{"SphereSinksThroughTheGround", VolumeMover::DynamicTrigger, sphere(5), {100, -100, 100}, {0, -60, 0}, {0, 0, 0}},
        VolumeCase{"TurningBoxCrossesTheSide", VolumeMover::DynamicTrigger, box({8, 4, 6}), {833.7f, 0, -455.5f}, {74.6f, 0, -40.75f}, {1, 2, 0.5f}},
        VolumeCase{"SpinningCapsuleGrazesTheGround", VolumeMover::DynamicTrigger, capsule(3, 14), {-400, -128, 0}, {100, 0, 0}, {0, 0, 2}},
        VolumeCase{"OffsetSphereSwingsAcrossTheTop", VolumeMover::DynamicTrigger, sphere(4, {0, -12, 0}), {0, 205, 0}, {20, 0, 0}, {3, 0, 0}},
        VolumeCase{"KinematicTriggerJumpsAcrossFaces", VolumeMover::KinematicTrigger, sphere(5), {0, 180, 0}, {150, 30, 0}, {0, 1, 0}},
        VolumeCase{"KinematicSolidInTheVolume", VolumeMover::KinematicSolid, box({6, 6, 6}), {-100, 150, 50}, {0, 40, 0}, {0, 0, 1}},
        VolumeCase{"DynamicSolidLeavesTheVolume", VolumeMover::DynamicSolid, sphere(5), {0, 100, 900}, {0, 20, 120}, {0, 0, 0}}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

// The ground, large as it is, still pushes solid bodies.
TEST(PhysicsWorldMotion, LargeSolidGroundStopsAFallingBody) {
  PhysicsWorld world({0, -9.81f, 0});
  world.add(static_collider(box({3000, 20, 3000}), {0, -150, 0}, 1));
  BodyDesc d = dynamic_body(sphere(5), {0, -100, 0}, 2);
  d.use_gravity = true;
  const BodyId id = world.add(d);
  world.set_velocity(id, {0, -30, 0});
  for (int i = 0; i < 150; ++i) world.step(kStep);
  // The ground's top is at y -140 and the radius is 5, so the sphere rests at -135. Three seconds
  // are ample for a fall of 35 units that starts at 30 a second.
  EXPECT_NEAR(world.position(id).y, -135, 0.5f);
}

TEST(PhysicsWorldMotion, UnknownBodiesReadAsZero) {
  PhysicsWorld world;
  const BodyId id = world.add(dynamic_body(sphere(1), {3, 3, 3}, 1));
  world.remove(id);
  // Removing the same id twice, and setting a velocity on it afterwards, must change nothing. An
  // unknown body reads as zeros, except that its rotation is the identity and not a zero
  // quaternion.
  world.remove(id);
  world.set_velocity(id, {1, 1, 1});
  EXPECT_EQ(world.position(id), glm::vec3(0));
  EXPECT_EQ(world.velocity(id), glm::vec3(0));
  EXPECT_EQ(world.rotation(id), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(world.body_count(), 0u);
}

// Bodies come and go in any order (their slots and look-ups are reused); every live one
// keeps its own pose, every removed one reads as unknown, and the slots freed are taken
// again by new bodies without disturbing the others.
TEST(PhysicsWorldMotion, ManyBodiesAddedAndRemovedInAnyOrderKeepTheirOwnPoses) {
  PhysicsWorld world(kNoGravity);
  std::mt19937 rng(5);
  std::vector<std::pair<BodyId, glm::vec3>> live, gone;
  const auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const glm::vec3 at(static_cast<float>(rng() % 1000), static_cast<float>(rng() % 1000), static_cast<float>(i));
      // Whole numbers this small are exact as floats, so the final check can compare positions
      // with == and any disturbance shows.
      live.emplace_back(world.add(dynamic_body(sphere(1), at, live.size() + gone.size() + 1)), at);
    }
  };
  const auto remove_some = [&](std::size_t n) {
    for (std::size_t i = 0; i < n && !live.empty(); ++i) {
      // Swapping a random entry to the back makes its removal cheap and the order of removals
      // random. The entry may already be the last one, in which case the swap does nothing.
      std::swap(live[rng() % live.size()], live.back());
      world.remove(live.back().first);
      gone.push_back(live.back());
      live.pop_back();
    }
  };
  // The counts leave 500 live bodies (3000 - 1700 + 900 - 2000 + 300) and 3700 removed ones, so
  // far more ids have been given out than there are bodies, and the later additions come after
  // large gaps.
  add(3000);
  remove_some(1700);
  add(900);
  world.step(kStep);  // at rest: poses stay as they were
  remove_some(2000);
  add(300);
  ASSERT_EQ(world.body_count(), live.size());
  for (const auto& [id, at] : live) {
    ASSERT_TRUE(world.contains(id)) << id;
    EXPECT_EQ(world.position(id), at) << id;
  }
  for (const auto& [id, at] : gone) EXPECT_FALSE(world.contains(id)) << id;
}

// ---------------------------------------------------------------- ray casts

struct RayCase {
  std::string name;
  BodyDesc target;
  glm::vec3 origin, dir;
  float max_length;
  std::uint32_t mask;
  bool hits;
  glm::vec3 point, normal;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class Raycast : public testing::TestWithParam<RayCase> {};

TEST_P(Raycast, ReportsTheNearestHitOrAClearedRecord) {
  const RayCase& c = GetParam();
  PhysicsWorld world;
  world.add(c.target);
  const RayHit hit = world.raycast(c.origin, c.dir, c.max_length, c.mask);
  ASSERT_EQ(hit.hit, c.hits);
  if (!c.hits) {
    // A miss must clear all fields, as code that reads the point or the user without looking at
    // `hit` would otherwise see leftovers.
    EXPECT_EQ(hit.point, glm::vec3(0));
    EXPECT_EQ(hit.normal, glm::vec3(0));
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.user, 0u);
    return;
  }
  // Grows with the distance from the origin: near it 0.001 is allowed, while for the far case,
  // about 156,000 out, it comes to roughly 1.56.
  const float tolerance = 1e-3f * std::max(1.0f, glm::length(c.point) * 0.01f);
  EXPECT_NEAR(glm::distance(hit.point, c.point), 0, tolerance);
  EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0, 1e-3f);
  // Distance is in world units from the origin, whatever the length of the direction given: (5, 0,
  // 0) must still report 8.
  EXPECT_NEAR(hit.distance, glm::distance(c.origin, c.point), tolerance);
  EXPECT_EQ(hit.user, c.target.user);
}

BodyDesc on_layer(BodyDesc d, int layer) {
  d.layer = layer;
  return d;
}

const glm::vec3 kFar{90000, -90000, 90000};

// The sphere at x 10 with radius 2 is met at x 8, so a length of 7.9 falls just short. The layer
// cases read the mask as one bit per layer: clearing bit 9 hides the sphere and setting bit 9
// alone finds it. The default mask leaves the ignore layer out, while a mask of all ones brings it
// back.
INSTANTIATE_TEST_SUITE_P(
    Rays, Raycast,
    testing::Values(
        RayCase{"HitsSphere", static_collider(sphere(2), {10, 0, 0}, 7), {0, 0, 0}, {1, 0, 0}, 100, kDefaultRaycastMask, true, {8, 0, 0}, {-1, 0, 0}},
        RayCase{"UnnormalisedDirection", static_collider(sphere(2), {10, 0, 0}, 7), {0, 0, 0}, {5, 0, 0}, 100, kDefaultRaycastMask, true, {8, 0, 0}, {-1, 0, 0}},
        RayCase{"HitsOffsetBox", static_collider(box({2, 2, 2}, {0, 5, 0}), {0, 0, 0}, 8), {0, 20, 0}, {0, -1, 0}, 100, kDefaultRaycastMask, true, {0, 6, 0}, {0, 1, 0}},
        RayCase{"HitsCapsuleEnd", static_collider(capsule(1, 6), {0, 0, 0}, 9), {0, -10, 0}, {0, 1, 0}, 100, kDefaultRaycastMask, true, {0, -3, 0}, {0, -1, 0}},
        RayCase{"HitsTrigger", static_collider(sphere(2), {0, 0, 10}, 10, true), {0, 0, 0}, {0, 0, 1}, 100, kDefaultRaycastMask, true, {0, 0, 8}, {0, 0, -1}},
        RayCase{"HitsDynamicBody", dynamic_body(sphere(2), {0, 0, -10}, 11), {0, 0, 0}, {0, 0, -1}, 100, kDefaultRaycastMask, true, {0, 0, -8}, {0, 0, 1}},
        RayCase{"HitsFarOut", static_collider(sphere(50), kFar + glm::vec3(500, 0, 0), 12), kFar, {1, 0, 0}, 1000, kDefaultRaycastMask, true, kFar + glm::vec3(450, 0, 0), {-1, 0, 0}},
        RayCase{"MissesSideways", static_collider(sphere(2), {10, 0, 0}, 7), {0, 0, 0}, {0, 1, 0}, 100, kDefaultRaycastMask, false, {}, {}},
        RayCase{"TooShort", static_collider(sphere(2), {10, 0, 0}, 7), {0, 0, 0}, {1, 0, 0}, 7.9f, kDefaultRaycastMask, false, {}, {}},
        RayCase{"ZeroDirection", static_collider(sphere(2), {10, 0, 0}, 7), {0, 0, 0}, {0, 0, 0}, 100, kDefaultRaycastMask, false, {}, {}},
        RayCase{"MaskedLayer", on_layer(static_collider(sphere(2), {10, 0, 0}, 7), 9), {0, 0, 0}, {1, 0, 0}, 100, ~(1u << 9), false, {}, {}},
        RayCase{"SelectedLayer", on_layer(static_collider(sphere(2), {10, 0, 0}, 7), 9), {0, 0, 0}, {1, 0, 0}, 100, 1u << 9, true, {8, 0, 0}, {-1, 0, 0}},
        RayCase{"IgnoreRaycastByDefault", on_layer(static_collider(sphere(2), {10, 0, 0}, 7), kIgnoreRaycastLayer), {0, 0, 0}, {1, 0, 0}, 100, kDefaultRaycastMask, false, {}, {}},
        RayCase{"IgnoreRaycastWhenAsked", on_layer(static_collider(sphere(2), {10, 0, 0}, 7), kIgnoreRaycastLayer), {0, 0, 0}, {1, 0, 0}, 100, ~0u, true, {8, 0, 0}, {-1, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(PhysicsWorldRaycast, ReturnsTheNearestOfSeveralAndSeesMoves) {
  PhysicsWorld world;
  world.add(static_collider(sphere(1), {30, 0, 0}, 1));
  const BodyId near = world.add(static_collider(sphere(1), {20, 0, 0}, 2));
  EXPECT_EQ(world.raycast({0, 0, 0}, {1, 0, 0}, 100).user, 2u);
  world.set_pose(near, {20, 50, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(world.raycast({0, 0, 0}, {1, 0, 0}, 100).user, 1u);
  world.set_layer(near, kIgnoreRaycastLayer);
  // Put back in front of the other sphere but on the ignored layer, so the ray must pass through
  // it and name the farther one. A change of layer has to hold without the body being added again.
  world.set_pose(near, {20, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(world.raycast({0, 0, 0}, {1, 0, 0}, 100).user, 1u);
}

}  // namespace
}  // namespace sf::physics

namespace sf::physics {
namespace {

// The walls around a level are boxes far larger than anything else; a ray from the origin
// must meet them in every direction that points at them, not only along their centre line.
TEST(RaycastHugeBox, HitsAWallOfThreeHundredThousandUnitsAnywhereAlongIt) {
  PhysicsWorld w({0, 0, 0});
  BodyDesc wall;
  wall.shape = {ShapeKind::Box, {300000, 40000, 1000}, {0, 0, 0}};
  wall.position = {0, 0, 150000};
  w.add(wall);
  // The directions lean up to 0.8 sideways for each unit ahead. At the wall's near face, z 149500,
  // that is x 119600, still inside the half width of 150000, and the ray is about 191,000 long,
  // under its limit.
  for (int i = -40; i <= 40; ++i) {
    const glm::vec3 dir = glm::normalize(glm::vec3{i * 0.02f, 0, 1});
    const RayHit h = w.raycast({0, 0, 0}, dir, 300000);
    ASSERT_TRUE(h.hit) << "direction x " << dir.x;
    EXPECT_NEAR(h.point.z, 149500, 1.0f);
  }
}

}  // namespace
}  // namespace sf::physics

namespace sf::physics {
namespace {

// ---------------------------------------------------------------- crowds of drifting triggers

struct CrowdCase {
  std::string name;
  float small;   // the crowd's radii run from this to twice it
  float large;   // a few bodies this large among them
  bool far_off;  // a touching pair and a lone body far from the rest, beyond any grid round the crowd
};
void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class DriftingCrowd : public testing::TestWithParam<CrowdCase> {};

// Drifting triggers of mixed sizes, with the other kinds of body among them (a static box
// and sphere, a kinematic trigger moved each step, a drifting trigger too large to be kept
// with the small ones), report exactly the touching pairs every step, far-off ones too.
TEST_P(DriftingCrowd, ReportsExactlyTheTouchingPairs) {
  const CrowdCase& c = GetParam();
  PhysicsWorld world(kNoGravity);
  std::vector<LiveSphere> spheres;
  // The first part gives the crowd room in proportion to its own size; the second widens the field
  // when there are very large bodies in it, so that they do not cover everything.
  const float side = 8 * c.small * std::cbrt(400.0f) + 4 * c.large;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-side / 2, side / 2), unit(-1, 1), radius(c.small, 2 * c.small);
  std::uint64_t next_user = 100;
  auto add_sphere = [&](BodyDesc d, float r) {
    d.user = next_user++;
    spheres.push_back({world.add(d), d.user, r});
    return spheres.back().id;
  };
  for (int i = 0; i < 400; ++i) {
    // Indices 0, 50, 100 and so on, eight bodies in all, get the large radius.
    const float r = i % 50 == 0 ? c.large : radius(rng);
    const BodyId id = add_sphere(dynamic_body(sphere(r), {pos(rng), pos(rng), pos(rng)}, 0, true), r);
    // At most 0.4 of the radius along each axis in a step, which is under 0.7 of it in all.
    // Expected pairs can then be judged from the starting poses alone.
    world.set_velocity(id, glm::vec3(unit(rng), unit(rng), unit(rng)) * (0.4f * r / kStep));  // never swept
  }
  const float huge = 2500;  // larger than the drifting triggers the world keeps apart from the tree
  // Starts with its near side deep in the crowd and moves further in, so a body handled apart from
  // the small ones has many pairs with them.
  world.set_velocity(add_sphere(dynamic_body(sphere(huge), {side / 2 + huge / 2, 0, 0}, 0, true), huge), {-side, 0, 0});
  // The order of these additions fixes the indices used further down: 400 is the huge body, 401
  // this static sphere, 402 the kinematic one, and 403 onwards the far ones.
  add_sphere(static_collider(sphere(3 * c.small), {0, 0, 0}, 0), 3 * c.small);
  const BodyId craft = add_sphere(kinematic_body(sphere(2 * c.small), {0, -side / 4, 0}, 0, true), 2 * c.small);
  const glm::vec3 box_half{side / 8, c.small, side / 3};
  world.add(static_collider(box(box_half * 2.0f), {0, side / 4, 0}, 1));
  if (c.far_off) {
    // Exactly representable places so far out; they do not move.
    add_sphere(dynamic_body(sphere(5), {1e8f, 1e8f, 1e8f}, 0, true), 5);
    // At 1e8 neighbouring floats are 8 apart, so this is the next place that can be written at
    // all. Centres 8 apart with radii of 5 overlap by 2.
    add_sphere(dynamic_body(sphere(5), {1e8f + 8, 1e8f, 1e8f}, 0, true), 5);
    add_sphere(dynamic_body(sphere(5), {-1e8f, -1e8f, -1e8f}, 0, true), 5);
  }

  PairLedger ledger;
  const auto ordered = PairLedger::ordered;
  // The hair grows with the crowd's size, because larger coordinates are rounded more coarsely:
  // 0.001 for radii around 1, and 0.1 for radii around 100.
  const auto judge = [&](PairLedger::Pair pair, float gap) { ledger.judge(pair, gap, 1e-3f * c.small); };
  for (int step = 0; step < 8; ++step) {
    // Moved before the poses are read, so the judgement below uses the place the step will start
    // from.
    world.set_pose(craft, {side / 4 * unit(rng), -side / 4, 0}, glm::quat(1, 0, 0, 0));
    for (std::size_t i = 0; i < spheres.size(); ++i) {
      const glm::vec3 p = world.position(spheres[i].id);
      const float reach = spheres[i].radius + 0.01f;
      const glm::vec3 to_box = glm::abs(p - glm::vec3(0, side / 4, 0)) - box_half;
      judge(ordered(1, spheres[i].user), glm::length(glm::max(to_box, glm::vec3(0))) - reach);
      for (std::size_t j = i + 1; j < spheres.size(); ++j)
        judge(ordered(spheres[i].user, spheres[j].user), glm::distance(p, world.position(spheres[j].id)) - reach - spheres[j].radius);
    }
    // Static and kinematic bodies never pair with each other.
    for (auto p : {ordered(1, spheres[401].user), ordered(1, spheres[402].user), ordered(spheres[401].user, spheres[402].user)})
      ledger.forget(p);
    world.step(kStep);
    ASSERT_NO_FATAL_FAILURE(ledger.take(world.events(), step));
  }
  EXPECT_GT(ledger.reported().size(), 20u);
  if (c.far_off) {
    // Asked for by name, since the ledger alone would also accept a run in which this pair was
    // judged and reported nowhere.
    EXPECT_TRUE(ledger.reported().count(ordered(spheres[403].user, spheres[404].user)));
  }
}

// The second case has radii of 0.5 to 1 beside ones of 60, so no single cell size would suit them
// all. The last repeats the first with the far bodies added, which stretches the extent of the
// scene enormously while most of it stays empty.
INSTANTIATE_TEST_SUITE_P(PhysicsWorldTriggers, DriftingCrowd,
                         testing::Values(CrowdCase{"AlikeSmall", 1, 2, false}, CrowdCase{"AFewLargeAmongSmall", 0.5f, 60, false},
                                         CrowdCase{"LevelSized", 100, 200, false}, CrowdCase{"WithAFarPair", 1, 2, true}),
                         [](const testing::TestParamInfo<CrowdCase>& info) { return info.param.name; });

// A drifting trigger is met by rays before its first step, after it has moved, after
// set_pose, and no longer once removed.
TEST(PhysicsWorldRaycast, MeetsADriftingTriggerWhereverItIs) {
  PhysicsWorld world(kNoGravity);
  const BodyId rock = world.add(dynamic_body(sphere(2), {10, 0, 0}, 5, true));
  world.set_velocity(rock, {0, 0, 30});
  EXPECT_EQ(world.raycast({0, 0, 0}, {1, 0, 0}, 100).user, 5u);
  for (int i = 0; i < 5; ++i) world.step(kStep);
  const glm::vec3 at = world.position(rock);
  // Five steps at 30 units a second move the centre 3 units along z. That is more than the radius
  // of 2, so the first ray's line must now miss.
  ASSERT_GT(at.z, 2.5f);
  EXPECT_FALSE(world.raycast({0, 0, 0}, {1, 0, 0}, 100).hit);
  const RayHit moved = world.raycast({0, 0, at.z}, {1, 0, 0}, 100);
  EXPECT_EQ(moved.user, 5u);
  // The centre stays 10 away along x, so the near surface is at 8. A hit taken from bounds and not
  // from the sphere itself would give another distance.
  EXPECT_NEAR(moved.distance, 8, 1e-3f);
  world.set_pose(rock, {10, 50, 0}, glm::quat(1, 0, 0, 0));
  // set_pose must clear the old place at once, with no step in between, as well as fill the new
  // one that the next ray tries.
  EXPECT_FALSE(world.raycast({0, 0, at.z}, {1, 0, 0}, 100).hit);
  EXPECT_EQ(world.raycast({0, 50, 0}, {1, 0, 0}, 100).user, 5u);
  world.remove(rock);
  EXPECT_FALSE(world.raycast({0, 50, 0}, {1, 0, 0}, 100).hit);
}

}  // namespace
}  // namespace sf::physics
