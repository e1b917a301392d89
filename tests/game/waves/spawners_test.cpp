// The wave spawners (timing, positions, stop flags, the restart key, the ammunition
// bonus) and the space-war group with its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/core/random.h"
#include "game/player/gauges.h"
#include "game/waves/spawners.h"
#include "game/waves/wave_timeline.h"

namespace game {
namespace {

using sf::test::GameFixture;
using namespace game::test;
using json = nlohmann::json;

// The object is named "Spawner" for every class, which is how the tests find it. It carries a
// label so that a text field can point back at the same object.
json spawner(const std::string& cls, json fields, const std::string& tag = "") {
  json o = {{"name", "Spawner"},
            {"components", {{"label", json::object()}}},
            {"behaviours", {{{"class", cls}, {"fields", std::move(fields)}}}}};
  // The tag is left out when empty, so the object has no tag entry at all.
  if (!tag.empty()) o["tag"] = tag;
  return o;
}

class Spawners : public ::testing::Test {
 protected:
  Spawners() { game.templ("craft", {{"name", "Craft"}}); }
  void start(json objects) {
    game.scene("level", std::move(objects));
    // The restart loads scene "1", so it must exist. It is empty, and the tests recognise the
    // restart by the scene's name alone.
    game.scene("1", json::array());
    game.start("level");
  }
  template <class T>
  T& the() {
    // Works only after start(), and only if the spawner was built with the class T.
    return game.behaviour<T>("Spawner");
  }
  GameFixture game{sf::WorldConfig{0.25f, 8, 1}};
};

// ---------------------------------------------------------------- timing

struct TimingCase {
  const char* cls;
  // The waits differ between cases because each class has its own wave size and template field.
  json fields;
  std::vector<double> first;  // the first creations, seconds after start
};
std::ostream& operator<<(std::ostream& os, const TimingCase& c) { return os << c.cls; }
class WaveTiming : public Spawners, public ::testing::WithParamInterface<TimingCase> {};

// The run goes half a second past the last expected time, and the whole list is compared. A craft
// that comes too early or in addition therefore fails the test as well as a missing one.
TEST_P(WaveTiming, WavesFollowTheSpawnersRule) {
  start({spawner(GetParam().cls, GetParam().fields)});
  run_until(game, GetParam().first.back() + 0.5);
  EXPECT_EQ(creation_times(game, "craft"), GetParam().first);
}

// jetcontrol makes five craft, at 1 to 5; its stop test is at 6, and the pause of 4 leads to 10.
// karsijetcontrol makes ten, at 0 to 9; the test at 10 and the pause of 3 lead to 13.
INSTANTIATE_TEST_SUITE_P(
    Rules, WaveTiming,
    ::testing::Values(
        // Ten a second apart from 2; the stop test at 12; the next wave 10 s later.
        TimingCase{"enemycontrol",
                   {{"karsijet", "craft"}, {"baslangicbekle", 2}, {"dongubekle", 10}},
                   {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22}},
        TimingCase{"jetcontrol", {{"jet", "craft"}, {"baslangicbekle", 1}, {"dongubekle", 4}}, {1, 2, 3, 4, 5, 10}},
        TimingCase{"karsijetcontrol",
                   {{"karsijet", "craft"}, {"baslangicbekle", 0}, {"dongubekle", 3}},
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}},
        // One rocket per wave, 5 s spacing and 3 s between: every 8 s.
        TimingCase{"rocket_control", {{"roket", "craft"}, {"baslangicbekle", 4}}, {4, 12, 20, 28}}));

// ---------------------------------------------------------------- positions

struct PlaceCase {
  const char* cls;
  const char* templ_field;
  float y;
  // Both ends are included: they are the smallest and largest values that may occur.
  float x_lo, x_hi, z_lo, z_hi;
};
std::ostream& operator<<(std::ostream& os, const PlaceCase& c) { return os << c.cls; }
class WavePositions : public Spawners, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WavePositions, EveryCraftAppearsInItsSpawnersBox) {
  const PlaceCase& c = GetParam();
  json fields = {{c.templ_field, "craft"}, {"baslangicbekle", 0}};
  // The rocket spawner's pause is fixed, so it is given no such field.
  if (std::string(c.cls) != "rocket_control") fields["dongubekle"] = 0;
  start({spawner(c.cls, fields)});
  // A frame of 5 seconds is at least as long as each wait, so every frame moves the loop on. A
  // rocket needs two waits, 5 and 3 seconds, hence two frames, which gives about 600 rockets and
  // explains the lower limit of 500 below.
  game.frames(1200, 5.0);  // a creation per frame at most
  const auto made = creations(game, "craft");
  ASSERT_GE(made.size(), 500u);
  float x_lo = 1e9f, x_hi = -1e9f, z_lo = 1e9f, z_hi = -1e9f;
  for (const auto& m : made) {
    ASSERT_EQ(m.position.y, c.y);
    ASSERT_EQ(m.position.x, std::floor(m.position.x));
    ASSERT_EQ(m.position.z, std::floor(m.position.z));
    x_lo = std::min(x_lo, m.position.x), x_hi = std::max(x_hi, m.position.x);
    z_lo = std::min(z_lo, m.position.z), z_hi = std::max(z_hi, m.position.z);
  }
  EXPECT_GE(x_lo, c.x_lo);
  EXPECT_LE(x_hi, c.x_hi);
  EXPECT_GE(z_lo, c.z_lo);
  EXPECT_LE(z_hi, c.z_hi);
  // Spread over the box, not stuck in a corner (a tenth of each side at most unseen).
  EXPECT_LT(x_lo, c.x_lo + (c.x_hi - c.x_lo) * 0.1f + 1);
  EXPECT_GT(x_hi, c.x_hi - (c.x_hi - c.x_lo) * 0.1f - 1);
  // The extra 1 is needed where a side has no length. With z fixed at 2500 the checks become below
  // 2501 and above 2499; without it they would ask for a value below and above 2500 at once.
  EXPECT_LT(z_lo, c.z_lo + (c.z_hi - c.z_lo) * 0.1f + 1);
  EXPECT_GT(z_hi, c.z_hi - (c.z_hi - c.z_lo) * 0.1f - 1);
}

