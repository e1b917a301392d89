// Rigid bodies and colliders as behaviours change them: a rigid body moves with or without
// a collider, a collider can come and go under a moving body, and fields changed after the
// body was built are applied to it before the next step.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Matches the 0.02f that each fixture here gives WorldConfig, so a frame is one physics step and
// 50 frames are one second: a body at 100 units a second moves 2 units a frame.
constexpr double kStep = 0.02;

// Keeps contacts as text in the order they arrive. Comparing the whole list therefore checks order
// and count at once: a doubled enter or a missing exit fails as surely as a wrong name.
class contact_log : public Behaviour {
  SF_BEHAVIOUR(contact_log)
 public:
  std::vector<std::string> seen;
  void on_trigger_enter(Collider& other) override { seen.push_back("enter " + other.object().name()); }
  void on_trigger_exit(Collider& other) override { seen.push_back("exit " + other.object().name()); }
};
const Registration<contact_log> reg([](auto&) {});

// A trigger box centred at z 100 and 20 deep, so it fills z 90 to 110. The velocities and sizes
// further down are chosen against these two faces.
nlohmann::json gate() {
  return {{"name", "Gate"},
          {"position", {0, 0, 100}},
          {"components", {{"collider", {{"shape", "box"}, {"size", {50, 50, 20}}, {"trigger", true}}}}},
          {"behaviours", {{{"class", "contact_log"}}}}};
}

nlohmann::json body_only(const std::string& name, nlohmann::json rigidbody) {
  return {{"name", name}, {"components", {{"rigidbody", std::move(rigidbody)}}}, {"behaviours", {{{"class", "contact_log"}}}}};
}

// Starts at the origin, having no position of its own, with a sphere of radius 2. Flying along z
// it first touches the gate with its centre at z 88 and is clear of it past z 112.
nlohmann::json flyer(glm::vec3 velocity) {
  return {{"name", "Flyer"},
          {"components",
           {{"rigidbody", {{"use_gravity", false}, {"velocity", {velocity.x, velocity.y, velocity.z}}}},
            {"collider", {{"shape", "sphere"}, {"radius", 2}}}}},
          {"behaviours", {{{"class", "contact_log"}}}}};
}

// ---------------------------------------------------------------- rigid bodies without a collider

struct LoneBodyCase {
  std::string name;
  nlohmann::json rigidbody;
  glm::vec3 after_one_second;
};
// GoogleTest calls this to print a parameter; without it a failing case would be shown as raw
// bytes instead of its name.
void PrintTo(const LoneBodyCase& c, std::ostream* os) { *os << c.name; }

class LoneRigidBody : public testing::TestWithParam<LoneBodyCase> {};

TEST_P(LoneRigidBody, MovesWithoutACollider) {
  const LoneBodyCase& c = GetParam();
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {body_only("Body", c.rigidbody)});
  game.start("s");
  game.frames(50, kStep);
  const glm::vec3 at = game.object("Body").transform().position();
  EXPECT_NEAR(at.x, c.after_one_second.x, 0.2f);
  EXPECT_NEAR(at.y, c.after_one_second.y, 0.2f);
  EXPECT_NEAR(at.z, c.after_one_second.z, 0.2f);
}

