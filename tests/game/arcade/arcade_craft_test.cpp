// The arcade craft: its clock and clock text, its fuel rules, the fire button, its flight
// on the input axes, what destroys it, and how its clock stops the supply rockets.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "game/arcade/arcade_level.h"

namespace game {
namespace {

using namespace game::test;
using sf::vec3;

// Returns 1 when both quaternions describe the same rotation. The absolute value is needed because
// q and -q are the same turn, and normalising keeps small length errors out of the result.
// Rotations 90 degrees apart give about 0.707.
float quat_match(sf::quat a, sf::quat b) { return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))); }

// ---------------------------------------------------------------- clock text

struct NumberCase {
  float value;
  const char* text;
};
// Lets gtest print the expected text when a case fails, instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << c.text; }

class ClockNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ClockNumber, SevenSignificantDigitsWithoutTrailingZeros) {
  EXPECT_EQ(clock_number(GetParam().value), GetParam().text);
}

// Seven digits are few enough to hide float rounding, so 89.98f shows as 89.98, and enough to cut
// 1/3 to 0.3333333. Very small and very large values switch to exponent form.
INSTANTIATE_TEST_SUITE_P(Values, ClockNumber,
                         ::testing::Values(NumberCase{90, "90"}, NumberCase{89.5f, "89.5"}, NumberCase{0.25f, "0.25"},
                                           NumberCase{89.98f, "89.98"}, NumberCase{1.0f / 3.0f, "0.3333333"},
                                           NumberCase{-0.5f, "-0.5"}, NumberCase{0, "0"},
                                           NumberCase{0.00001f, "1e-05"}, NumberCase{123456789.0f, "1.234568e+08"}));

TEST(ArcadeClock, StartShowsTheWholeClock) {
  ArcadeLevel level;
  // A frame of zero length runs the start hooks without taking any time off the clock, so the full
  // 90 can be read.
  level.frames(1, 0);
  EXPECT_EQ(level.clock_text(), "TIME: 90");
  level.frames(1, 0.5f);
  EXPECT_EQ(level.clock_text(), "TIME: 89.5");
  EXPECT_EQ(level.failures(), 0u);
}

// The clock text is not rewritten once the time is gone, so the player never sees a negative
// number. The sideways axis is held throughout and fire is pressed for the very frame that ends
// the clock. The missing shot and the zero velocity are therefore due to the clock, not to a lack
// of input.
TEST(ArcadeClock, TheFrameThatRunsItOutKeepsTheLastTextAndStopsEverything) {
  ArcadeLevel level({.craft = {{"timeLeft", 0.05}}});
  level.world().input().set_axis("Horizontal", 1);
  level.frames(1);  // 0.02 left
  const std::string last = level.clock_text();
  EXPECT_EQ(last, "TIME: " + clock_number(level.craft().timeLeft));
  level.world().input().set_button("Fire1", true);
  level.frames(1);  // -0.01: out
  EXPECT_LE(level.craft().timeLeft, 0);
  EXPECT_EQ(level.clock_text(), last);
  EXPECT_FLOAT_EQ(level.craft().ucakhizi, 0);
  EXPECT_TRUE(level.supplies().gameovercontrol);
  level.frames(20);
  EXPECT_EQ(level.clock_text(), last);
  EXPECT_TRUE(level.created("shot").empty());
  // With no speed left the craft holds its place on the lane.
  const vec3 v = level.game.object("Craft").get<sf::RigidBody>()->velocity();
  EXPECT_NEAR(glm::length(v), 0, 1e-4);
  EXPECT_NEAR(level.game.object("Craft").transform().position().y, kHeight, 1e-3);
}

// ---------------------------------------------------------------- fuel

struct FuelCase {
  const char* name;
  // Scales game time; 0 makes the clock stand while frames go on.
  float time_scale;
  int score;
  float clock;
  int frames;
  float fuel_before;
  float fuel_after;
};
std::ostream& operator<<(std::ostream& os, const FuelCase& c) { return os << c.name; }

