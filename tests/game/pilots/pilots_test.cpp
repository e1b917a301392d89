// The waypoint pursuit pilots: measuring the player, near and far speeds, firing, turning
// and the ping-pong route, for every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "game/pilots/pilots.h"
#include "pilot_scenes.h"

namespace game {
namespace {

using sf::test::GameFixture;
using namespace game::test;

// Runs each pilot kind through one shared suite fed by a table of its expected numbers, then uses
// single kinds for the route, the fire rate, the turns and the body. A test builds a one-scene
// game, advances it by ticks of kStep and reads positions, fields and trace events. Whether a
// pilot is near or far depends on z alone, so routes mostly run along x: the craft can fly without
// changing its own measurement. kStep has to match the step in each WorldConfig, since the
// expected distances are speed times kStep.
constexpr double kStep = 0.02;

// What the shared suite expects of one kind. A z difference of threshold or more gives far_speed,
// anything less near_speed, both in units a second. The fire timer cannot fire below fire_min and
// has to fire above fire_max. moves_first marks a kind that flies before it measures, so its first
// tick still uses the speed it had. The two function pointers reach members that the common
// behaviour type does not offer.
struct Kind {
  const char* name;
  int threshold, near_speed, far_speed;
  float fire_min, fire_max;
  bool turns;
  bool moves_first;
  const char* speed_type;
  void (*set_timer)(sf::Behaviour&, float);
  vec3 (*yon)(sf::Behaviour&);
};
std::ostream& operator<<(std::ostream& os, const Kind& k) { return os << k.name; }

// The cast is unchecked: b has to be a P. The tests make sure of it by looking the behaviour up
// under the name from the same table row.
template <class P>
void set_timer(sf::Behaviour& b, float t) {
  static_cast<P&>(b).ateszamani = t;
}
template <class P>
vec3 yon(sf::Behaviour& b) {
  return static_cast<P&>(b).direction_to_player();
}
// Ties the table row to the C++ type: P picks the two accessors, so name has to be the registered
// name of P or the casts in them would be wrong.
template <class P>
constexpr Kind kind(const char* name, int threshold, int near_speed, int far_speed, float fire_min, float fire_max,
                    bool turns, bool moves_first, const char* speed_type) {
  return {name, threshold, near_speed, far_speed, fire_min, fire_max, turns, moves_first, speed_type,
          &set_timer<P>, &yon<P>};
}

// A row added here runs through every EveryPilot test. The tests rely on fire_min being above one
// tick of 0.02, so that a fresh timer cannot fire on the first tick.
const Kind kKinds[] = {
    kind<fighterzeka1>("fighterzeka1", 8000, 600, 300, 0.1f, 1.0f, true, true, "int"),
    kind<fighterzeka2>("fighterzeka2", 1500, 1000, 500, 0.1f, 1.0f, false, false, "int"),
    kind<jetzeka>("jetzeka", 1500, 1000, 500, 0.1f, 1.0f, false, false, "int"),
    kind<jetzeka2>("jetzeka2", 10000, 750, 500, 0.1f, 0.7f, true, false, "int"),
    kind<spacezeka>("spacezeka", 500, 100, 50, 0.2f, 1.0f, false, false, "float"),
    kind<spacezeka2>("spacezeka2", 4000, 300, 150, 0.1f, 1.0f, true, false, "float"),
    kind<starshipzeka>("starshipzeka", 20000, 4000, 2000, 0.03f, 0.5f, false, false, "int"),
};

// Turning kinds need ucak, the object they face. fighterzeka2 multiplies its timer by ateshizi, so
// 1 makes it count seconds like the other kinds and the shared fire tests hold for it too.
json fields_for(const Kind& k) {
  json f = json::object();
  if (k.turns) f["ucak"] = "Craft";
  if (std::string(k.name) == "fighterzeka2") f["ateshizi"] = 1;
  return f;
}

// A pilot at `position` on a route across x at its own height, so its z never changes.
GameFixture& level(GameFixture& game, const Kind& k, vec3 pilot, vec3 player, bool with_route = true) {
  add_shot_template(game);
  std::vector<vec3> route;
  // The first leg runs towards +x and the second back towards -x. Without a route the pilot has no
  // children and stays where it was placed.
  if (with_route) route = {pilot + vec3{1000, 0, 0}, pilot - vec3{1000, 0, 0}};
  game.scene("1", {player_at(player), pilot_at(k.name, pilot, route, fields_for(k))});
  game.start("1");
  return game;
}

// Counts the create events in the trace. Shots are the only objects created while these scenes
// run, so each event is one shot.
int shots(const GameFixture& game) { return static_cast<int>(game.of("create").size()); }

class EveryPilot : public ::testing::TestWithParam<Kind> {
 protected:
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  const Kind& k = GetParam();
  // Read through the registered field, because hiz is an int in some kinds and a float in others;
  // as a double both compare alike.
  double hiz() { return field_of(game, "Pilot", k.name, "hiz").get<double>(); }
  // The registered name ends in a dotless ı and k, unlike the C++ member uzaklik; a plain i here
  // would find no field and throw.
  int uzaklik() { return field_of(game, "Pilot", k.name, "uzaklık").get<int>(); }
  // The distance flown in the next tick.
  float tick_distance() {
    const vec3 before = position_of(game, "Pilot");
    game.frames(1, kStep);
    return glm::distance(before, position_of(game, "Pilot"));
  }
};

TEST_P(EveryPilot, EachZDropsItsFractionBeforeTheDifferenceSoTheExactDistanceDoesNotCount) {
  // 0.95 short of the threshold, yet the truncated difference is the threshold itself.
  level(game, k, {0, 0, k.threshold + 0.9f}, {0, 0, 0.95f});
  const float first = tick_distance();
  // For a threshold of 8000 the pilot's 8000.9 counts as 8000 and the player's 0.95 as 0. The
  // difference is 8000, and the threshold itself is already far.
  EXPECT_EQ(uzaklik(), k.threshold);
  EXPECT_EQ(hiz(), k.far_speed);
  // A kind that moves first flew this tick before measuring, so the distance says nothing about
  // the speed just chosen.
  if (!k.moves_first) {
    EXPECT_NEAR(first, k.far_speed * kStep, 1e-3);
  }
  EXPECT_EQ(shots(game), 0);
}

TEST_P(EveryPilot, ANegativeZTruncatesTowardsZeroSoThresholdMinusOneIsNear) {
  // -0.5 counts as 0, not -1: the pilot at threshold - 0.5 is threshold - 1 ahead.
  level(game, k, {0, 0, k.threshold - 0.5f}, {0, 0, -0.5f});
  const float first = tick_distance();
  EXPECT_EQ(uzaklik(), k.threshold - 1);
  // With a threshold of 8000 the pilot's 7999.5 counts as 7999 and the player's -0.5 as 0, giving
  // 7999, which is near. Rounding down would make the player -1 and the result 8000, which is far.
  EXPECT_EQ(hiz(), k.near_speed);
  // The fighter flies 300 * 0.02 = 6 units before its first measurement, and only the next tick
  // shows the near speed, 600 * 0.02 = 12.
  EXPECT_NEAR(first, (k.moves_first ? 300 : k.near_speed) * kStep, 1e-3);
  EXPECT_NEAR(tick_distance(), k.near_speed * kStep, 1e-3);
}

TEST_P(EveryPilot, APassedPilotStaysNearFastAndFiring) {
  level(game, k, {0, 0, 0}, {0, 0, 5000});
  game.frames(150, kStep);
  // The difference is pilot minus player and keeps its sign, so a pilot that was passed is below
  // any threshold, however far away it is.
  EXPECT_EQ(uzaklik(), -5000);
  EXPECT_EQ(hiz(), k.near_speed);
  // 150 ticks are 3 seconds. The longest fire_max is 1 second and the timer restarts at 0 after a
  // shot, so at least two shots have to fall in that time.
  EXPECT_GE(shots(game), 2);
  EXPECT_TRUE(game.of("failure").empty());
}

TEST_P(EveryPilot, ATimerAboveTheTopOfTheRangeAlwaysFiresAtThePilotWithNoRotation) {
  // No route: the pilot stays put, so the shot appears exactly where it stands.
  level(game, k, {10, 20, 30}, {0, 0, 30}, false);
  game.object("Pilot").transform().set_rotation(sf::euler(0, 45, 0));
  // One tick adds 0.02 and lifts the timer past the top of the range, so the shot does not depend
  // on chance.
  k.set_timer(behaviour_of(game, "Pilot", k.name), k.fire_max);
  game.frames(1, kStep);
  ASSERT_EQ(shots(game), 1);
  EXPECT_EQ(game.of("create")[0]["position"], xyz({10, 20, 30}));
  EXPECT_EQ(game.object("Shot").transform().rotation(), sf::kIdentity);
  EXPECT_EQ(field_of(game, "Pilot", k.name, "ateszamani").get<float>(), 0.0f);
}

TEST_P(EveryPilot, ATimerBelowTheBottomOfTheRangeNeverFiresAndKeepsCounting) {
  level(game, k, {0, 0, 0}, {0, 0, 0}, false);
  // After one tick the timer is still 0.001 below the bottom: with fire_min 0.1 it goes from 0.079
  // to 0.099.
  const float start = k.fire_min - float(kStep) - 0.001f;
  k.set_timer(behaviour_of(game, "Pilot", k.name), start);
  game.frames(1, kStep);
  EXPECT_EQ(shots(game), 0);
  EXPECT_NEAR(field_of(game, "Pilot", k.name, "ateszamani").get<float>(), start + kStep, 1e-6);
}

TEST_P(EveryPilot, TheFireTimerRunsOnlyOnNearTicksAndKeepsItsValueWhenFar) {
  level(game, k, {0, 0, 0}, {0, 0, 0});
  game.frames(1, kStep);
  const float after_near = field_of(game, "Pilot", k.name, "ateszamani").get<float>();
  // Moves the player instead of the pilot: the difference becomes threshold + 10, so the next
  // ticks are far. They may neither add to the timer nor reset it.
  game.object("Craft").transform().set_position({0, 0, -float(k.threshold) - 10});
  game.frames(5, kStep);
  EXPECT_EQ(hiz(), k.far_speed);
  EXPECT_EQ(field_of(game, "Pilot", k.name, "ateszamani").get<float>(), after_near);
}

TEST_P(EveryPilot, WithThePlayerGoneOnlyTheFighterStillMovesAndNothingFires) {
  level(game, k, {0, 0, 0}, {0, 0, 0});
  game.frames(2, kStep);
  game.world->destroy(game.object("Craft"));
  // This frame lets the destruction take effect; shots and failures are counted from after it.
  game.frames(1, kStep);
  const int shots_before = shots(game);
  const std::size_t failures_before = game.of("failure").size();
  for (int i = 0; i < 5; ++i) {
    // The fighter keeps the near speed it had last.
    EXPECT_NEAR(tick_distance(), k.moves_first ? k.near_speed * kStep : 0.0, 1e-3) << "tick " << i;
  }
  EXPECT_EQ(shots(game), shots_before);
  // One failure a tick: the behaviour stops at the missing player but is run again on the next
  // tick. The fighter has already moved by then, which is why it alone keeps flying.
  EXPECT_EQ(game.of("failure").size(), failures_before + 5);
}

TEST_P(EveryPilot, GetYonIsTheUnitDirectionToThePlayer) {
  level(game, k, {1, 2, 3}, {1 + 3, 2 + 4, 3}, false);
  game.frames(1, kStep);
  // The offset is (3, 4, 0) with length 5, so the unit vector is (0.6, 0.8, 0).
  const vec3 d = k.yon(behaviour_of(game, "Pilot", k.name));
  EXPECT_NEAR(glm::distance(d, vec3(0.6f, 0.8f, 0)), 0.0f, 1e-6f);
}

TEST_P(EveryPilot, GetYonIsZeroWithinTheTouchingTolerance) {
  level(game, k, {0, 0, 0}, {0.000005f, 0, 0}, false);
  game.frames(1, kStep);
  // An offset of 0.000005 counts as touching and gives zero instead of a direction. 0.00002 is
  // already outside the tolerance, and no frame runs after that move, so the direction comes from
  // the current positions.
  EXPECT_EQ(k.yon(behaviour_of(game, "Pilot", k.name)), vec3(0));
  game.object("Craft").transform().set_position({0, 0.00002f, 0});
  EXPECT_NEAR(glm::distance(k.yon(behaviour_of(game, "Pilot", k.name)), vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST_P(EveryPilot, RegistersItsSpeedWithItsOwnType) {
  const sf::BehaviourClass* c = sf::BehaviourClasses::instance().find(k.name);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->field("hiz"), nullptr);
  EXPECT_EQ(c->field("hiz")->type, k.speed_type);
}

INSTANTIATE_TEST_SUITE_P(Pilots, EveryPilot, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PilotFieldValues, ASpeedSetInTheSceneIsOverwrittenBeforeTheFirstMove) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), pilot_at("spacezeka", {0, 0, 10000}, {{100, 0, 10000}, {-100, 0, 10000}},
                                                  {{"hiz", 999.0}})});
  game.start("1");
  game.frames(1, kStep);
  // 10000 ahead is far for a threshold of 500, so the craft flies 50 * 0.02 = 1 unit; at the
  // scene's 999 it would have flown almost 20.
  EXPECT_NEAR(position_of(game, "Pilot").x, 50 * kStep, 1e-4);
}

