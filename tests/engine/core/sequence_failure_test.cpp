// Timed sequences and the failure rule: what a null reference abandons, and what it
// leaves running.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Counts the steps of a sequence that waits `gap` seconds between steps; fails at step
// `fail_at` by reading an empty reference.
class stepper : public Behaviour {
  SF_BEHAVIOUR(stepper)
 public:
  float gap = 0.5f;
  // Steps count up from 1, so the default of -1 never matches and the sequence never fails.
  int fail_at = -1;
  int steps = 0;
  int updates = 0;
  int starts_done = 0;
  bool fail_in_start = false;
  // Left empty on purpose by the tests: reading through it is what raises the null reference.
  Ref<SceneObject> nothing;
  void start() override {
    // The sequence is started before the possible failure, so its first step is already done when
    // start is abandoned, and starts_done, raised last, stays 0.
    start_sequence(run());
    if (fail_in_start) (void)nothing->name();
    ++starts_done;
  }
  void update() override { ++updates; }
  // Endless by design; only a failure or the end of its owner stops it. The step is counted before
  // the failing read, so a failing step 3 leaves steps at 3.
  Sequence run() {
    for (;;) {
      ++steps;
      if (steps == fail_at) (void)nothing->name();
      co_await wait(gap);
    }
  }
};
// The first three are set from the scene's JSON to shape each test; the rest are the probe's own
// state.
const Registration<stepper> reg([](auto& c) {
  c.field("gap", &stepper::gap);
  c.field("fail_at", &stepper::fail_at);
  c.field("fail_in_start", &stepper::fail_in_start);
  c.own("steps", &stepper::steps);
  c.own("updates", &stepper::updates);
  c.own("starts_done", &stepper::starts_done);
  c.own("nothing", &stepper::nothing);
});

nlohmann::json stepper_object(nlohmann::json fields) {
  return {{"name", "s"}, {"behaviours", {{{"class", "stepper"}, {"fields", fields}}}}};
}

TEST(Sequence, FirstStepRunsAtOnceThenOneStepPerWait) {
  test::GameFixture game;
  game.scene("s", {stepper_object({{"gap", 0.5}})});
  game.start("s");
  game.frames(1);  // start: step 1 runs at once
  auto& s = game.behaviour<stepper>("s");
  EXPECT_EQ(s.steps, 1);
  // The wait starts in frame 1 and needs 0.5 s, which is 30 frames. After 29 more only about 0.483
  // s have passed; the next frame completes it.
  game.frames(29);  // 0.5 s of frames at 1/60
  EXPECT_EQ(s.steps, 1) << "the wait has not passed before frame 31";
  game.frames(1);
  EXPECT_EQ(s.steps, 2);
}

TEST(Sequence, WaitsStandStillWhileTheTimeScaleIsZero) {
  test::GameFixture game;
  game.scene("s", {stepper_object({{"gap", 0.1}})});
  World& w = game.start("s");
  game.frames(1);
  w.set_time_scale(0);
  // Ten seconds of frames, a hundred times the gap, yet no step may follow. The 601 updates are
  // these 600 plus the frame before the pause.
  game.frames(600);
  auto& s = game.behaviour<stepper>("s");
  EXPECT_EQ(s.steps, 1);
  EXPECT_EQ(s.updates, 601) << "frame ticks keep running while paused";
  w.set_time_scale(1);
  // The gap of 0.1 s is 6 frames; the seventh leaves room for rounding, and a third step would
  // need about 12.
  game.frames(7);
  EXPECT_EQ(s.steps, 2);
}

TEST(Sequence, EndsWithItsOwner) {
  test::GameFixture game;
  // With no gap the sequence resumes each frame, so it would surely run again if it outlived its
  // owner.
  game.scene("s", {stepper_object({{"gap", 0.0}})});
  World& w = game.start("s");
  game.frames(3);
  w.destroy(*w.find("s"));
  game.frames(3);
  EXPECT_FALSE(w.find("s").alive());
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(FailureRule, NullReferenceEndsOnlyThatSequence) {
  test::GameFixture game;
  game.scene("s", {stepper_object({{"gap", 0.0}, {"fail_at", 3}})});
  game.start("s");
  // Step 3 falls due within the first few frames, leaving several more in which a sequence that
  // wrongly went on would be seen.
  game.frames(10);
  auto& s = game.behaviour<stepper>("s");
  EXPECT_EQ(s.steps, 3) << "the sequence stops at the failing step";
  EXPECT_EQ(s.updates, 10) << "the behaviour's ticks go on";
  auto failures = game.of("failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["behaviour"], "stepper");
  EXPECT_EQ(failures[0]["object"], "s");
  EXPECT_EQ(failures[0]["hook"], "sequence");
  EXPECT_EQ(failures[0]["kind"], "null reference");
  // The message must say what kind of thing was missing, not just that something was.
  EXPECT_NE(failures[0]["what"].get<std::string>().find("scene object"), std::string::npos);
}

TEST(FailureRule, FailedStartAbandonsTheRestOfStartButNotLaterTicks) {
  test::GameFixture game;
  game.scene("s", {stepper_object({{"fail_in_start", true}})});
  game.start("s");
  game.frames(5);
  auto& s = game.behaviour<stepper>("s");
  EXPECT_EQ(s.starts_done, 0) << "steps after the failure do not run";
  EXPECT_EQ(s.steps, 1) << "steps before the failure stay done";
  EXPECT_EQ(s.updates, 5);
  // Exactly one: the updates that follow a failed start do not report it again.
  EXPECT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["hook"], "start");
}

TEST(FailureRule, EmptyTemplateFailsTheCreation) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  // Called straight from the test rather than from a hook, so the exception reaches the caller
  // instead of becoming a "failure" event.
  EXPECT_THROW(w.instantiate(Template{}, {0, 0, 0}), NullReference);
}

}  // namespace
}  // namespace sf
