// The fighter's control surfaces and stick marker, the spinners, and the two behaviours
// that do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/content/registry.h"
#include "engine/runtime/script.h"
#include "game/samples/fighter_surfaces.h"
#include "game/samples/placeholders.h"
#include "game/samples/spinners.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using json = nlohmann::json;
using sf::quat;
using sf::vec3;

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped and 1 means equal. The measure is flat near 1: a tolerance of 1e-6 still lets through a
// difference of about 0.16 degrees.
float quat_match(quat a, quat b) { return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))); }

// ---------------------------------------------------------------- the fighter

json surface(const char* name) {
  return {{"name", name}, {"components", {{"mesh", {{"mesh", "cube"}}}}}};
}

// The field paths have to agree with the names of the six children built below, and
// FighterModel::local looks the surfaces up under the same names. The angle limits are round
// numbers so that the expected deflections can be worked out by hand.
json fighter(json overrides = json::object()) {
  json fields = {{"tex", "marker"},
                 {"rightElevator", "Fighter/RightElevator"},
                 {"leftElevator", "Fighter/LeftElevator"},
                 {"rightFlap", "Fighter/RightFlap"},
                 {"leftFlap", "Fighter/LeftFlap"},
                 {"rightRudder", "Fighter/RightRudder"},
                 {"leftRudder", "Fighter/LeftRudder"},
                 {"maxAngle", 20},
                 {"flapMaxAngle", 40},
                 {"rudderMaxAngle", 30},
                 {"rightElevatorSetAngle", 10},
                 {"leftElevatorSetAngle", -10},
                 {"turnSpeed", 2}};
  // A merge patch replaces the fields it names and adds new ones, such as MRx or useMouse, while
  // the rest keep the values above. A null in the overrides would remove its field.
  fields.merge_patch(overrides);
  return json::array({{{"name", "Fighter"},
                       {"behaviours", {{{"class", "FighterSurfacesControl"}, {"fields", fields}}}},
                       {"children",
                        {surface("RightElevator"), surface("LeftElevator"), surface("RightFlap"), surface("LeftFlap"),
                         surface("RightRudder"), surface("LeftRudder")}}}});
}

// Records where the marker is drawn.
class MarkerGui : public sf::ScriptedGui {
 public:
  // Only the latest rectangle and name are kept, while the count runs on over all frames. The name
  // is copied because a string_view does not own its text and may not outlast the call.
  void draw_texture(sf::Rect r, std::string_view texture) override {
    last = r;
    name = std::string(texture);
    ++draws;
  }
  sf::Rect last;
  std::string name;
  int draws = 0;
};

class FighterModel {
 public:
  // The scene has to be registered before it can be loaded, and the gui is attached before the
  // load so that it is in place from the first frame.
  explicit FighterModel(json overrides = json::object()) {
    game.scene("hangar", fighter(std::move(overrides)));
    game.make_world().set_gui(&gui);
    game.world->load_scene_now("hangar");
  }
  // Steps the world n times by the same dt. The default of 0.1 s is what the flap figures below
  // are worked out from.
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) game.world->step(dt);
  }
  sf::Input& input() { return game.world->input(); }
  FighterSurfacesControl& control() { return game.behaviour<FighterSurfacesControl>("Fighter"); }
  quat local(const std::string& child) { return game.object("Fighter/" + child).transform().local_rotation(); }

  sf::test::GameFixture game;
  MarkerGui gui;
};

// One axis and the stick it should drive. The member pointer lets a single test body read MRx, MRy
// or MRz through m.control().*c.stick.
struct StickCase {
  const char* axis;
  bool mouse;
  float FighterSurfacesControl::*stick;
  float sign;  // the stick's direction for a positive axis
};
std::ostream& operator<<(std::ostream& os, const StickCase& c) { return os << c.axis; }

class FighterSticks : public ::testing::TestWithParam<StickCase> {};