// The upper ends are one less than the ends passed to the draws, which are excluded:
// range_int(400, 4000) reaches 3999 at most. Equal z values mean that the class uses a fixed
// distance.
INSTANTIATE_TEST_SUITE_P(Boxes, WavePositions,
                         ::testing::Values(PlaceCase{"enemycontrol", "karsijet", 300, 400, 3999, 750, 2749},
                                           PlaceCase{"jetcontrol", "jet", 292, 400, 3999, 2000, 4499},
                                           PlaceCase{"karsijetcontrol", "karsijet", 290, 400, 3999, 2500, 2500},
                                           PlaceCase{"rocket_control", "roket", 0, -40000, 34999, 75000, 75000}));

// x is drawn before z: the first jet sits where the world's first two draws put it.
struct DrawOrderCase {
  const char* cls;
  const char* templ_field;
  // These are passed to range_int as they are, so z_end itself is never drawn, unlike the upper
  // ends in PlaceCase.
  int z_lo, z_end;
};
std::ostream& operator<<(std::ostream& os, const DrawOrderCase& c) { return os << c.cls; }
class DrawOrder : public ::testing::TestWithParam<DrawOrderCase> {};

TEST_P(DrawOrder, XIsDrawnBeforeZ) {
  constexpr std::uint64_t kSeed = 11;
  const DrawOrderCase& c = GetParam();
  GameFixture game(sf::WorldConfig{0.25f, 8, kSeed});
  game.templ("craft", {{"name", "Craft"}});
  game.scene("level", {spawner(c.cls, {{c.templ_field, "craft"}, {"baslangicbekle", 0}, {"dongubekle", 0}})});
  game.start("level");
  // The first wait is 0, so this one frame creates the first craft and nothing more.
  game.frames(1, kStep);
  // A second generator with the world's seed repeats its draws. The two calls below must keep
  // their order: the same numbers used for z first would give another place. The comparison also
  // needs a world in which nothing draws before the spawner.
  sf::Random draws(kSeed);
  const float x = static_cast<float>(draws.range_int(400, 4000));
  const float z = static_cast<float>(draws.range_int(c.z_lo, c.z_end));
  const auto made = creations(game, "craft");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].position.x, x);
  EXPECT_EQ(made[0].position.z, z);
}

