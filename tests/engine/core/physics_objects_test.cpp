// Rigid bodies and colliders as scene objects see them: trigger events delivered to the
// behaviours of both objects, destruction inside an event, deactivation, and the dump.
#include <gtest/gtest.h>

#include <functional>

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

// However an object's activity changes (itself, an object above it, a move under another
// parent, off and on within one frame), its body leaves the simulation while it is inactive
// and comes back when it is active: a flyer sitting in the gate meets it only then, and a
// drifting body without a collider stands still only then.
struct ActivityCase {
  const char* name;
  std::function<void(World&)> off, on;
  bool leaves = true;  // off and on a frame apart; false: both in one frame
};

class BodyActivity : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(BodyActivity, FollowsItsObject) {
  const ActivityCase& c = GetParam();
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  nlohmann::json holder = {{"name", "Holder"}, {"children", {gate()}}};
  nlohmann::json drifter = {{"name", "Drifter"},
                            {"position", {500, 0, 0}},
                            {"components", {{"rigidbody", {{"use_gravity", false}, {"velocity", {10, 0, 0}}}}}}};
  nlohmann::json elsewhere = {{"name", "Elsewhere"}, {"active", false}};
  game.scene("s", {holder, flyer(0), drifter, elsewhere});
  World& w = game.start("s");
  game.object("Flyer").transform().set_position({0, 0, 100});
  game.frames(3, 0.02);
  auto& seen = game.behaviour<touch_log>("Flyer").seen;
  ASSERT_EQ(seen, (std::vector<std::string>{"enter Gate"}));
  SceneObject& drifting = game.object("Drifter");  // found once: a move renames its path
  const auto drifter_x = [&] { return drifting.transform().position().x; };
  c.off(w);
  if (c.leaves) {
    game.frames(1, 0.02);
    const float x = drifter_x();
    game.frames(3, 0.02);
    EXPECT_EQ(drifter_x(), x) << "an inactive body stands still";
  }
  c.on(w);
  game.frames(3, 0.02);
  const float x = drifter_x();
  game.frames(3, 0.02);
  EXPECT_GT(drifter_x(), x) << "back in the simulation, it drifts on";
  EXPECT_EQ(seen, c.leaves ? (std::vector<std::string>{"enter Gate", "enter Gate"}) : (std::vector<std::string>{"enter Gate"}));
}

SceneObject& named(World& w, const char* path) { return *w.find_path(path).get(); }