// ---------------------------------------------------------------- the route

// Targets in the order the pilot takes them, with repeats collapsed.
std::vector<int> targets_over(GameFixture& game, int ticks) {
  std::vector<int> seen;
  for (int i = 0; i < ticks; ++i) {
    // Read before the tick, so the list begins with the target the pilot starts on.
    const int index = game.behaviour<jetzeka>("Pilot").aradakiMesafeSayaci;
    if (seen.empty() || seen.back() != index) seen.push_back(index);
    game.frames(1, kStep);
  }
  return seen;
}

struct RouteCase {
  int waypoints;
  std::vector<int> targets;
};
std::ostream& operator<<(std::ostream& os, const RouteCase& c) { return os << c.waypoints << " waypoints"; }
class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, PingPongsBetweenTheEnds) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  std::vector<vec3> route;
  for (int i = 0; i < GetParam().waypoints; ++i) route.push_back({100.0f * i, 0, 90000});
  // Far from the player: 10 units a tick against an arrival radius of 20.
  game.scene("1", {player_at({0, 0, 0}), pilot_at("jetzeka", {0, 0, 90000}, route)});
  game.start("1");
  std::vector<int> seen = targets_over(game, 400);
  // 400 ticks give more target changes than a case lists, so the surplus is cut. A list that is
  // too short stays short and fails the comparison.
  seen.resize(std::min(seen.size(), GetParam().targets.size()));
  EXPECT_EQ(seen, GetParam().targets);
}

