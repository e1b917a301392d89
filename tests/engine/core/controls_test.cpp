// On-screen controls: a press calls the bound operation with the scene's arguments, a
// hold calls it every frame, a release calls its own binding; a missing target is
// reported like any other failure.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Drives on-screen controls against a probe behaviour that records what reaches it. The fixture
// builds one scene holding the probe and three controls, each bound to it, or to no one, through a
// tag, behaviour and operation name. Tests press, hold and release the controls directly, through
// whole frames, or through a script, then read the probe's counters or the reported failures.
class steer_probe : public Behaviour {
  SF_BEHAVIOUR(steer_probe)
 public:
  std::vector<int> calls;
  int fires = 0;
  void solsag(int v) { calls.push_back(v); }
  void fire() { ++fires; }
};
// The names given here are the ones the bindings' "op" strings must match.
const Registration<steer_probe> reg([](auto& c) {
  c.op("solsag", &steer_probe::solsag);
  c.op("fire", &steer_probe::fire);
});

// Null stands for "no such binding": its key is left out of the control rather than written as
// null.
nlohmann::json control(const std::string& name, nlohmann::json press, nlohmann::json release, nlohmann::json hold) {
  nlohmann::json c = {{"caption", name}, {"keys", {"Left"}}};
  if (!press.is_null()) c["press"] = press;
  if (!release.is_null()) c["release"] = release;
  if (!hold.is_null()) c["hold"] = hold;
  return {{"name", name}, {"components", {{"control", c}}}};
}

nlohmann::json call(const char* op, nlohmann::json args) {
  return {{"tag", "Player"}, {"behaviour", "steer_probe"}, {"op", op}, {"args", args}};
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Left has no hold and Fire has no release, so each test sees only the calls it expects.
    // Orphan names a tag that no object in the scene carries.
    game.scene("s", {{{"name", "Craft"}, {"tag", "Player"}, {"behaviours", {{{"class", "steer_probe"}}}}},
                     control("Left", call("solsag", {-1}), call("solsag", {0}), nullptr),
                     control("Fire", call("fire", nlohmann::json::array()), nullptr, call("fire", nlohmann::json::array())),
                     control("Orphan", {{"tag", "nobody"}, {"behaviour", "steer_probe"}, {"op", "fire"}}, nullptr, nullptr)});
    game.start("s");
  }
  Control& ctl(const char* name) { return *game.object(name).get<Control>(); }
  steer_probe& craft() { return game.behaviour<steer_probe>("Craft"); }
  test::GameFixture game;
};

TEST_F(Controls, PressAndReleaseCallTheirBindingsOnce) {
  ctl("Left").set_held(true);
  ctl("Left").set_held(true);  // still held: no second press
  ctl("Left").set_held(false);
  EXPECT_EQ(craft().calls, (std::vector<int>{-1, 0}));
}

TEST_F(Controls, HoldCallsEveryFrameWhileHeld) {
  // One call from the press plus three from tick_hold gives the 4 expected below.
  ctl("Fire").set_held(true);  // the press itself fires once
  for (int i = 0; i < 3; ++i) ctl("Fire").tick_hold();
  ctl("Fire").set_held(false);
  ctl("Fire").tick_hold();  // released: nothing more
  EXPECT_EQ(craft().fires, 4);
}

TEST_F(Controls, MissingTargetIsReportedNotThrown) {
  // The press must return normally; the failure shows up only as a recorded event.
  ctl("Orphan").set_held(true);
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["kind"], "null reference");
}

TEST_F(Controls, TheWorldRepeatsHoldOncePerFrame) {
  ctl("Fire").set_held(true);
  game.frames(3);
  ctl("Fire").set_held(false);
  game.frames(2);
  EXPECT_EQ(craft().fires, 1 + 3);
}

TEST_F(Controls, ScriptDrivesControlsByPath) {
  Script s = Script::parse(nlohmann::json::parse(R"([{"frame": 1, "control": "Left", "held": true},
                                                     {"frame": 2, "control": "Left", "held": false}])"),
                           "script");
  // The last argument picks the script frame to apply, so no world frame has to run between the
  // press and the release.
  apply_script(*game.world, game.gui, s, 1);
  apply_script(*game.world, game.gui, s, 2);
  EXPECT_EQ(craft().calls, (std::vector<int>{-1, 0}));
}

}  // namespace
}  // namespace sf