// Only the two classes that draw both x and z are listed; the others have a fixed z, so there is
// no order to test.
INSTANTIATE_TEST_SUITE_P(Spawners, DrawOrder,
                         ::testing::Values(DrawOrderCase{"enemycontrol", "karsijet", 750, 2750},
                                           DrawOrderCase{"jetcontrol", "jet", 2000, 4500}));

TEST_F(Spawners, CraftAreCreatedUnrotated) {
  start({spawner("jetcontrol", {{"jet", "craft"}, {"baslangicbekle", 0}, {"dongubekle", 1}})});
  game.frames(1, kStep);
  EXPECT_EQ(game.world->find("Craft")->transform().rotation(), sf::kIdentity);
}

// ---------------------------------------------------------------- stop flags

struct StopCase {
  const char* cls;
  const char* templ_field;
  double flag_at;
  // Craft expected over the whole run, including those made after the flag was raised.
  int total;
  bool restart_flag;  // whether the class has one to raise
};
std::ostream& operator<<(std::ostream& os, const StopCase& c) { return os << c.cls << " flag at " << c.flag_at; }
class StopFlags : public Spawners, public ::testing::WithParamInterface<StopCase> {};

// Returns a reference so that the caller can raise the flag through it. A name that matches none
// of the first three is taken as rocket_control.
bool& stop_flag_of(GameFixture& game, const std::string& cls) {
  if (cls == "enemycontrol") return game.behaviour<enemycontrol>("Spawner").gameovercontrol;
  if (cls == "jetcontrol") return game.behaviour<jetcontrol>("Spawner").gameovercontrol;
  if (cls == "karsijetcontrol") return game.behaviour<karsijetcontrol>("Spawner").gameovercontrol;
  return game.behaviour<rocket_control>("Spawner").gameovercontrol;
}

// A name that matches neither of the first two is taken as karsijetcontrol. It must not be called
// for rocket_control, so the test asks restart_flag first.
bool restart_flag_of(GameFixture& game, const std::string& cls) {
  if (cls == "enemycontrol") return game.behaviour<enemycontrol>("Spawner").restartcontrol;
  if (cls == "jetcontrol") return game.behaviour<jetcontrol>("Spawner").restartcontrol;
  return game.behaviour<karsijetcontrol>("Spawner").restartcontrol;
}

