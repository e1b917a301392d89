// The craft's mission clock and hints, the fuel drain, the exit hint and level completion,
// collisions, game over, and the level number it remembers.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/craft_level.h"
#include "game/world/names.h"

namespace game {
namespace {

using namespace game::test;

// Compared with the label's text character by character, so any change of wording in the craft has
// to be made here too.
constexpr const char* kFirstHint = "Destroy all enemies and exit from the planet";
constexpr const char* kSecondHint = "Shoot the asteroids to enhance your fuel level";
constexpr const char* kRemoved = "";  // the hint label is gone

struct HintCase {
  float clock;
  const char* shown;
};
// Lets a failing case print its clock value instead of the raw bytes of the struct.
void PrintTo(const HintCase& c, std::ostream* os) { *os << "clock " << c.clock; }

class HintWindows : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintWindows, ClockPicksTheHintOrRemovesTheLabel) {
  // With time standing the clock keeps exactly the value under test.
  CraftLevel level({.craft = {{"timeLeft", GetParam().clock}}});
  // Must come before the first frame, which would otherwise take 0.02 off the clock and push the
  // edge cases into the next window.
  level.world().set_time_scale(0);
  level.frames(1);
  ASSERT_FLOAT_EQ(level.craft().timeLeft, GetParam().clock);
  if (*GetParam().shown == '\0') {
    EXPECT_FALSE(level.label_at("Hud/Hint").alive());
    EXPECT_TRUE(level.game.world->find_path("Hud/Hint").alive());  // the object itself stays
  } else {
    EXPECT_EQ(level.text_of("Hud/Hint"), GetParam().shown);
  }
  level.frames(3);  // removing an absent label again is no failure
  EXPECT_EQ(level.failures(), 0u);
}

// Each window includes its lower edge and excludes its upper one: from 115 up to but not including
// 120 the first hint shows, from 110 up to 115 the second. Each edge is tested on both sides.
INSTANTIATE_TEST_SUITE_P(Edges, HintWindows,
                         ::testing::Values(HintCase{130, kRemoved}, HintCase{120, kRemoved},
                                           HintCase{119.99f, kFirstHint}, HintCase{115, kFirstHint},
                                           HintCase{114.99f, kSecondHint}, HintCase{110, kSecondHint},
                                           HintCase{109.99f, kRemoved}, HintCase{-5, kRemoved}));

TEST(MissionClock, DefaultClockShowsBothHintsThenRemovesTheLabel) {
  CraftLevel level;
  // The clock starts at 120, which by itself is outside the window; the first frame takes it to
  // 119.98 before the hint is chosen.
  level.frames(1);
  EXPECT_EQ(level.text_of("Hud/Hint"), kFirstHint);
  // 251 frames in all bring the clock to 114.98, just under the edge at 115; the next 250 bring it
  // to 109.98, just under 110.
  level.frames(250);  // 5.02 s
  EXPECT_EQ(level.text_of("Hud/Hint"), kSecondHint);
  level.frames(250);  // 10.02 s
  EXPECT_FALSE(level.label_at("Hud/Hint").alive());
  EXPECT_EQ(level.failures(), 0u);
}

TEST(MissionClock, ClockAboveTheStartRemovesTheLabelAndHoldsTheFuel) {
  CraftLevel level({.craft = {{"timeLeft", 121}}});
  level.frames(1);
  EXPECT_FALSE(level.label_at("Hud/Hint").alive());
  // 49 frames take 0.98 s off 121, so the clock is still above 120 and no fuel has been used,
  // while mainmenutime has counted up from the first frame.
  level.frames(48);  // the clock reads 120.02
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 100);
  EXPECT_NEAR(level.craft().mainmenutime, 49 * kStep, 1e-4);
}

TEST(MissionClock, ClockAboveTheStartKeepsDrainingOnceInTheHintWindows) {
  // The label is gone before the clock reaches the windows: no hint, no failure, and the
  // rest of the frame (the drain) goes on.
  CraftLevel level({.craft = {{"timeLeft", 121}}});
  // About half of these frames pass before the clock falls below 120, so only the later ones drain
  // fuel.
  level.frames(100);  // the clock reads 119
  EXPECT_FALSE(level.label_at("Hud/Hint").alive());
  EXPECT_EQ(level.failures(), 0u);
  EXPECT_LT(level.fuel_gauge().fuel, 100);
}