class ArcadeFuel : public ::testing::TestWithParam<FuelCase> {};

// Separates what counts frames from what counts time. Fuel drains 0.05 per frame whatever the time
// scale, while the clock loses time only when the scale lets it run.
TEST_P(ArcadeFuel, DrainsAndPaysPerFrame) {
  const FuelCase& c = GetParam();
  ArcadeLevel level({.craft = {{"timeLeft", c.clock}}});
  // Start hooks run in this frame, before the score and fuel under test are written over whatever
  // they set.
  level.frames(1);
  level.world().set_time_scale(c.time_scale);
  level.field().score = c.score;
  level.fuel_gauge().fuel = c.fuel_before;
  const float clock_before = level.craft().timeLeft;
  level.frames(c.frames);
  EXPECT_NEAR(level.fuel_gauge().fuel, c.fuel_after, 1e-3);
  // The scales used are 0 and 1, so the clock either stands or loses the full frame length; the
  // scale itself need not be multiplied in.
  const float clock_after = clock_before - (c.time_scale == 0 ? 0.0f : kFrame * static_cast<float>(c.frames));
  EXPECT_NEAR(level.craft().timeLeft, clock_after, 1e-4);
  EXPECT_EQ(level.failures(), 0u);
}

// A score that is a multiple of 100 pays 25 on each frame it stands, because nothing marks it as
// paid: from 10, two frames give 10 + 2 × (25 - 0.05) = 59.9. A score of 0 pays nothing, although
// it divides evenly too. With the clock at 120, above ninety, the gauge does not drain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcadeFuel,
    ::testing::Values(FuelCase{"DrainPerFrame", 1, 0, 90, 10, 50, 49.5f},
                      FuelCase{"DrainWhileTimeStands", 0, 0, 90, 10, 50, 49.5f},
                      FuelCase{"NoDrainAboveNinety", 1, 0, 120, 10, 50, 50},
                      FuelCase{"HundredPaysEveryFrame", 1, 100, 90, 2, 10, 59.9f},
                      FuelCase{"HundredPaysWhileTimeStands", 0, 100, 90, 2, 10, 59.9f},
                      FuelCase{"TwoHundredPays", 1, 200, 90, 1, 10, 34.95f},
                      FuelCase{"NotAMultipleOfAHundred", 1, 150, 90, 1, 10, 9.95f},
                      FuelCase{"NinetyNineIsNotEnough", 1, 99, 90, 1, 10, 9.95f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArcadeFuel, BonusRunsIntoTheGaugeClamp) {
  ArcadeLevel level;
  level.frames(1);
  level.field().score = 100;
  // Five payments less the drain come to 124.75, more than the gauge can hold from any starting
  // level.
  level.frames(5);
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 100);
}

// ---------------------------------------------------------------- firing

TEST(ArcadeFire, FiftyShotsEmptyAFullGaugeHalfASecondApart) {
  // A shot costs 2 of the 100 in a full gauge, hence 50 shots. The wait must pass 0.5 s, and with
  // frames of 0.03 s that first happens after 17 frames, at 0.51 s, so all the shots fit into
  // about 25.5 s of the 36.
  ArcadeLevel level;
  level.world().input().set_button("Fire1", true);
  level.frames(1200);  // 36 s: room for more than 50 shots
  const auto shots = level.created("shot");
  ASSERT_EQ(shots.size(), 50u);
  for (std::size_t i = 1; i < shots.size(); ++i) {
    const double gap = shots[i]["time"].get<double>() - shots[i - 1]["time"].get<double>();
    EXPECT_GT(gap, 0.5);
    // A shot may come up to one frame late, as the wait is tested once per frame; the extra 1e-3
    // absorbs rounding in the recorded times.
    EXPECT_LT(gap, 0.5 + kFrame + 1e-3);
  }
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, 0);
  EXPECT_EQ(level.game.object("Craft").get<sf::AudioSource>()->plays, 50);
}