// With the axis held at 1 a stick gains 0.05 a frame, so 10 frames give 0.5 and 20 reach the limit
// of 1. The frame length changes from 0.5 s to 0.01 s half way, which would upset the second
// figure if the gain were scaled by time.
TEST_P(FighterSticks, IntegratePerFrameAndStopAtTheirLimit) {
  const StickCase& c = GetParam();
  FighterModel m(json{{"useMouse", c.mouse}});
  m.input().set_axis(c.axis, 1);
  m.frames(10, 0.5f);  // the frame time plays no part
  EXPECT_NEAR(m.control().*c.stick, 0.5f * c.sign, 1e-5);
  m.frames(10, 0.01f);
  EXPECT_FLOAT_EQ(m.control().*c.stick, c.sign);
  // Five more frames would carry an unlimited stick to 1.25.
  m.frames(5);
  EXPECT_FLOAT_EQ(m.control().*c.stick, c.sign);
  // Letting go of the axis does not centre the stick: it stays where it was pushed.
  m.input().set_axis(c.axis, 0);
  m.frames(5);
  EXPECT_FLOAT_EQ(m.control().*c.stick, c.sign);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, FighterSticks,
    ::testing::Values(StickCase{"Vertical", false, &FighterSurfacesControl::MRx, 1},
                      StickCase{"Horizontal", false, &FighterSurfacesControl::MRz, -1},
                      StickCase{"Mouse Y", true, &FighterSurfacesControl::MRx, 1},
                      StickCase{"Mouse X", true, &FighterSurfacesControl::MRz, -1},
                      StickCase{"Yaw", false, &FighterSurfacesControl::MRy, 1}),
    [](const auto& info) {
      std::string n = info.param.axis;
      // Test names may not contain spaces, so "Mouse Y" becomes "MouseY".
      n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
      return n;
    });

TEST(FighterSticks, KeyboardAxesAreIgnoredWhenTheMouseFlies) {
  FighterModel m(json{{"useMouse", true}});
  m.input().set_axis("Vertical", 1);
  m.input().set_axis("Horizontal", 1);
  m.frames(5);
  EXPECT_FLOAT_EQ(m.control().MRx, 0);
  EXPECT_FLOAT_EQ(m.control().MRz, 0);
}

// The sticks are preset through the fields and the axes stay at rest, so one frame shows the mix
// alone. With maxAngle 20 the right elevator takes (0.5 + 0.25) * 20 = 15 degrees and the left one
// (0.5 - 0.25) * 20 = 5. The 10 and -10 about y are the two set angles from the fields.
TEST(FighterSurfaces, ElevatorsMixPitchAndRoll) {
  FighterModel m(json{{"MRx", 0.5}, {"MRz", 0.25}});
  m.frames(1);
  EXPECT_NEAR(quat_match(m.local("RightElevator"), sf::euler(15, 10, 0)), 1.0f, 1e-6);
  EXPECT_NEAR(quat_match(m.local("LeftElevator"), sf::euler(5, -10, 0)), 1.0f, 1e-6);
}

// Half the yaw stick times rudderMaxAngle 30 deflects both rudders by the same 15 degrees. Their
// mounting is mirrored: headings of 16 and -16, and banks 17 degrees either side of upright, 107
// and 73.
TEST(FighterSurfaces, RuddersTakeTheYawStick) {
  FighterModel m(json{{"MRy", 0.5}});
  m.frames(1);
  auto check = [&](const char* child, float heading, float bank) {
    // Heading about y, then bank about z, then the deflection about x.
    const quat q = sf::angle_axis(heading, sf::kWorldUp) * sf::angle_axis(bank, sf::kWorldForward) *
                   sf::angle_axis(15, sf::kWorldRight);
    EXPECT_NEAR(quat_match(m.local(child), q), 1.0f, 1e-6) << child;
  };
  check("RightRudder", 16, 107);
  check("LeftRudder", -16, 73);
}