// The expected places follow from velocity being changed before position in each step. Falling
// adds up 9.81 * 0.02 * 0.02 * (1 + 2 + ... + 50), which is 9.81 * 0.51. With drag 1 each step
// keeps 0.98 of the speed, so the distance is 2 * (0.98 + 0.98^2 + ... + 0.98^50), about 62.31.
INSTANTIATE_TEST_SUITE_P(
    Bodies, LoneRigidBody,
    testing::Values(LoneBodyCase{"ByItsVelocity", {{"use_gravity", false}, {"velocity", {0, 0, 100}}}, {0, 0, 100}},
                    LoneBodyCase{"FallingUnderGravity", {{"use_gravity", true}}, {0, -9.81f * 0.51f, 0}},
                    LoneBodyCase{"SlowedByDrag", {{"use_gravity", false}, {"drag", 1}, {"velocity", {100, 0, 0}}}, {62.31f, 0, 0}},
                    LoneBodyCase{"KinematicStaysPut", {{"kinematic", true}, {"velocity", {0, 0, 100}}}, {0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(LoneRigidBodies, ReportTheirVelocityAndLeaveWithTheirObject) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {body_only("Body", {{"use_gravity", false}, {"velocity", {0, 0, 100}}})});
  World& w = game.start("s");
  game.frames(5, kStep);
  RigidBody& rb = *game.object("Body").get<RigidBody>();
  EXPECT_FLOAT_EQ(rb.velocity().z, 100);
  rb.set_velocity({0, 50, 0});
  game.frames(50, kStep);
  // One step at speed 50 is 1 unit, so the tolerance of 1.1 lets the new velocity take hold one
  // step early or late, but not more.
  EXPECT_NEAR(game.object("Body").transform().position().y, 50, 1.1f);
  EXPECT_EQ(w.physics().body_count(), 1u);
  w.destroy(game.object("Body"));
  // The destroyed object's body is counted after a frame has run, because destruction takes effect
  // in the frame and not in the call.
  game.frames(1, kStep);
  EXPECT_EQ(w.physics().body_count(), 0u);
}

TEST(LoneRigidBodies, AColliderAddedLaterTakesOverTheMotionAndMeetsTriggers) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate(), body_only("Body", {{"use_gravity", false}, {"velocity", {0, 0, 200}}})});
  World& w = game.start("s");
  game.frames(10, kStep);  // at z 40, short of the gate
  auto& c = game.object("Body").add<Collider>();
  c.shape = ColliderShape::Sphere;
  c.size = {2, 2, 2};  // applied before the next step
  game.frames(40, kStep);
  // Two bodies are the gate and this one: the collider's body must replace the one the rigid body
  // had alone. Were both kept, the count would be 3.
  EXPECT_EQ(w.physics().body_count(), 2u);
  // Ten frames at 4 units bring it to z 40 and forty more to z 200, so the velocity has to survive
  // the change of body.
  EXPECT_NEAR(game.object("Body").transform().position().z, 200, 1);
  EXPECT_EQ(game.behaviour<contact_log>("Body").seen, (std::vector<std::string>{"enter Gate", "exit Gate"}));
}

TEST(LoneRigidBodies, ABodyWhoseColliderIsRemovedFliesOn) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {flyer({0, 0, 100})});
  World& w = game.start("s");
  game.frames(10, kStep);
  // Destroys the collider component alone; the object and its rigid body stay, and the count of 1
  // below shows that a body still carries them.
  w.destroy(*game.object("Flyer").get<Collider>());
  game.frames(40, kStep);
  EXPECT_EQ(w.physics().body_count(), 1u);
  EXPECT_NEAR(game.object("Flyer").transform().position().z, 100, 1);
  EXPECT_FLOAT_EQ(game.object("Flyer").get<RigidBody>()->velocity().z, 100);
}

// ---------------------------------------------------------------- fields changed later

struct ChangeCase {
  std::string name;
  glm::vec3 flyer_velocity;
  std::function<void(World&)> change;  // made at frame 10, the flyer at rest or on its way
  std::vector<std::string> flyer_sees;
  // Does nothing unless a case sets it, so cases whose contact list says enough can leave it out.
  std::function<void(World&)> check = [](World&) {};
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FieldChange : public testing::TestWithParam<ChangeCase> {};

// Dereferences both look-ups without a test, so the path must name a live object that has the
// component.
Collider& collider_of(World& w, const std::string& path) { return *w.find_path(path)->get<Collider>(); }
RigidBody& body_of(World& w, const std::string& path) { return *w.find_path(path)->get<RigidBody>(); }

// The change falls between frames 10 and 11. A flyer at 200 units a second is then at z 40, short
// of the gate, and the 50 frames left would carry it to z 240 if nothing held it back.
TEST_P(FieldChange, IsAppliedBeforeTheNextStep) {
  const ChangeCase& c = GetParam();
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate(), flyer(c.flyer_velocity)});
  World& w = game.start("s");
  game.frames(10, kStep);
  c.change(w);
  game.frames(50, kStep);
  EXPECT_EQ(game.behaviour<contact_log>("Flyer").seen, c.flyer_sees);
  c.check(w);
}

const std::vector<std::string> kThrough{"enter Gate", "exit Gate"};
const std::vector<std::string> kNothing{};