TEST(ArcadeFire, ShotAppearsAtTheMuzzleUnturned) {
  // Placed away from the origin so that a shot created at a default position would not pass for
  // one at the muzzle.
  ArcadeLevel level({.craft_position = {100, kHeight, 200}});
  level.frames(2);
  const vec3 muzzle = level.game.object("Craft/Muzzle").transform().position();
  level.world().input().set_button("Fire1", true);
  level.frames(1);
  const auto shots = level.created("shot");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0]["position"], vec(muzzle));
  // A w of 1 or -1 means no rotation at all. Had the shot taken the craft's 90-degree heading, w
  // would be about 0.707.
  EXPECT_FLOAT_EQ(std::abs(level.game.object("Shot").transform().rotation().w), 1.0f);
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, 98);
}

// Tests the two conditions apart: first ammunition without the button, then the button without
// ammunition. Forty frames are 1.2 s, more than twice the wait between shots.
TEST(ArcadeFire, NothingWithoutAmmunitionOrButton) {
  ArcadeLevel level;
  level.frames(40);  // not held
  EXPECT_TRUE(level.created("shot").empty());
  level.ammo_gauge().bullet = 0;
  level.world().input().set_button("Fire1", true);
  level.frames(40);
  EXPECT_TRUE(level.created("shot").empty());
  EXPECT_EQ(level.game.object("Craft").get<sf::AudioSource>()->plays, 0);
}

// ---------------------------------------------------------------- flight

TEST(ArcadeFlight, SidewaysInputSetsVelocityAndBank) {
  ArcadeLevel level;  // ucakhizi 50, egim 0.2
  level.world().input().set_axis("Horizontal", 1);
  level.frames(1, 0.02f);  // one physics tick
  auto body = level.game.object("Craft").get<sf::RigidBody>();
  const vec3 v = body->velocity();
  EXPECT_NEAR(v.x, 50, 1e-3);
  EXPECT_NEAR(v.y, 0, 1e-3);
  EXPECT_NEAR(v.z, 0, 1e-3);
  // The bank is the sideways speed times egim, 50 × 0.2 = 10 degrees, with the sign turned; the
  // heading of 90 degrees is kept.
  EXPECT_NEAR(quat_match(body->rotation(), sf::euler(-10, 90, 0)), 1.0f, 1e-5);
  EXPECT_EQ(level.craft().hareketyonu, vec3(1, 0, 0));
}

TEST(ArcadeFlight, ForwardInputIgnoresTheCraftsHeading) {
  // The craft faces +x, yet "Vertical" moves it along world z.
  ArcadeLevel level;
  level.world().input().set_axis("Vertical", -1);
  level.frames(3, 0.02f);
  auto body = level.game.object("Craft").get<sf::RigidBody>();
  EXPECT_NEAR(glm::distance(body->velocity(), vec3(0, 0, -50)), 0, 1e-3);
  // Movement along z adds no bank, so the craft stays level.
  EXPECT_NEAR(quat_match(body->rotation(), sf::euler(0, 90, 0)), 1.0f, 1e-5);
  // Three ticks of 0.02 s at speed 50 cover 3 units; the limit of -2 leaves one tick of slack.
  EXPECT_LT(body->position().z, -2);
}

// One tick is enough to bring the craft back: x goes from 5000 to 1000, z from -7000 to -1000, and
// the height from 10 to the lane, whatever the distance.
TEST(ArcadeFlight, HeldInsideItsRectangleOnTheLane) {
  ArcadeLevel level({.craft_position = {5000, 10, -7000}});
  level.frames(1, 0.02f);
  const vec3 p = level.game.object("Craft").transform().position();
  EXPECT_NEAR(p.x, 1000, 1e-3);
  EXPECT_NEAR(p.y, kHeight, 1e-3);
  EXPECT_NEAR(p.z, -1000, 1e-3);
}

// ---------------------------------------------------------------- what destroys it

struct ContactCase {
  const char* tag;
  bool destroys;
};
std::ostream& operator<<(std::ostream& os, const ContactCase& c) { return os << c.tag; }

class ArcadeContact : public ::testing::TestWithParam<ContactCase> {};