TEST(FighterFlaps, KeyFTogglesAndTheFlapsEaseOutAndBack) {
  FighterModel m;  // turnSpeed 2: a frame of 0.1 s closes a fifth of the gap
  m.frames(1);
  EXPECT_FALSE(m.control().turnFlap);
  m.input().tap_key("F");
  m.frames(1);
  EXPECT_TRUE(m.control().turnFlap);
  // The f flag runs opposite to turnFlap: it is false once the flaps are told to go out and true
  // again after the second tap.
  EXPECT_FALSE(m.control().f);
  EXPECT_NEAR(m.control().angleX, 0.2f, 1e-6);
  m.frames(1);
  // The gap left is 0.8, and a fifth of it is 0.16, so 0.2 becomes 0.36.
  EXPECT_NEAR(m.control().angleX, 0.36f, 1e-6);
  // Easing only approaches its target, hence the many frames: the gap shrinks by 0.8 each time and
  // is about a millionth after 62 of them.
  m.frames(60);
  EXPECT_NEAR(m.control().angleX, 1.0f, 1e-4);
  // At angleX 1 the flap is deflected by the whole flapMaxAngle of 40, on top of its fixed heading
  // of 6 and bank of 5.
  const quat out = sf::angle_axis(6, sf::kWorldUp) * sf::angle_axis(5, sf::kWorldForward) * sf::angle_axis(40, sf::kWorldRight);
  EXPECT_NEAR(quat_match(m.local("RightFlap"), out), 1.0f, 1e-5);

  m.input().tap_key("F");
  m.frames(1);
  EXPECT_FALSE(m.control().turnFlap);
  EXPECT_TRUE(m.control().f);
  // On the way back the gap is measured to 0, so the first frame takes a fifth off 1 and leaves
  // 0.8.
  EXPECT_NEAR(m.control().angleX, 0.8f, 1e-4);
  m.frames(80);
  EXPECT_NEAR(m.control().angleX, 0.0f, 1e-4);
}

// The key is still read while the time scale is 0, so the toggle flips, but the easing is scaled
// by frame time and angleX does not move.
TEST(FighterFlaps, StandStillWhileTimeStands) {
  FighterModel m;
  m.frames(1);
  m.game.world->set_time_scale(0);
  m.input().tap_key("F");
  m.frames(10);
  EXPECT_TRUE(m.control().turnFlap);
  EXPECT_FLOAT_EQ(m.control().angleX, 0);
}

struct AngleCase {
  float heading, attitude, bank;
};
std::ostream& operator<<(std::ostream& os, const AngleCase& c) {
  return os << c.heading << "/" << c.attitude << "/" << c.bank;
}

class TransAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(TransAngle, HeadingThenBankThenAttitude) {
  const AngleCase& c = GetParam();
  FighterModel m;
  m.frames(1);
  FighterSurfacesControl& fc = m.control();
  // Called directly and read back with no frame in between, so the control's own update cannot
  // overwrite the flap first.
  fc.TransAng(fc.rightFlap, c.heading, c.attitude, c.bank);
  const quat expected = sf::angle_axis(c.heading, sf::kWorldUp) * sf::angle_axis(c.bank, sf::kWorldForward) *
                        sf::angle_axis(c.attitude, sf::kWorldRight);
  const quat got = m.local("RightFlap");
  EXPECT_NEAR(quat_match(got, expected), 1.0f, 1e-6);
  // The control keeps the quaternion it built in w, x, y and z. These are compared component by
  // component, sign included, since the child must have received that very quaternion and not
  // merely an equal rotation.
  EXPECT_FLOAT_EQ(got.w, fc.w);
  EXPECT_FLOAT_EQ(got.x, fc.x);
  EXPECT_FLOAT_EQ(got.y, fc.y);
  EXPECT_FLOAT_EQ(got.z, fc.z);
  EXPECT_NEAR(fc.w * fc.w + fc.x * fc.x + fc.y * fc.y + fc.z * fc.z, 1.0f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Angles, TransAngle,
                         ::testing::Values(AngleCase{16, 12, 107}, AngleCase{-6, 40, -5}, AngleCase{90, 0, 0},
                                           AngleCase{0, -30, 0}, AngleCase{0, 0, 73}));

// Exact comparison is possible here because the cosine of 0 is exactly 1 and its sine exactly 0,
// so no rounding enters the products.
TEST(TransAngle, AllZeroIsTheIdentity) {
  FighterModel m;
  m.frames(1);
  FighterSurfacesControl& fc = m.control();
  fc.TransAng(fc.leftRudder, 0, 0, 0);
  EXPECT_EQ(fc.w, 1.0f);
  EXPECT_EQ(fc.x, 0.0f);
  EXPECT_EQ(fc.y, 0.0f);
  EXPECT_EQ(fc.z, 0.0f);
  EXPECT_EQ(fc.c1, 1.0f);
  EXPECT_EQ(fc.s3, 0.0f);
  EXPECT_EQ(m.local("LeftRudder"), sf::kIdentity);
}

// The sticks cross over: x follows mrz and y follows mrx, both reversed. The 16-pixel marker is
// centred, so x = 640 * (1 - mrz) - 8 and y = 360 * (1 - mrx) - 8. For 0.5 and -0.5 that gives 960
// - 8 = 952 and 180 - 8 = 172; this is the case that would expose swapped axes.
struct MarkerCase {
  float mrx, mrz;
  float x, y;  // on a 1280 x 720 screen
};
std::ostream& operator<<(std::ostream& os, const MarkerCase& c) { return os << c.mrx << "," << c.mrz; }

class FighterMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FighterMarker, FollowsTheSticks) {
  const MarkerCase& c = GetParam();
  FighterModel m(json{{"MRx", c.mrx}, {"MRz", c.mrz}});
  m.frames(1);
  // Asserted rather than expected, because the recorded rectangle means nothing if no draw took
  // place.
  ASSERT_EQ(m.gui.draws, 1);
  EXPECT_EQ(m.gui.name, "marker");
  EXPECT_FLOAT_EQ(m.gui.last.x, c.x);
  EXPECT_FLOAT_EQ(m.gui.last.y, c.y);
  EXPECT_FLOAT_EQ(m.gui.last.w, 16);
  EXPECT_FLOAT_EQ(m.gui.last.h, 16);
}