// With ten craft from 1 to 10 the stop test is at 11. A flag at 3.5 is seen there, and the total
// stays 10. A flag at 12.5 comes too late for it, so the wave from 15 runs in full and the total
// is 20.
TEST_P(StopFlags, AWaveInProgressCompletesAndAPauseLetsOneMoreOut) {
  const StopCase& c = GetParam();
  // Waves from 1 s; jets a second apart, then a 4 s pause; rockets every 8 s.
  json fields = {{c.templ_field, "craft"}, {"baslangicbekle", 1}};
  if (c.restart_flag) fields["dongubekle"] = 4;  // the rocket spawner's pause is fixed
  start({spawner(c.cls, fields)});
  run_until(game, c.flag_at);
  stop_flag_of(game, c.cls) = true;
  if (c.restart_flag) {
    // Raising the stop flag alone must not allow a restart. The restart flag follows only when the
    // wave loop ends at its stop test.
    EXPECT_FALSE(restart_flag_of(game, c.cls));
  }
  // 60 seconds leave time for several more waves, so a spawner that did not stop would exceed the
  // total.
  run_until(game, 60);
  EXPECT_EQ(static_cast<int>(creation_times(game, "craft").size()), c.total) << c.cls << " flag at " << c.flag_at;
  if (c.restart_flag) {
    EXPECT_TRUE(restart_flag_of(game, c.cls));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spawners, StopFlags,
    ::testing::Values(StopCase{"enemycontrol", "karsijet", 0.5, 10, true},   // first wait
                      StopCase{"enemycontrol", "karsijet", 3.5, 10, true},   // during the wave
                      StopCase{"enemycontrol", "karsijet", 12.5, 20, true},  // during the pause (11..15)
                      StopCase{"jetcontrol", "jet", 2.5, 5, true},
                      StopCase{"jetcontrol", "jet", 7.0, 10, true},
                      StopCase{"karsijetcontrol", "karsijet", 10.75, 10, true},
                      StopCase{"karsijetcontrol", "karsijet", 11.5, 20, true},
                      // The rocket at 1 is followed by a 5 s wait (to 6), then a 3 s pause (to 9).
                      StopCase{"rocket_control", "roket", 3.0, 1, false},
                      StopCase{"rocket_control", "roket", 7.0, 2, false}));

// ---------------------------------------------------------------- jet spawner game over

TEST_F(Spawners, JetSpawnerGameOverShowsAtOnceAndStopsAfterTheWave) {
  start({spawner("jetcontrol", {{"jet", "craft"}, {"baslangicbekle", 1}, {"dongubekle", 4}, {"gameovertext", "Spawner"}},
                 "jet")});
  run_until(game, 2.5);
  // Two craft exist at 2.5. The flag and the text change during the call, while the craft at 3, 4
  // and 5 still come, which makes the five counted at the end.
  EXPECT_TRUE(game.world->call_op(game.world->find("Spawner"), "jetcontrol", "gameover", json::array()));
  EXPECT_TRUE(the<jetcontrol>().gameovercontrol);
  EXPECT_EQ(game.object("Spawner").get<sf::TextLabel>()->text(), "GAME OVER");
  run_until(game, 30);
  EXPECT_EQ(creation_times(game, "craft").size(), 5u);
}

TEST_F(Spawners, JetSpawnerGameOverWithoutItsLabelStillRaisesTheFlag) {
  start({spawner("jetcontrol", {{"jet", "craft"}, {"baslangicbekle", 1}, {"dongubekle", 4}}, "jet")});
  game.frames(1, kStep);
  // No "gameovertext" is given, so writing the text fails and the call reports false. The flag is
  // set before that and stays set, so the waves still stop.
  EXPECT_FALSE(game.world->call_op(game.world->find("Spawner"), "jetcontrol", "gameover", json::array()));
  EXPECT_TRUE(the<jetcontrol>().gameovercontrol);
}

TEST_F(Spawners, AnEmptyTemplateEndsTheWaveLoop) {
  // The template field is left out and both waits are 0. The first creation fails and ends the
  // loop; a loop that carried on would add more failures within the ten seconds.
  start({spawner("enemycontrol", {{"baslangicbekle", 0}, {"dongubekle", 0}})});
  run_until(game, 10);
  EXPECT_EQ(failures_of(game, "enemycontrol").size(), 1u);
}

// ---------------------------------------------------------------- restart key

TEST_F(Spawners, RestartKeyWorksOnlyOnceTheWavesHaveEnded) {
  start({spawner("karsijetcontrol", {{"karsijet", "craft"}, {"baslangicbekle", 0}, {"dongubekle", 2}})});
  run_until(game, 3);
  EXPECT_TRUE(game.world->call_op(game.world->find("Spawner"), "karsijetcontrol", "gameover", json::array()));
  // The key is tapped twice during the wave, at about 3 and at about 9, to show that the game over
  // flag alone is not enough. Each tap is followed by a frame so that it is handled before the
  // next step.
  game.world->input().tap_key("R");  // game over, but the wave is still running
  game.frames(1, kStep);
  run_until(game, 9);
  game.world->input().tap_key("R");  // still in the wave: its stop test comes at 10
  game.frames(1, kStep);
  EXPECT_EQ(game.world->scene_name(), "level");
  // Runs past the stop test at 10, where the loop ends and the restart flag is raised.
  run_until(game, 11);
  ASSERT_TRUE(the<karsijetcontrol>().restartcontrol);
  game.frames(3, kStep);
  EXPECT_EQ(game.world->scene_name(), "level");  // no key, no restart
  // The same key now restarts, because the loop has ended. One frame is enough for the scene to
  // change.
  game.world->input().tap_key("R");
  game.frames(1, kStep);
  EXPECT_EQ(game.world->scene_name(), "1");
}

// ---------------------------------------------------------------- ammunition bonus

json ammo_gauge() {
  return {{"name", "Ammo"},
          {"tag", "bulletbar"},
          {"behaviours", {{{"class", "bulletbarscript"}, {"fields", {{"Bulletbar", "Ammo"}}}}}}};
}

TEST_F(Spawners, SupplyBonusGoesToTheAmmunitionGauge) {
  // The first rocket would come after 100 seconds, so only the bonus can change anything here.
  start({spawner("rocket_control", {{"roket", "craft"}, {"baslangicbekle", 100}}, "roketkontrol"), ammo_gauge()});
  // The start has to run before the bonus is given, because that is where the spawner looks up the
  // gauge.
  game.frames(1, kStep);
  auto& gauge = game.behaviour<bulletbarscript>("Ammo");
  // 90 is close enough to the limit of 100 for the bonus of 25 to pass it. The sum stands at 115
  // until the gauge's next tick cuts it back.
  gauge.bullet = 90;
  EXPECT_TRUE(game.world->call_op(game.world->find("Spawner"), "rocket_control", "enhancebullet", json::array({25})));
  EXPECT_FLOAT_EQ(gauge.bullet, 115.0f);
  EXPECT_EQ(the<rocket_control>().bullet, 100);  // the spawner's own count is never touched
  game.frames(1, kStep);
  EXPECT_FLOAT_EQ(gauge.bullet, 100.0f);  // the surplus is lost at the gauge's next tick
}

TEST_F(Spawners, WithoutAnAmmunitionGaugeRocketsStillComeButTheBonusFails) {
  start({spawner("rocket_control", {{"roket", "craft"}, {"baslangicbekle", 1}}, "roketkontrol")});
  run_until(game, 10);
  // The failed look-up does not stop the waves: rockets come at 1 and, after 5 and 3 seconds, at
  // 9. The bonus fails later, when it needs the gauge, and adds the second failure.
  EXPECT_EQ(creation_times(game, "craft"), (std::vector<double>{1, 9}));
  EXPECT_EQ(failures_of(game, "rocket_control").size(), 1u);  // the gauge look-up
  EXPECT_FALSE(game.world->call_op(game.world->find("Spawner"), "rocket_control", "enhancebullet", json::array({25})));
  EXPECT_EQ(failures_of(game, "rocket_control").size(), 2u);
}

// ---------------------------------------------------------------- space war

json space_war() {
  return spawner("spacewarcontrol",
                 {{"spacewar", "w1"}, {"spacewar2", "w2"}, {"spacewar3", "w3"}, {"spacewar4", "w4"}, {"spacewar5", "w5"}});
}

class SpaceWar : public Spawners {
 protected:
  SpaceWar() {
    // Templates are named with a small w and their objects with a capital W. The creation records
    // are compared with the first, the search for living craft with the second.
    for (int i = 1; i <= 5; ++i) game.templ("w" + std::to_string(i), {{"name", "W" + std::to_string(i)}});
  }
  // Returns the creation records whole and in order, since the tests also read the template and
  // the frame from them.
  std::vector<nlohmann::json> made() const {
    std::vector<nlohmann::json> out;
    for (const auto& e : game.of("create")) out.push_back(e);
    return out;
  }
};

// There is no wait between groups, so two frames give ten records. Record 7, for example, is the
// third craft of the second group: template w3 at (2600, 290, 3500) in frame 2.
TEST_F(SpaceWar, EveryFrameCreatesTheFiveCraftAtTheirOwnPlaces) {
  start({space_war()});
  game.frames(2, kStep);
  const auto m = made();
  ASSERT_EQ(m.size(), 10u);
  const std::vector<std::vector<float>> places = {
      {1600, 290, 2500}, {2100, 290, 3000}, {2600, 290, 3500}, {3100, 290, 4000}, {3600, 290, 4500}};
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i]["template"], "w" + std::to_string(i % 5 + 1));
    EXPECT_EQ(m[i]["position"].get<std::vector<float>>(), places[i % 5]);
    EXPECT_EQ(m[i]["frame"], static_cast<int>(i / 5) + 1);
  }
}

