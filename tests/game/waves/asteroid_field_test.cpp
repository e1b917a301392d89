// The asteroid field: wave timing, the float count, the stop after game over, where the
// asteroids appear, and the kill score text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/core/random.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/wave_timeline.h"

namespace game {
namespace {

using sf::test::GameFixture;
using namespace game::test;
using json = nlohmann::json;

// The score starts at 7, a value no normal start leaves behind, so a test can tell whether the
// start reset it (0) or stopped earlier (still 7).
json field_fields(float length, float first_wait, float pause) {
  return {{"goktasi", "rock"}, {"length", length},         {"baslangicbekle", first_wait},
          {"dongubekle", pause}, {"dusmanucaksayisi", 12}, {"score", 7},
          {"metin", "Field"}};
}

// Builds the smallest scene the field runs in. The craft must stay at index 0, because one test
// removes it with erase(0).
json level_objects(json fields, bool craft_has_kontrolwar = true) {
  json craft = {{"name", "Craft"}, {"tag", "Player"}};
  // The outermost braces make an array and the next ones an object, giving a list with one
  // behaviour in it.
  if (craft_has_kontrolwar) craft["behaviours"] = {{{"class", "kontrolwar"}}};
  return {craft,
          {{"name", "Fuel"}, {"tag", "fuelbar"}},
          {{"name", "Field"},
           {"tag", "rastgele"},
           {"components", {{"label", json::object()}}},
           {"behaviours", {{{"class", "goktasi_control"}, {"fields", std::move(fields)}}}}}};
}

class AsteroidField : public ::testing::Test {
 protected:
  // The scene names its asteroid template only by the key "rock", so the template is registered
  // here, before a test calls start().
  AsteroidField() { game.templ("rock", {{"name", "Rock"}}); }
  void start(json objects) {
    game.scene("1", std::move(objects));
    game.start("1");
  }
  goktasi_control& field() { return game.behaviour<goktasi_control>("Field"); }
  // Sets the flag straight on the craft's behaviour, so it needs a scene built with
  // craft_has_kontrolwar left true.
  void end_game() { game.behaviour<kontrolwar>("Craft").gameovercontrol = true; }
  // The last value is the random seed. It is fixed, so the x positions drawn are the same on each
  // run.
  GameFixture game{sf::WorldConfig{0.25f, 8, 1}};
};

TEST_F(AsteroidField, WavesAreHalfASecondApartWithThePauseBetween) {
  start(level_objects(field_fields(3, 1, 2)));
  // The third wave's stop test falls at 9.5 and the fourth wave would begin at 11.5, so stopping
  // at 10 catches exactly three whole waves.
  run_until(game, 10);
  // 1, 1.5, 2; stop test at 2.5; pause of 2; the next wave from 4.5, and so on.
  EXPECT_EQ(creation_times(game, "rock"), (std::vector<double>{1, 1.5, 2, 4.5, 5, 5.5, 8, 8.5, 9}));
}

struct CountCase {
  float length;
  int per_wave;
};
// GoogleTest prints a parameter through this operator, so a failing case shows its length instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const CountCase& c) { return os << "length " << c.length; }
class WaveSize : public AsteroidField, public ::testing::WithParamInterface<CountCase> {};

// The number already made is compared with the unrounded length. With 2.5 the tests 0, 1 and 2
// pass and 3 fails, giving three asteroids; 0.01 still gives one, and zero or less gives none.
TEST_P(WaveSize, CountIsTestedAsAFloatBeforeEveryAsteroid) {
  start(level_objects(field_fields(GetParam().length, 0, 30)));
  // The longest case has its stop test at 1.5, and the pause of 30 puts a second wave at 31.5,
  // well past this end.
  run_until(game, 20);  // the first wave only
  EXPECT_EQ(static_cast<int>(creation_times(game, "rock").size()), GetParam().per_wave);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WaveSize,
                         ::testing::Values(CountCase{3, 3}, CountCase{2.5f, 3}, CountCase{0.01f, 1}, CountCase{1, 1},
                                           CountCase{0, 0}, CountCase{-2, 0}));

TEST_F(AsteroidField, EmptyWavesStillCycleAtThePause) {
  start(level_objects(field_fields(0, 1, 2)));  // stop tests at 1, 3, 5, ...
  run_until(game, 3.5);
  EXPECT_TRUE(creation_times(game, "rock").empty());
  // Changed during the pause, the new length is picked up by the wave at 5, which shows that the
  // field reads it afresh and that its loop survived the empty waves.
  field().length = 2;
  run_until(game, 6.5);
  EXPECT_EQ(creation_times(game, "rock"), (std::vector<double>{5, 5.5}));
}

TEST_F(AsteroidField, EmptyWavesEndAtTheFirstStopTestAfterGameOver) {
  start(level_objects(field_fields(0, 1, 2)));
  run_until(game, 3.5);
  end_game();
  run_until(game, 5.5);  // the stop test at 5 ends the field
  // A loop still alive would now make asteroids from 7 on, so an empty result proves it has ended
  // and is not merely running empty waves.
  field().length = 2;
  run_until(game, 20);
  EXPECT_TRUE(creation_times(game, "rock").empty());
}

struct StopCase {
  const char* when;
  double game_over_at;
  int total;
};
std::ostream& operator<<(std::ostream& os, const StopCase& c) { return os << c.when; }
class StopAfterGameOver : public AsteroidField, public ::testing::WithParamInterface<StopCase> {};

// Game over does not cut a wave short or cancel one that is due. Set at 3.0, after the stop test
// at 2.5 has passed, it is not seen until 6, so the wave from 4.5 is made in full and the total is
// 6.
TEST_P(StopAfterGameOver, TheFieldStopsOnlyAtTheEndOfAWave) {
  start(level_objects(field_fields(3, 1, 2)));  // waves from 1 and from 4.5; stop tests at 2.5 and 6
  run_until(game, GetParam().game_over_at);
  end_game();
  // Without the stop, waves would go on every 3.5 seconds and make 27 asteroids by 30.
  run_until(game, 30);
  EXPECT_EQ(static_cast<int>(creation_times(game, "rock").size()), GetParam().total) << GetParam().when;
}

INSTANTIATE_TEST_SUITE_P(Moments, StopAfterGameOver,
                         ::testing::Values(StopCase{"during the first wait", 0.5, 3},
                                           StopCase{"during a wave", 1.25, 3},
                                           StopCase{"just before the stop test", 2.25, 3},
                                           StopCase{"during the pause", 3.0, 6}));

TEST_F(AsteroidField, AsteroidsAppearOnTheFarLineAtTheCraftsHeight) {
  start(level_objects(field_fields(1500, 0, 0)));
  // With no first wait and frames as long as the gap between asteroids, each frame makes one, so
  // 1500 frames give the whole wave.
  game.frames(1500, 0.5);
  const auto made = creations(game, "rock");
  ASSERT_EQ(made.size(), 1500u);
  float lo = 1e9f, hi = -1e9f;
  for (const auto& c : made) {
    ASSERT_EQ(c.position.y, 0.0f);
    ASSERT_EQ(c.position.z, 75000.0f);
    ASSERT_EQ(c.position.x, std::floor(c.position.x));
    lo = std::min(lo, c.position.x);
    hi = std::max(hi, c.position.x);
  }
  EXPECT_GE(lo, -40000.0f);
  EXPECT_LE(hi, 34999.0f);
  // 1500 draws over 75000 values put about 20 in each outer thousand, so a draw confined to a
  // narrower range would show here.
  EXPECT_LT(lo, -39000.0f);  // spread over the whole line
  EXPECT_GT(hi, 34000.0f);
}

TEST_F(AsteroidField, CreatedAsteroidsAreUnrotated) {
  start(level_objects(field_fields(1, 0, 10)));
  game.frames(1, kStep);
  const sf::Ref<sf::SceneObject> rock = game.world->find("Rock");
  ASSERT_TRUE(rock.alive());
  EXPECT_EQ(rock->transform().rotation(), sf::kIdentity);
}

// The first draw of a world seeded so that the x range's ends come up at once.
std::uint64_t seed_drawing_first(int x) {
  // Each seed has one chance in 75000, so about 67 matches are expected in this range. Counting
  // from 1 leaves 0 free to mean that none was found.
  for (std::uint64_t s = 1; s < 5'000'000; ++s)
    if (sf::Random(s).range_int(-40000, 35000) == x) return s;
  return 0;
}

class AsteroidFieldEnds : public ::testing::TestWithParam<int> {};

TEST_P(AsteroidFieldEnds, BothEndsOfTheLineComeUp) {
  // This works only while the asteroid's x is the first number the world draws; an earlier draw
  // elsewhere would shift the result.
  const std::uint64_t seed = seed_drawing_first(GetParam());
  ASSERT_NE(seed, 0u);
  // A fixture of its own, since the one in AsteroidField is tied to seed 1.
  GameFixture game(sf::WorldConfig{0.25f, 8, seed});
  game.templ("rock", {{"name", "Rock"}});
  game.scene("1", level_objects(field_fields(1, 0, 10)));
  game.start("1");
  game.frames(1, kStep);
  const auto made = creations(game, "rock");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].position.x, static_cast<float>(GetParam()));
}