INSTANTIATE_TEST_SUITE_P(Pilots, Route,
                         ::testing::Values(RouteCase{2, {0, 1, 0, 1, 0, 1}}, RouteCase{3, {0, 1, 2, 1, 0, 1, 2, 1}},
                                           RouteCase{4, {0, 1, 2, 3, 2, 1, 0, 1}}));

TEST(Route, ChildrenBecomeTheRouteKeepingTheirWorldPlaceUnderThePilotsParent) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  json pilot = pilot_at("jetzeka", {10, 0, 90000}, {{300, 5, 90000}, {-300, 5, 90000}});
  game.scene("1", {player_at({0, 0, 0}), {{"name", "Group"}, {"position", xyz({0, 100, 0})}, {"children", {pilot}}}});
  game.start("1");
  game.frames(1, kStep);
  EXPECT_EQ(game.object("Group/Pilot").transform().child_count(), 0);
  ASSERT_EQ(game.behaviour<jetzeka>("Group/Pilot").gidilecekNoktalar.size(), 2u);
  EXPECT_EQ(game.behaviour<jetzeka>("Group/Pilot").gidilecekNoktalar[1]->name(), "W1");
  // The group lifts everything by 100, hence 105. The path shows that W0 now hangs under the
  // group. At z 90000 neighbouring floats are about 0.008 apart, which is why the tolerance is
  // this wide.
  EXPECT_NEAR(glm::distance(position_of(game, "Group/W0"), vec3(300, 105, 90000)), 0.0f, 1e-2f);
  // The route no longer travels with the craft.
  game.object("Group/Pilot").transform().set_position({0, 0, 0});
  EXPECT_NEAR(glm::distance(position_of(game, "Group/W1"), vec3(-300, 105, 90000)), 0.0f, 1e-2f);
}