// The box surrounds the craft from the first tick, so contact is certain and the tag alone
// decides. Exactly one explosion is expected even though five ticks are run.
TEST_P(ArcadeContact, OnlyLandAndEnemyRoundsDestroyTheCraft) {
  const ContactCase& c = GetParam();
  ArcadeLevel level({.extra = json::array({{{"name", "Hazard"},
                                            {"tag", c.tag},
                                            {"position", {0, kHeight, 0}},
                                            {"components",
                                             {{"collider", {{"shape", "box"}, {"size", {100, 100, 100}}, {"trigger", true}}}}}}})});
  level.frames(5, 0.02f);
  EXPECT_EQ(level.world().find_path("Craft").alive(), !c.destroys);
  EXPECT_EQ(level.created("boom").size(), c.destroys ? 1u : 0u);
  EXPECT_EQ(level.failures(), 0u);
}

// The tag must match in full and in case: "kursun" is not "kursun1", and "Arazi" is not "arazi".
INSTANTIATE_TEST_SUITE_P(Tags, ArcadeContact,
                         ::testing::Values(ContactCase{"arazi", true}, ContactCase{"kursun1", true},
                                           ContactCase{"fbullet1", false}, ContactCase{"sbullet", false},
                                           ContactCase{"wbullet1", false}, ContactCase{"kursun", false},
                                           ContactCase{"Arazi", false}, ContactCase{"terrain", false}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST(ArcadeContact, ExplosionTakesTheCraftsPlaceAndTurn) {
  // Unlike the hazard box above, this one is not marked as a trigger, so the craft must also be
  // destroyed by a plain collider.
  ArcadeLevel level({.extra = json::array({{{"name", "Land"},
                                            {"tag", "arazi"},
                                            {"position", {0, kHeight, 0}},
                                            {"components", {{"collider", {{"shape", "box"}, {"size", {100, 100, 100}}}}}}}})});
  level.frames(5, 0.02f);
  ASSERT_EQ(level.created("boom").size(), 1u);
  const sf::SceneObject& boom = level.game.object("Boom");
  EXPECT_NEAR(boom.transform().position().y, kHeight, 1e-3);
  // The explosion keeps the craft's heading of 90 degrees, where a shot starts unturned.
  EXPECT_NEAR(quat_match(boom.transform().rotation(), sf::euler(0, 90, 0)), 1.0f, 1e-5);
}

// ---------------------------------------------------------------- the supply spawner

struct SupplyCase {
  float clock;
  std::size_t rockets;  // within 20 s, the first at 0.5 s
};
std::ostream& operator<<(std::ostream& os, const SupplyCase& c) { return os << c.clock; }

class ArcadeSupplies : public ::testing::TestWithParam<SupplyCase> {};

// After a rocket come 5 s of spacing, the stop test and a 3-s pause. A clock of 2 ends before the
// test at 5.5 s, leaving one rocket. A clock of 7 ends in the pause, so the rocket at 8.5 s still
// comes and the one at 16.5 s does not. A clock of 90 outlasts the run and gives all three.
TEST_P(ArcadeSupplies, TheClockStopsTheRockets) {
  ArcadeLevel level({.craft = {{"timeLeft", GetParam().clock}}, .rocket_first_wait = 0.5f});
  level.frames(667);  // 20 s
  EXPECT_EQ(level.created("supply").size(), GetParam().rockets);
  EXPECT_EQ(level.supplies().gameovercontrol, GetParam().clock < 20);
}

// Rockets come at 0.5, 8.5, 16.5 s. A clock out during the 5-s spacing stops them at the
// next stop test; one out during the 3-s pause lets one more through.
INSTANTIATE_TEST_SUITE_P(Clocks, ArcadeSupplies,
                         ::testing::Values(SupplyCase{90, 3}, SupplyCase{2, 1}, SupplyCase{7, 2}),
                         [](const auto& info) { return "Clock" + std::to_string(static_cast<int>(info.param.clock)); });

}  // namespace
}  // namespace game