// The numbers put each change just past its threshold. A gate 210 deep reaches from z 100 back to
// z -5, over the waiting flyer; a radius of 95 reaches past the face at 90. With drag 2 a step
// keeps 0.96 of the speed, so the flyer still gets from z 40 to about 123, beyond 112, and so sees
// the exit too.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldChange,
    testing::Values(
        ChangeCase{"GateGrownOntoAWaitingBody", {0, 0, 0}, [](World& w) { collider_of(w, "Gate").size = {50, 50, 210}; }, {"enter Gate"}},
        ChangeCase{"GateMovedByItsCentre", {0, 0, 0}, [](World& w) { collider_of(w, "Gate").center = {0, 0, -100}; }, {"enter Gate"}},
        ChangeCase{"BodyGrownOntoTheGate", {0, 0, 0}, [](World& w) { collider_of(w, "Flyer").size = {95, 95, 95}; }, {"enter Gate"}},
        ChangeCase{"GateThatStopsBeingATrigger", {0, 0, 200}, [](World& w) { collider_of(w, "Gate").trigger = false; }, kNothing,
                   [](World& w) { EXPECT_LT(w.find_path("Flyer")->transform().position().z, 100) << "it meets a wall now"; }},
        ChangeCase{"GateMovedAndGrownInOneFrame", {0, 0, 0},
                   [](World& w) {
                     // Both changes are needed: moved alone the gate fills z 50 to 70, grown alone
                     // z 35 to 165. Together they reach z -5, so an enter proves that neither was
                     // lost.
                     w.find_path("Gate")->transform().set_position({0, 0, 60});
                     collider_of(w, "Gate").size = {50, 50, 130};
                   },
                   {"enter Gate"}},
        ChangeCase{"BodyThatBecomesATrigger", {0, 0, 200}, [](World& w) { collider_of(w, "Flyer").trigger = true; }, kThrough},
        ChangeCase{"BodyMadeKinematicStops", {0, 0, 200}, [](World& w) { body_of(w, "Flyer").kinematic = true; }, kNothing,
                   [](World& w) { EXPECT_NEAR(w.find_path("Flyer")->transform().position().z, 40, 0.5f); }},
        ChangeCase{"BodyGivenGravityFalls", {0, 0, 0}, [](World& w) { body_of(w, "Flyer").use_gravity = true; }, kNothing,
                   [](World& w) { EXPECT_LT(w.find_path("Flyer")->transform().position().y, -4); }},
        ChangeCase{"BodyGivenDragSlows", {0, 0, 200}, [](World& w) { body_of(w, "Flyer").drag = 2; }, kThrough,
                   [](World& w) { EXPECT_LT(body_of(w, "Flyer").velocity().z, 200 * 0.4f); }},
        // No field written: the collider's body gains or loses its rigid body all the same.
        ChangeCase{"GateGivenARigidBodyFalls", {0, 0, 0}, [](World& w) { w.find_path("Gate")->add<RigidBody>(); }, kNothing,
                   [](World& w) { EXPECT_LT(w.find_path("Gate")->transform().position().y, -4); }},
        ChangeCase{"BodyWhoseRigidBodyGoesStops", {0, 0, 200}, [](World& w) { w.destroy(body_of(w, "Flyer")); }, kNothing,
                   [](World& w) {  // it goes at the end of the next frame, one step further on
                     EXPECT_NEAR(w.find_path("Flyer")->transform().position().z, 44, 0.5f);
                   }}),
    [](const auto& info) { return info.param.name; });

// A rigid body without a collider has a body of its own, which takes its changes too.
TEST(FieldChanges, ABodyWithoutAColliderTakesThemToo) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  const auto drifter = [](const char* name, float x) {
    return nlohmann::json{{"name", name},
                          {"position", {x, 0, 0}},
                          {"components", {{"rigidbody", {{"use_gravity", false}, {"velocity", {0, 0, 100}}}}}}};
  };
  game.scene("s", {drifter("Slowed", 0), drifter("Stopped", 50)});
  World& w = game.start("s");
  game.frames(5, kStep);
  // Changed in mid-flight. Twenty steps at 0.96 each leave about 44 of the 100 units a second,
  // under the limit of 60 checked below.
  body_of(w, "Slowed").drag = 2;
  body_of(w, "Stopped").kinematic = true;
  // Read before the next frame, so the check also catches a body that takes one more step before
  // it turns kinematic: that step would be 2 units, well over the 0.5 allowed.
  const float stopped_at = w.find_path("Stopped")->transform().position().z;
  game.frames(20, kStep);
  EXPECT_LT(body_of(w, "Slowed").velocity().z, 100 * 0.6f);
  EXPECT_NEAR(w.find_path("Stopped")->transform().position().z, stopped_at, 0.5f);
}

TEST(FieldChanges, ALayerChangeHidesAColliderFromRays) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {gate()});
  World& w = game.start("s");
  game.frames(1, kStep);
  EXPECT_TRUE(w.raycast({0, 0, 0}, {0, 0, 1}, 500, physics::kDefaultRaycastMask).hit);
  collider_of(w, "Gate").layer = 2;
  // The new layer reaches the body during a frame, as other field changes do, so one has to run
  // before the second ray. The default mask leaves layer 2 out.
  game.frames(1, kStep);
  EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 500, physics::kDefaultRaycastMask).hit);
}

}  // namespace
}  // namespace sf