TEST(Route, ArrivalUsesTheDistanceBeforeTheStepAndTheArrivalTickStillFliesTheOldLeg) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  // 10 units a tick against a radius of 20; W0 starts 25 away.
  game.scene("1", {player_at({0, 0, 0}), pilot_at("jetzeka", {0, 0, 90000}, {{25, 0, 90000}, {25, 100, 90000}})});
  game.start("1");
  auto& pilot = game.behaviour<jetzeka>("Pilot");
  game.frames(1, kStep);
  // 15 left after the step, but 25 before it: not yet arrived.
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 0);
  EXPECT_FALSE(pilot.aradakiMesafeyiBirKereal);
  game.frames(1, kStep);
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 1);
  // The flag asks for a new direction, which is worked out on the next tick and clears the flag
  // again. Until then the craft keeps the old one.
  EXPECT_TRUE(pilot.aradakiMesafeyiBirKereal);
  EXPECT_NEAR(position_of(game, "Pilot").x, 20, 1e-3);  // flew the old leg on arrival
  game.frames(1, kStep);
  // The new leg starts from where the arrival tick left the craft.
  EXPECT_NEAR(glm::distance(pilot.aradakiMesafe, glm::normalize(vec3(5, 100, 0))), 0.0f, 1e-5f);
  EXPECT_FALSE(pilot.aradakiMesafeyiBirKereal);
}