// Ten frames cost 0.2 at either frame time. A drain by seconds would take five times as much at
// 0.1 s as at 0.02 s.
TEST(FuelDrain, TakesPointZeroTwoEveryFrameWhateverTheFrameTime) {
  for (float dt : {0.02f, 0.1f}) {
    CraftLevel level;
    level.frames(10, dt);
    EXPECT_NEAR(level.fuel_gauge().fuel, 100 - 10 * 0.02f, 1e-4) << "frame time " << dt;
  }
}

TEST(FuelDrain, AFullTankLastsFiveThousandFrames) {
  CraftLevel level;
  // 4990 frames use 99.8 of the 100 units. Stopping ten frames short, and then running 20 more,
  // leaves room for the rounding error of thousands of small subtractions.
  level.frames(4990);
  EXPECT_GT(level.fuel_gauge().fuel, 0);
  EXPECT_FALSE(level.craft().gameovercontrol);
  // The tank runs dry around frame 5000; the gauge then ends the game, long after the
  // first second, so the menu follows.
  level.frames(20);
  EXPECT_EQ(level.world().scene_name(), "mainmenu");
}

// The drain is a fixed amount per frame, so a frame time of zero would not stop it by itself; the
// craft has to hold it back while time stands.
TEST(FuelDrain, StopsWhileTimeStands) {
  CraftLevel level;
  level.world().set_time_scale(0);
  level.frames(10);
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 100);
  EXPECT_FLOAT_EQ(level.craft().timeLeft, 120);
}

TEST(ExitHint, ShowsOnceTheScoreEqualsTheRequiredKills) {
  CraftLevel level;
  level.frames(1);
  EXPECT_EQ(level.text_of("Hud/Exit"), "");
  // Matches the default required_kills of LevelSpec; the score is set directly instead of shooting
  // anything down.
  level.field().score = 3;
  level.frames(1);
  EXPECT_EQ(level.text_of("Hud/Exit"), "Leave the planet from the direction that asteroids come");
  level.field().score = 4;  // never cleared afterwards
  level.frames(1);
  EXPECT_EQ(level.text_of("Hud/Exit"), "Leave the planet from the direction that asteroids come");
}

struct CompletionCase {
  const char* name;
  // Position along z, and the fuel before the deciding frame takes its 0.02.
  float z, fuel;
  int score;
  bool next_level;
};

class LevelCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(LevelCompletion, NeedsTheFarEndFuelLeftAndExactlyTheRequiredKills) {
  const auto& c = GetParam();
  CraftLevel level;  // three kills required
  // Lets the starts run first, so that the craft has found its gauges and the field before their
  // values are changed.
  level.frames(1);
  level.craft_transform().set_position({0, 0, c.z});
  // Set between frames, so exactly one drain separates this value from the completion check.
  level.fuel_gauge().fuel = c.fuel;
  level.field().score = c.score;
  level.frames(1);
  // CraftLevel registers "2" right after "1", so it is the scene that completion leads to.
  EXPECT_EQ(level.world().scene_name(), c.next_level ? "2" : "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelCompletion,
    ::testing::Values(CompletionCase{"AllMet", 92000, 50, 3, true}, CompletionCase{"FarBeyond", 99000, 50, 3, true},
                      CompletionCase{"JustShort", 91999, 50, 3, false},
                      // The frame's own drain comes first: 0.03 leaves 0.01, 0.01 leaves nothing.
                      CompletionCase{"LastDropOfFuel", 92000, 0.03f, 3, true},
                      CompletionCase{"DrainedThisFrame", 92000, 0.01f, 3, false},
                      CompletionCase{"NoFuel", 92000, 0, 3, false}, CompletionCase{"TooFewKills", 92000, 50, 2, false},
                      CompletionCase{"ScorePastRequired", 92000, 50, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelNumber, SceneNameIsStoredAsTheLevelReached) {
  // This level sits at build index 1, so a stored 3 can only have come from the scene's name.
  CraftLevel level({}, "3");
  level.frames(1);
  EXPECT_EQ(level.game.prefs.get(keys::kayit), 3);
}

TEST(LevelNumber, CompletingLevelThreeOpensBuildIndexFour) {
  // The levels sit at the build index of their number, the menu at 0.
  sf::test::GameFixture game{sf::WorldConfig{kStep, 8, 1}};
  game.templ("bolt", bullet_template());
  game.templ("boom", {{"name", "Boom"}});
  game.templ("rock", {{"name", "Rock"}});
  game.scene("mainmenu", json::array());
  game.scene("1", json::array());
  game.scene("2", json::array());
  game.scene("3", level_objects({}));
  game.scene("4", json::array());
  // One scene more than needed, so that skipping a level would open "5" and be noticed.
  game.scene("5", json::array());
  sf::World& w = game.start("3");
  // The craft's start stores the level number in this frame, and the score and position are
  // changed only afterwards.
  game.frames(1, kStep);
  EXPECT_EQ(game.prefs.get(keys::kayit), 3);
  game.behaviour<goktasi_control>("Field").score = 3;
  game.object("Craft").transform().set_position({0, 0, 92000});
  game.frames(1, kStep);
  EXPECT_EQ(w.scene_name(), "4");
  EXPECT_EQ(w.scene_index(), 4);
}

TEST(LevelNumber, NonNumericSceneNameKeepsTheStoredLevelAndStartsTheCraft) {
  CraftLevel level({}, "arcade");
  // Set before the first frame, because the craft's start, which runs in that frame, is what would
  // overwrite it.
  level.game.prefs.set(keys::kayit, 2);
  level.frames(2);
  EXPECT_EQ(level.game.prefs.get(keys::kayit), 2);
  EXPECT_NEAR(level.fuel_gauge().fuel, 100 - 2 * 0.02f, 1e-4);  // the rest of the start ran
  EXPECT_EQ(level.failures(), 0u);
}

// Together the two flags show how far the start got. A failure with the gauges unset means that it
// ended before their lookup, as with MainCamera and rastgele; a failure with the gauges set means
// that it ended after, as with roketkontrol and reklam. The tags sol and ates may be missing
// without ending it.
struct LookupCase {
  const char* missing_tag;
  bool start_fails;
  bool gauges_found;
};

class StartLookups : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StartLookups, MissingObjectsEndTheStartOnlyWhereABehaviourIsAsked) {
  const auto& c = GetParam();
  CraftLevel level;
  // Hide the object before the craft's start looks for it.
  for (const auto& o : level.world().objects())
    if (o->tag() == c.missing_tag) o->set_active(false);
  // The craft's start runs in this frame and meets the hidden object.
  level.frames(1);
  const auto failures = level.game.of("failure");
  // Only a failure in the craft's own start counts; hiding an object can make other behaviours or
  // later hooks fail as well.
  const bool craft_start_failed = std::any_of(failures.begin(), failures.end(), [](const json& f) {
    return f["behaviour"] == "kontrolwar" && f["hook"] == "start";
  });
  EXPECT_EQ(craft_start_failed, c.start_fails);
  // A reference that the start never reached is still empty, and so not alive.
  EXPECT_EQ(level.craft().fuelerisim.alive(), c.gauges_found);
  EXPECT_EQ(level.craft().bulleterisim.alive(), c.gauges_found);
}

INSTANTIATE_TEST_SUITE_P(Tags, StartLookups,
                         ::testing::Values(LookupCase{"sol", false, true}, LookupCase{"ates", false, true},
                                           LookupCase{"MainCamera", true, false}, LookupCase{"rastgele", true, false},
                                           LookupCase{"roketkontrol", true, true}, LookupCase{"reklam", true, true}),
                         [](const auto& info) { return std::string(info.param.missing_tag); });

struct TouchCase {
  const char* tag;
  bool fatal;
};

class CraftTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(CraftTouch, LandAndEnemyProjectilesDestroyTheCraft) {
  const auto& c = GetParam();
  json other = {{"name", "Other"}, {"tag", c.tag}, {"components", {{"collider", {{"shape", "box"}}}}}};
  // Other stays at the origin, about 700 units away, so the physics reports no contact and the
  // direct call below is the only touch.
  CraftLevel level({.craft_position = {40, 0, 700}, .extra = {other}});
  level.frames(1);
  kontrolwar& craft = level.craft();
  craft.on_trigger_enter(*level.game.object("Other").get<sf::Collider>());
  EXPECT_EQ(craft.gameovercontrol, c.fatal);
  EXPECT_EQ(level.text_of("Hud/GameOver"), c.fatal ? "GAME OVER" : "");
  // Destruction is only requested here and no frame follows, so the craft can still be looked up
  // and its reference used.
  EXPECT_EQ(level.game.object("Craft").destroy_requested(), c.fatal);
  EXPECT_EQ(level.created("boom"), c.fatal ? 1u : 0u);
  if (c.fatal) {
    const auto boom = level.game.of("create").back();
    // The explosion belongs where the craft was, not at the object it touched.
    EXPECT_EQ(boom["position"], json({40, 0, 700}));
  }
}

// Tags are compared exactly, capitals included, so "Arazi" does no harm. "kursun" is the tag of
// the craft's own bullets.
INSTANTIATE_TEST_SUITE_P(Tags, CraftTouch,
                         ::testing::Values(TouchCase{"arazi", true}, TouchCase{"kursun1", true},
                                           TouchCase{"fbullet1", true}, TouchCase{"sbullet", true},
                                           TouchCase{"wbullet1", true}, TouchCase{"kursun", false},
                                           TouchCase{"terrain", false}, TouchCase{"Arazi", false}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST(CraftCollision, HillInTheWayEndsTheFlightThroughThePhysics) {
  json hill = {{"name", "Hill"},
               {"tag", "arazi"},
               {"position", {0, 0, 2100}},
               {"components", {{"collider", {{"shape", "sphere"}, {"radius", 50}}}}}};
  CraftLevel level({.extra = {hill}});
  // Kept as a reference because the craft is gone by the time of the check, when a lookup by name
  // would find nothing.
  sf::Ref<sf::SceneObject> craft = level.world().find("Craft");
  // One call is enough: the craft keeps flying forward on it. The hill's near side is at 2050 and
  // the craft's sphere reaches 25 ahead, so they meet after about 25 units, a quarter of a second.
  level.craft().ilerigeri(1);
  level.frames(60);  // 100 units a second: contact within the first second
  EXPECT_FALSE(craft.alive());
  EXPECT_EQ(level.text_of("Hud/GameOver"), "GAME OVER");
  EXPECT_EQ(level.created("boom"), 1u);
  // Within the first second nothing leaves the level, and nothing calls game over again.
  level.frames(120);
  EXPECT_EQ(level.world().scene_name(), "1");
}

struct GameOverCase {
  float level_time;
  bool to_menu;
};
void PrintTo(const GameOverCase& c, std::ostream* os) { *os << "after " << c.level_time << " s"; }

class GameOverRule : public ::testing::TestWithParam<GameOverCase> {};

// The limit itself still counts as the first second: 1.0 stays in the level and 1.001 leaves it.
TEST_P(GameOverRule, ReturnsToTheMenuOnlyAfterTheFirstSecond) {
  CraftLevel level;
  level.frames(1);
  // Sets the level's age directly instead of running that many frames.
  level.craft().mainmenutime = GetParam().level_time;
  level.craft().gameover();
  EXPECT_TRUE(level.craft().gameovercontrol);
  EXPECT_EQ(level.text_of("Hud/GameOver"), "GAME OVER");
  // Gives a requested scene change a frame to take effect. It also moves the 1.0 case on to 1.02
  // s, and that case must still stay, since the time is judged when gameover is called.
  level.frames(1);
  EXPECT_EQ(level.world().scene_name(), GetParam().to_menu ? "mainmenu" : "1");
}

INSTANTIATE_TEST_SUITE_P(LevelTimes, GameOverRule,
                         ::testing::Values(GameOverCase{0.5f, false}, GameOverCase{1.0f, false},
                                           GameOverCase{1.001f, true}, GameOverCase{30, true}));

}  // namespace
}  // namespace game