// The bound is tested before a group, and a group is never cut short, so the number alive can go
// past it. With 7 removed, one group brings it to limit - 2, which is still below the bound; the
// next brings it to limit + 3, and then no more come.
TEST_F(SpaceWar, TheNumberAliveIsBounded) {
  start({space_war()});
  // Without a bound, 100 frames would make 500 craft.
  game.frames(100, kStep);
  const auto limit = spacewarcontrol::kMaxAliveCraft;
  EXPECT_EQ(made().size(), limit);
  EXPECT_EQ(the<spacewarcontrol>().alive_craft(), limit);
  // Once some are shot down, groups come again until the bound is reached once more.
  int removed = 0;
  for (const auto& o : game.world->objects()) {
    if (o->name() != "W1" || removed == 7) continue;
    // Removal waits for the end of the next frame, so the list does not change while this loop
    // goes through it.
    game.world->destroy(*o);
    ++removed;
  }
  game.frames(1, kStep);  // the removals take effect at the end of this frame
  // During that frame all craft still count as alive, so no group is made yet.
  EXPECT_EQ(made().size(), limit);
  game.frames(1, kStep);
  EXPECT_EQ(the<spacewarcontrol>().alive_craft(), limit - 7 + 5);
  game.frames(10, kStep);
  EXPECT_EQ(the<spacewarcontrol>().alive_craft(), limit - 7 + 10);
}

TEST_F(SpaceWar, AMissingTemplateAbandonsTheRestOfTheGroup) {
  json w = space_war();
  // The third of the five templates is removed, so each group makes w1 and w2, fails, and never
  // reaches w4 and w5.
  w["behaviours"][0]["fields"].erase("spacewar3");
  start({w});
  game.frames(3, kStep);
  EXPECT_EQ(made().size(), 6u);  // the first two of each group
  // One failure per frame: unlike the wave loops, which end at their first failure, this spawner
  // tries again in the next frame.
  EXPECT_EQ(failures_of(game, "spacewarcontrol").size(), 3u);
}

TEST_F(SpaceWar, GameOverOnlyRaisesTheFlag) {
  start({space_war()});
  game.frames(1, kStep);
  EXPECT_TRUE(game.world->call_op(game.world->find("Spawner"), "spacewarcontrol", "gameover", json::array()));
  EXPECT_TRUE(the<spacewarcontrol>().gameovercontrol);
  game.frames(1, kStep);
  // Ten after two frames means that the second group came in spite of the flag.
  EXPECT_EQ(made().size(), 10u);
}

}  // namespace
}  // namespace game