INSTANTIATE_TEST_SUITE_P(Sticks, FighterMarker,
                         ::testing::Values(MarkerCase{0, 0, 632, 352}, MarkerCase{1, 1, -8, -8},
                                           MarkerCase{-1, -1, 1272, 712}, MarkerCase{0.5f, -0.5f, 952, 172}));

// ---------------------------------------------------------------- spinners

json spinner(const std::string& name, json fields, json children = json::array()) {
  return {{"name", name},
          {"behaviours", {{{"class", "SpinFree"}, {"fields", std::move(fields)}}}},
          {"children", std::move(children)}};
}

struct SpinCase {
  const char* name;
  bool clockwise;
  vec3 axis;
};
std::ostream& operator<<(std::ostream& os, const SpinCase& c) { return os << c.name; }

class SpinFreeRate : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinFreeRate, TenDegreesASecondAboutItsLocalAxis) {
  sf::test::GameFixture game;
  json top = spinner("Top", {{"spin", true}});
  // Tipping the top by 90 degrees parts its local y axis from the world's, so a spin about the
  // wrong one would show.
  top["rotation"] = {90, 0, 0};
  game.scene("s", json::array({top}));
  game.start("s");
  game.behaviour<SpinFree>("Top").clockwise = GetParam().clockwise;
  game.frames(10, 0.1);
  // The spin multiplies on the right, which makes it a turn about the local axis. No speed is set,
  // so the 10 degrees are one second at the default rate.
  const quat expected = sf::euler(90, 0, 0) * sf::angle_axis(10, GetParam().axis);
  EXPECT_NEAR(quat_match(game.object("Top").transform().rotation(), expected), 1.0f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Directions, SpinFreeRate,
                         ::testing::Values(SpinCase{"Clockwise", true, {0, 1, 0}},
                                           SpinCase{"Anticlockwise", false, {0, -1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The speed of 100 would turn it by 100 degrees in this second if the spin flag were ignored.
TEST(SpinFree, NotSpinningLeavesItAlone) {
  sf::test::GameFixture game;
  game.scene("s", json::array({spinner("Top", {{"spin", false}, {"speed", 100}})}));
  game.start("s");
  game.frames(10, 0.1);
  EXPECT_EQ(game.object("Top").transform().rotation(), sf::kIdentity);
}

TEST(SpinFree, CanTurnItsParentInstead) {
  sf::test::GameFixture game;
  game.scene("s", json::array({{{"name", "Stand"},
                                {"children", json::array({spinner("Top", {{"spin", true}, {"spinParent", true}, {"speed", 30}})})}}}));
  game.start("s");
  game.frames(10, 0.1);
  EXPECT_NEAR(quat_match(game.object("Stand").transform().rotation(), sf::angle_axis(30, sf::kWorldUp)), 1.0f, 1e-6);
  // The top's own local rotation must stay untouched, otherwise it would turn twice as fast as its
  // stand.
  EXPECT_EQ(game.object("Stand/Top").transform().local_rotation(), sf::kIdentity);
}

// Without a parent the spin is dropped rather than falling back on the object itself, and no
// failure is reported.
TEST(SpinFree, ParentSpinWithoutAParentTurnsNothing) {
  sf::test::GameFixture game;
  game.scene("s", json::array({spinner("Top", {{"spin", true}, {"spinParent", true}})}));
  game.start("s");
  game.frames(10, 0.1);
  EXPECT_EQ(game.object("Top").transform().rotation(), sf::kIdentity);
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(SpinFree, ReversedDirectionClimbsBackToFull) {
  sf::test::GameFixture game;
  game.scene("s", json::array({spinner("Top", {{"spin", true}})}));
  game.start("s");
  SpinFree& s = game.behaviour<SpinFree>("Top");
  s.direction = -1;  // directionChangeSpeed 2: the climb to 1 takes 2 s
  // Frames of 0.125 s are exact in binary, so the factor lands on 0 after 8 frames without
  // rounding error.
  game.frames(8, 0.125);
  EXPECT_FLOAT_EQ(s.direction, 0);
  game.frames(8, 0.125);
  EXPECT_FLOAT_EQ(s.direction, 1);
  game.frames(8, 0.125);
  EXPECT_FLOAT_EQ(s.direction, 1);
  // The turn follows the factor: back at first, then forward, 1.25 degrees net over the
  // climb and 10 more in the last second.
  const float yaw = sf::euler_angles(game.object("Top").transform().rotation()).y;
  // The factor moves before the turn is made, so the 16 climbing frames use -0.875 up to 1, which
  // add up to 1. Times 10 degrees a second and 0.125 s that is 1.25.
  EXPECT_NEAR(yaw, 11.25f, 1e-3);
}

class RandomRotatorTumble : public ::testing::TestWithParam<float> {};

// Gravity and angular drag are switched off so that the spin read after one step is still the one
// the rotator gave. Its length may be anything up to tumble, and a tumble of 0 must give exactly
// none.
TEST_P(RandomRotatorTumble, SpinIsInsideTheTumbleSphere) {
  const float tumble = GetParam();
  sf::test::GameFixture game;
  game.scene("s", json::array({{{"name", "Rock"},
                                {"components",
                                 {{"rigidbody", {{"use_gravity", false}, {"angular_drag", 0}}},
                                  {"collider", {{"shape", "sphere"}, {"radius", 1}}}}},
                                {"behaviours", {{{"class", "RandomRotator"}, {"fields", {{"tumble", tumble}}}}}}}}));
  game.start("s");
  game.frames(1, 0.02);
  const float spin = glm::length(game.object("Rock").get<sf::RigidBody>()->angular_velocity());
  EXPECT_LE(spin, tumble + 1e-4f);
  if (tumble == 0) EXPECT_EQ(spin, 0);
  else EXPECT_GT(spin, 0);
}

INSTANTIATE_TEST_SUITE_P(Tumbles, RandomRotatorTumble, ::testing::Values(0.0f, 3.0f));

// ---------------------------------------------------------------- placeholders

TEST(Placeholders, LoadByNameAndDoNothing) {
  sf::test::GameFixture game;
  game.scene("s", json::array({{{"name", "A"},
                                {"position", {1, 2, 3}},
                                {"behaviours", {{{"class", "NewBehaviourScript"}}, {{"class", "dene"}}}}}}));
  game.start("s");
  game.frames(5);
  EXPECT_TRUE(game.object("A").get<NewBehaviourScript>());
  EXPECT_TRUE(game.object("A").get<dene>());
  EXPECT_EQ(game.object("A").transform().position(), vec3(1, 2, 3));
  EXPECT_TRUE(game.of("failure").empty());
  // Neither class offers any field that a scene could set.
  for (const char* cls : {"NewBehaviourScript", "dene"}) EXPECT_TRUE(sf::BehaviourClasses::instance().find(cls)->fields.empty());
}

}  // namespace
}  // namespace game