TEST(Route, ANextWaypointAlreadyWithinTheRadiusIsPassedOnTheNextTick) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}),
                   pilot_at("jetzeka", {0, 0, 90000}, {{0, 0, 90000}, {5, 0, 90000}, {500, 0, 90000}})});
  game.start("1");
  auto& pilot = game.behaviour<jetzeka>("Pilot");
  game.frames(1, kStep);
  // The pilot stands on W0 and W1 is only 5 away, but one tick passes one waypoint at most, so W2
  // becomes the target on the second tick.
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 1);
  game.frames(1, kStep);
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 2);
}

TEST(Route, TheFightersWideRadiusChangesTargetAndLegEveryTick) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), pilot_at("fighterzeka1", {0, 0, 90000},
                                                  {{1000, 0, 90000}, {-1000, 0, 90000}}, {{"ucak", "Craft"}})});
  game.start("1");
  auto& pilot = game.behaviour<fighterzeka1>("Pilot");
  for (int tick = 0; tick < 6; ++tick) {
    game.frames(1, kStep);
    // Both ends lie within the arrival radius from the start. After the first step of 300 * 0.02 =
    // 6 units W1 is 1006 away and still counts as reached, so the craft shuttles around its
    // starting place.
    EXPECT_EQ(pilot.aradakiMesafeSayaci, tick % 2 == 0 ? 1 : 0) << "tick " << tick;
    EXPECT_NEAR(pilot.aradakiMesafe.x, tick % 2 == 0 ? 1 : -1, 1e-5) << "tick " << tick;
  }
}

TEST(Route, AStepOfTwiceTheRadiusOvershootsAndNeverArrives) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  // Near (the player has passed): 2 units a tick against a radius of 0.5.
  game.scene("1", {player_at({0, 0, 50000}), pilot_at("spacezeka", {0, 0, 0}, {{3, 0, 0}, {-50, 0, 0}})});
  game.start("1");
  game.frames(100, kStep);
  auto& pilot = game.behaviour<spacezeka>("Pilot");
  // The distances to W0 before each step are 3, 1, 1, 3, 5 and so on, never within 0.5. The
  // direction is set once per leg, so the craft flies straight on, 100 * 2 = 200 units.
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 0);
  EXPECT_FALSE(pilot.aradakiMesafeyiBirKereal);
  EXPECT_NEAR(position_of(game, "Pilot").x, 200, 1e-2);
}

TEST(Route, ALoneWaypointIsFlownToAndHeld) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), pilot_at("jetzeka", {0, 0, 90000}, {{55, 0, 90000}})});
  game.start("1");
  // Five ticks to fly there and five more that must not move the craft.
  game.frames(10, kStep);
  auto& pilot = game.behaviour<jetzeka>("Pilot");
  EXPECT_EQ(pilot.aradakiMesafeSayaci, 0);
  // 10 units a tick: pre-move distances 55, 45, 35, 25, 15 — arrival on the fifth tick.
  EXPECT_NEAR(position_of(game, "Pilot").x, 50, 1e-3);
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(Route, WithoutWaypointsThePilotStandsButStillMeasuresSpeedsUpAndFires) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 100}), pilot_at("jetzeka", {0, 0, 0}, {})});
  game.start("1");
  game.frames(150, kStep);
  auto& pilot = game.behaviour<jetzeka>("Pilot");
  EXPECT_EQ(position_of(game, "Pilot"), vec3(0));
  EXPECT_EQ(pilot.uzaklik, -100);
  EXPECT_EQ(pilot.hiz, 1000);
  EXPECT_GE(shots(game), 2);
  EXPECT_TRUE(game.of("failure").empty());
}

// ---------------------------------------------------------------- fire rate and turns