// The upper bound given to range_int is excluded, so the highest x is 34999, not 35000.
INSTANTIATE_TEST_SUITE_P(Ends, AsteroidFieldEnds, ::testing::Values(-40000, 34999));

// ---------------------------------------------------------------- failures of the scene

// The arcade's craft has no kontrolwar, and a main level's craft may be lost: either way
// the field ends after its wave, with no failure to report.
TEST_F(AsteroidField, ACraftWithoutItsBehaviourEndsTheFieldCleanlyAfterTheFirstWave) {
  // The craft is still there with its "Player" tag, so the start succeeds; only the behaviour
  // asked about game over is absent.
  start(level_objects(field_fields(2, 0, 1), /*craft_has_kontrolwar=*/false));
  run_until(game, 20);
  EXPECT_EQ(creation_times(game, "rock").size(), 2u);
  EXPECT_TRUE(failures_of(game, "goktasi_control").empty());
}

TEST_F(AsteroidField, ALostCraftEndsTheFieldCleanlyAfterItsWave) {
  start(level_objects(field_fields(2, 0, 1)));
  run_until(game, 0.25);
  // At 0.25 the first asteroid exists and the second, due at 0.5, does not, so the craft is lost
  // in the middle of a wave.
  game.world->destroy(game.object("Craft"));
  run_until(game, 20);
  EXPECT_EQ(creation_times(game, "rock").size(), 2u) << "the wave begun completes, and no other follows";
  EXPECT_TRUE(failures_of(game, "goktasi_control").empty());
}

