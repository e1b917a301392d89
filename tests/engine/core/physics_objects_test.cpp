// Rigid bodies and colliders as scene objects see them: trigger events delivered to the
// behaviours of both objects, destruction inside an event, deactivation, and the dump.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Follows trigger events from the physics step to the behaviours of both objects that meet. A
// flyer with a rigid body moves along z from JSON-given velocity towards a gate holding a static
// trigger box, and a probe on each side logs whom it met. Tests step 0.02 s frames, one physics
// tick each, and compare the two logs, the objects' survival and the dumped body state.
class touch_log : public Behaviour {
  SF_BEHAVIOUR(touch_log)
 public:
  std::vector<std::string> seen;
  bool destroy_other = false;
  void on_trigger_enter(Collider& other) override {
    seen.push_back("enter " + other.object().name());
    // The request comes from inside the physics callback, so the world must put off the removal;
    // the second log entry reads the name after it.
    if (destroy_other) {
      world().destroy(other.object());
      // Still readable after the request.
      seen.push_back("still " + other.object().name());
    }
  }
  void on_trigger_exit(Collider& other) override { seen.push_back("exit " + other.object().name()); }
};
const Registration<touch_log> reg([](auto& c) { c.field("destroy_other", &touch_log::destroy_other); });

// Centred at z 100, straight ahead of the flyer. Only this collider is a trigger; the flyer's is
// an ordinary one.
nlohmann::json gate(bool active = true, bool destroy_other = false) {
  return {{"name", "Gate"},
          {"active", active},
          {"position", {0, 0, 100}},
          {"components", {{"collider", {{"shape", "box"}, {"size", {50, 50, 20}}, {"trigger", true}}}}},
          {"behaviours", {{{"class", "touch_log"}, {"fields", {{"destroy_other", destroy_other}}}}}}};
}

// Gravity and angular drag are off, so the velocities a test sets remain as they were and
// distances can be worked out as speed times time.
nlohmann::json flyer(float speed = 600) {
  return {{"name", "Flyer"},
          {"components",
           {{"rigidbody", {{"use_gravity", false}, {"angular_drag", 0}, {"velocity", {0, 0, speed}}}},
            {"collider", {{"shape", "sphere"}, {"radius", 2}}}}},
          {"behaviours", {{{"class", "touch_log"}}}}};
}

TEST(PhysicsObjects, BodyFlyingThroughAStaticTriggerEntersAndExitsOnceOnBothSides) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate(), flyer()});
  game.start("s");
  // Each tick moves the flyer 12 units, less than the gate's size of 20 along z, and 30 ticks
  // bring it to about z 360, which the check for more than 300 allows for.
  game.frames(30, 0.02);  // 600 u/s for 0.6 s: well past the gate
  EXPECT_EQ(game.behaviour<touch_log>("Gate").seen, (std::vector<std::string>{"enter Flyer", "exit Flyer"}));
  EXPECT_EQ(game.behaviour<touch_log>("Flyer").seen, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_GT(game.object("Flyer").transform().position().z, 300);
}

TEST(PhysicsObjects, DestroyingInsideAnEventIsDeferredAndRaisesNothingMore) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate(true, true), flyer()});
  World& w = game.start("s");
  game.frames(30, 0.02);
  // The flyer did leave the simulation while touching the gate, yet no "exit Flyer" entry follows.
  EXPECT_EQ(game.behaviour<touch_log>("Gate").seen, (std::vector<std::string>{"enter Flyer", "still Flyer"}));
  EXPECT_FALSE(w.find("Flyer").alive());
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(PhysicsObjects, AnInactiveTriggerMeetsNothingUntilItIsActiveAgain) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate(false), flyer(100)});
  World& w = game.start("s");
  // 100 u/s for 1 s puts the flyer at about z 100, the gate's centre.
  game.frames(50, 0.02);  // the flyer sits inside the gate's volume from here on
  EXPECT_TRUE(game.behaviour<touch_log>("Flyer").seen.empty());
  // Stopped, so that it stays inside while the gate is switched on and off.
  game.object("Flyer").get<RigidBody>()->set_velocity({0, 0, 0});
  w.find_path("Gate")->set_active(true);
  game.frames(3, 0.02);
  // Activation alone raises the enter, although nothing moved, and three frames of contact raise
  // it just once.
  EXPECT_EQ(game.behaviour<touch_log>("Flyer").seen, (std::vector<std::string>{"enter Gate"}));
  w.find_path("Gate")->set_active(false);
  game.frames(3, 0.02);
  EXPECT_EQ(game.behaviour<touch_log>("Flyer").seen.size(), 1u) << "leaving the simulation raises no exit";
}

TEST(PhysicsObjects, DumpShowsVelocityAndAngularVelocity) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {flyer(250)});
  game.start("s");
  // With no angular drag the spin of 1.5 should still be there after two ticks.
  game.object("Flyer").get<RigidBody>()->set_angular_velocity({0, 1.5f, 0});
  game.frames(2, 0.02);
  const auto d = dump_world(*game.world);
  const auto& rb = d["objects"][0]["components"]["rigidbody"];
  EXPECT_NEAR(rb["velocity"][2].get<float>(), 250, 1e-3);
  EXPECT_NEAR(rb["angular_velocity"][1].get<float>(), 1.5, 1e-3);
}

}  // namespace
}  // namespace sf