struct FireRateCase {
  float ateshizi;
  float timer_after_one_tick;
};
std::ostream& operator<<(std::ostream& os, const FireRateCase& c) { return os << "ateshizi " << c.ateshizi; }
class FighterFireRate : public ::testing::TestWithParam<FireRateCase> {};

TEST_P(FighterFireRate, ScalesTheTimer) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), pilot_at("fighterzeka2", {0, 0, 0}, {}, {{"ateshizi", GetParam().ateshizi}})});
  game.start("1");
  game.frames(1, kStep);
  // The largest case reaches 0.04, still below the range's bottom of 0.1, so no shot can reset the
  // timer before it is read.
  EXPECT_NEAR(game.behaviour<fighterzeka2>("Pilot").ateszamani, GetParam().timer_after_one_tick, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pilots, FighterFireRate,
                         ::testing::Values(FireRateCase{0, 0}, FireRateCase{1, 0.02f}, FireRateCase{2, 0.04f}));

TEST(FighterFireRate, ZeroNeverFires) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), pilot_at("fighterzeka2", {0, 0, 0}, {}, {{"ateshizi", 0}})});
  game.start("1");
  // Ten seconds, many times the longest wait between shots at a normal rate; the timer stays at 0
  // and never enters the range.
  game.frames(500, kStep);
  EXPECT_EQ(shots(game), 0);
}

TEST(Turn, JetAndSpaceshipFaceTheTargetAtTheirOwnHeight) {
  for (const char* k : {"jetzeka2", "spacezeka2"}) {
    GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
    add_shot_template(game);
    // Target 100 to the right and 500 above: only the vertical axis turns.
    game.scene("1", {player_at({100, 500, 0}), pilot_at(k, {0, 0, 0}, {}, {{"ucak", "Craft"}})});
    game.start("1");
    game.frames(1, kStep);
    EXPECT_NEAR(glm::distance(game.object("Pilot").transform().forward(), vec3(1, 0, 0)), 0.0f, 1e-5f) << k;
  }
}

TEST(Turn, TheFighterFacesTheMirroredHeightThenPitchesAQuarterTurn) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 100}), pilot_at("fighterzeka1", {0, 50, 0}, {}, {{"ucak", "Craft"}})});
  game.start("1");
  game.frames(1, kStep);
  // The craft is at height 50 and looks at -50, hence -100 in y. The quarter turn is multiplied on
  // the right, so it pitches about the craft's own right axis after the look rotation; swapping
  // the factors would turn about the world's axis.
  const sf::quat expected = sf::look_rotation(vec3(0, -100, 100)) * sf::angle_axis(90, sf::kWorldRight);
  // q and -q are the same rotation, so only the size of the dot product counts.
  EXPECT_NEAR(std::abs(glm::dot(game.object("Pilot").transform().rotation(), expected)), 1.0f, 1e-5f);
}

TEST(Turn, KindsWithoutATurnKeepTheSceneOrientation) {
  for (const char* k : {"fighterzeka2", "jetzeka", "spacezeka", "starshipzeka"}) {
    GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
    add_shot_template(game);
    json pilot = pilot_at(k, {0, 0, 0}, {}, std::string(k) == "fighterzeka2" ? json{{"ateshizi", 1}} : json::object());
    pilot["rotation"] = {0, 30, 0};
    // The player stands off to the side, so a pilot that did turn towards it would leave the 30
    // degrees set in the scene.
    game.scene("1", {player_at({100, 0, 0}), pilot});
    game.start("1");
    game.frames(20, kStep);
    EXPECT_NEAR(std::abs(glm::dot(game.object("Pilot").transform().rotation(), sf::euler(0, 30, 0))), 1.0f, 1e-6f)
        << k;
  }
}

TEST(Starship, KeepsItsOwnBody) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  json pilot = pilot_at("starshipzeka", {0, 0, 90000}, {});
  // The body comes from the scene, and fizik has to be alive after the first tick. The player is
  // 90000 away, beyond the threshold of 20000, so no shot gets involved.
  pilot["components"] = {{"rigidbody", {{"use_gravity", false}}}, {"collider", {{"shape", "sphere"}, {"radius", 5}}}};
  game.scene("1", {player_at({0, 0, 0}), pilot});
  game.start("1");
  game.frames(1, kStep);
  EXPECT_TRUE(game.behaviour<starshipzeka>("Pilot").fizik.alive());
}

}  // namespace
}  // namespace game