TEST_F(AsteroidField, AMissingCraftStopsTheStartBeforeTheScoreIsReset) {
  json objects = level_objects(field_fields(2, 0, 1));
  objects.erase(0);  // no "Player"
  start(objects);
  run_until(game, 5);
  // The score of 7 and the empty label show that the craft is looked up before either is touched.
  EXPECT_EQ(field().score, 7);
  EXPECT_EQ(game.object("Field").get<sf::TextLabel>()->text(), "");
  EXPECT_TRUE(creation_times(game, "rock").empty());
  EXPECT_EQ(failures_of(game, "goktasi_control").size(), 1u);
}

// ---------------------------------------------------------------- the kill score

TEST_F(AsteroidField, StartResetsTheScoreAndShowsIt) {
  start(level_objects(field_fields(0, 100, 100)));
  game.frames(1, kStep);
  EXPECT_EQ(field().score, 0);
  EXPECT_EQ(game.object("Field").get<sf::TextLabel>()->text(), "ENEMY : 0/12");
}

struct ScoreCase {
  std::vector<int> calls;
  int required;
  const char* text;
};
std::ostream& operator<<(std::ostream& os, const ScoreCase& c) { return os << c.text; }
class KillScore : public AsteroidField, public ::testing::WithParamInterface<ScoreCase> {};

// The score is neither capped at the required number nor kept above zero: eleven kills of ten read
// 11/10, and -3 is shown as it is.
TEST_P(KillScore, EveryCallAddsAndRewritesTheText) {
  json fields = field_fields(0, 100, 100);
  fields["dusmanucaksayisi"] = GetParam().required;
  start(level_objects(fields));
  // The start hook must run first, or its reset would wipe out the amounts added below.
  game.frames(1, kStep);
  for (int amount : GetParam().calls) field().enhancescore(amount);
  EXPECT_EQ(game.object("Field").get<sf::TextLabel>()->text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Scores, KillScore,
                         ::testing::Values(ScoreCase{{1, 1, 1}, 12, "ENEMY : 3/12"},
                                           ScoreCase{std::vector<int>(11, 1), 10, "ENEMY : 11/10"},
                                           ScoreCase{{2}, 0, "ENEMY : 2/0"},
                                           ScoreCase{{-3}, 5, "ENEMY : -3/5"}));

TEST_F(AsteroidField, ScoreIsBoundForScenesAndScripts) {
  start(level_objects(field_fields(0, 100, 100)));
  game.frames(1, kStep);
  EXPECT_TRUE(game.world->call_op(game.world->find("Field"), "goktasi_control", "enhancescore", json::array({4})));
  EXPECT_EQ(game.object("Field").get<sf::TextLabel>()->text(), "ENEMY : 4/12");
}

TEST_F(AsteroidField, WithoutALabelNothingStartsButKillsStillCount) {
  json fields = field_fields(2, 0, 1);
  // Takes away the field's reference to its label, while the label component itself stays on the
  // object.
  fields.erase("metin");
  start(level_objects(fields));
  run_until(game, 5);
  EXPECT_TRUE(creation_times(game, "rock").empty());  // the start stopped at the text
  EXPECT_EQ(field().score, 0);
  // The call reports failure at the text, yet the score has already been raised from 0 to 1,
  // because adding comes before writing.
  EXPECT_FALSE(game.world->call_op(game.world->find("Field"), "goktasi_control", "enhancescore", json::array({1})));
  EXPECT_EQ(field().score, 1);
  // One failure comes from the start and one from the enhancescore call.
  EXPECT_EQ(failures_of(game, "goktasi_control").size(), 2u);
}

}  // namespace
}  // namespace game