INSTANTIATE_TEST_SUITE_P(
    PhysicsObjects, BodyActivity,
    ::testing::Values(
        ActivityCase{"ItsObject",
                     [](World& w) { named(w, "Holder/Gate").set_active(false), named(w, "Drifter").set_active(false); },
                     [](World& w) { named(w, "Holder/Gate").set_active(true), named(w, "Drifter").set_active(true); }},
        ActivityCase{"AnObjectAboveIt",
                     [](World& w) {
                       named(w, "Holder").set_active(false);
                       named(w, "Drifter").transform().set_parent(&named(w, "Holder").transform());
                     },
                     [](World& w) { named(w, "Holder").set_active(true); }},
        ActivityCase{"AMoveUnderAnInactiveParent",
                     [](World& w) {
                       named(w, "Holder/Gate").transform().set_parent(&named(w, "Elsewhere").transform());
                       named(w, "Drifter").transform().set_parent(&named(w, "Elsewhere").transform());
                     },
                     [](World& w) {
                       named(w, "Elsewhere/Gate").transform().set_parent(nullptr);
                       named(w, "Elsewhere/Drifter").transform().set_parent(nullptr);
                     }},
        ActivityCase{"OffAndOnInOneFrame",
                     [](World& w) { named(w, "Holder").set_active(false), named(w, "Drifter").set_active(false); },
                     [](World& w) { named(w, "Holder").set_active(true), named(w, "Drifter").set_active(true); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The poses a step moved come back to their objects whatever hangs where: a moving root,
// a moving body under an object that stands still (its world pose comes back, not as its
// local one), and a collider carried under a moving body that has none, whose own body
// follows (a ray along the path finds it within one step of where its object is).
struct CarriedCase {
  const char* name;
  nlohmann::json mover;  // with the object above or under it
  const char* followed;  // the object checked, with a sphere collider of radius 2
  float start_z;         // its world z at the start
};

class MovedPosesComeBack : public ::testing::TestWithParam<CarriedCase> {};

TEST_P(MovedPosesComeBack, ToTheObjectsTheyMove) {
  const CarriedCase& c = GetParam();
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  game.scene("s", {c.mover});
  World& w = game.start("s");
  game.frames(30, 0.02);  // 600 u/s for 0.6 s
  const float z = game.object(c.followed).transform().position().z;
  EXPECT_NEAR(z, c.start_z + 600 * 0.6f, 1e-2f);
  const RayHit hit = w.raycast({0, 0, 1000}, {0, 0, -1}, 2000, physics::kDefaultRaycastMask);
  ASSERT_TRUE(hit.hit && hit.collider);
  EXPECT_EQ(&hit.collider->object(), &game.object(c.followed));
  EXPECT_NEAR(hit.point.z - 2, z, 600 * 0.02f + 1e-2f);
}

nlohmann::json carried(nlohmann::json object, nlohmann::json parent) {
  parent["children"] = {std::move(object)};
  return parent;
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsObjects, MovedPosesComeBack,
    ::testing::Values(
        CarriedCase{"ARoot", flyer(), "Flyer", 0},
        CarriedCase{"UnderAStillObject", carried(flyer(), {{"name", "Stand"}, {"position", {0, 0, -40}}}), "Stand/Flyer", -40},
        CarriedCase{"CarryingACollider",
                    carried({{"name", "Probe"},
                             {"position", {0, 0, 5}},
                             {"components", {{"collider", {{"shape", "sphere"}, {"radius", 2}, {"trigger", true}}}}}},
                            {{"name", "Carrier"},
                             {"components", {{"rigidbody", {{"use_gravity", false}, {"velocity", {0, 0, 600}}}}}}}),
                    "Carrier/Probe", 5}),
    [](const auto& info) { return std::string(info.param.name); });

// A body takes its object's new pose before the next step however the move came: the
// object's own, one of an object above it, a new parent, a move of many bodies at once, or
// beside a moved object destroyed before the step. A flyer at rest meets the gate only once
// the gate's body is where its object went.
struct MoveCase {
  const char* name;
  std::function<void(World&)> move;  // brings the gate onto the flyer at the origin
};

class BodiesFollowMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(BodiesFollowMoves, BeforeTheNextStep) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  nlohmann::json holder = {{"name", "Holder"}, {"children", {gate()}}};
  nlohmann::json posts = nlohmann::json::array();
  for (int i = 0; i < 12; ++i)
    posts.push_back({{"name", "Post" + std::to_string(i)},
                     {"position", {300 + 10 * i, 0, 0}},
                     {"components", {{"collider", {{"shape", "sphere"}, {"radius", 1}}}}}});
  game.scene("s", {holder, flyer(0), {{"name", "Mover"}, {"position", {0, 0, -100}}}, {{"name", "Posts"}, {"children", posts}}});
  World& w = game.start("s");
  game.frames(3, 0.02);
  auto& seen = game.behaviour<touch_log>("Flyer").seen;
  ASSERT_TRUE(seen.empty());
  GetParam().move(w);
  game.frames(2, 0.02);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter Gate"}));
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsObjects, BodiesFollowMoves,
    ::testing::Values(
        MoveCase{"ItsOwn", [](World& w) { named(w, "Holder/Gate").transform().set_position({0, 0, 0}); }},
        MoveCase{"AnObjectAboveIt", [](World& w) { named(w, "Holder").transform().set_position({0, 0, -100}); }},
        MoveCase{"ANewParent",
                 [](World& w) { named(w, "Holder/Gate").transform().set_parent(&named(w, "Mover").transform(), false); }},
        MoveCase{"ManyBodiesAtOnce",
                 [](World& w) {
                   named(w, "Posts").transform().set_position({0, 50, 0});
                   named(w, "Holder/Gate").transform().set_position({0, 0, 0});
                 }},
        MoveCase{"BesideAMovedObjectDestroyed",
                 [](World& w) {
                   named(w, "Posts/Post3").transform().set_position({0, 0, -500});
                   w.destroy(named(w, "Posts/Post3"));
                   named(w, "Holder/Gate").transform().set_position({0, 0, 0});
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Several behaviours on one trigger take its events in the order they were attached,
// however the list changes inside an event: one destroyed (no more events once it is
// gone), one added (its events once it has started), or the whole scene replaced at once
// (the rest of that step's events go nowhere).
std::vector<std::string> relayed;

class relay : public Behaviour {
  SF_BEHAVIOUR(relay)
 public:
  std::string label;
  static inline std::function<void(relay&)> on_first_enter;
  void on_trigger_enter(Collider& other) override {
    relayed.push_back(label + " enter " + other.object().name());
    if (auto act = std::exchange(on_first_enter, nullptr)) act(*this);
  }
  void on_trigger_exit(Collider& other) override { relayed.push_back(label + " exit " + other.object().name()); }
};
const Registration<relay> relay_reg([](auto& c) { c.field("label", &relay::label); });

struct ListenerCase {
  const char* name;
  std::function<void(relay&)> on_first_enter;
  std::vector<std::string> expected;
};

class TriggerListeners : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(TriggerListeners, TakeTheEventsInTheirOrder) {
  test::GameFixture game(WorldConfig{0.02f, 8, 1});
  nlohmann::json g = gate();
  g["behaviours"] = {{{"class", "relay"}, {"fields", {{"label", "A"}}}}, {{"class", "relay"}, {"fields", {{"label", "B"}}}}};
  nlohmann::json twin = flyer();
  twin["name"] = "Twin";
  twin["position"] = {0, 10, 0};
  game.scene("s", {g, flyer(), twin}).scene("empty", nlohmann::json::array());
  game.start("s");
  relayed.clear();
  relay::on_first_enter = GetParam().on_first_enter;
  game.frames(30, 0.02);
  relay::on_first_enter = nullptr;
  EXPECT_EQ(relayed, GetParam().expected);
  EXPECT_TRUE(game.of("failure").empty());
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsObjects, TriggerListeners,
    ::testing::Values(
        ListenerCase{"Unchanged", nullptr,
                     {"A enter Flyer", "B enter Flyer", "A enter Twin", "B enter Twin", "A exit Flyer", "B exit Flyer",
                      "A exit Twin", "B exit Twin"}},
        ListenerCase{"OneDestroyed", [](relay& r) { r.world().destroy(static_cast<Component&>(r)); },
                     {"A enter Flyer", "B enter Flyer", "A enter Twin", "B enter Twin", "B exit Flyer", "B exit Twin"}},
        ListenerCase{"OneAdded", [](relay& r) { r.object().add<relay>().label = "C"; },
                     {"A enter Flyer", "B enter Flyer", "A enter Twin", "B enter Twin", "A exit Flyer", "B exit Flyer",
                      "C exit Flyer", "A exit Twin", "B exit Twin", "C exit Twin"}},
        ListenerCase{"SceneReplacedAtOnce", [](relay& r) { r.world().load_scene_now("empty"); }, {"A enter Flyer"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
