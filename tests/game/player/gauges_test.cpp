// The fuel and ammunition gauges: the value at start, the bar showing the value before the
// clamp, and the empty fuel gauge ending the game.
#include <gtest/gtest.h>

#include "game/player/craft_level.h"

namespace game {
namespace {

using namespace game::test;

// Writes values straight into the fuel and ammunition gauges, runs frames and checks the bar's
// scale, the clamped value and what an empty fuel gauge does to the craft and the scene. The first
// frame fills both gauges to 100, so a test must run it before setting its own value. Within a
// frame the bar is scaled from the value as found, and the clamp to 0 to 100 follows.
enum class Which { Fuel, Ammo };

struct BarCase {
  Which gauge;
  float pushed_to;
  float shown;    // x scale of the bar in the frame that sees the value
  float clamped;  // the value after that frame
};
// GoogleTest finds this by its name and argument type and prints "fuel 105" for a failing case
// instead of raw bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << (c.gauge == Which::Fuel ? "fuel " : "ammo ") << c.pushed_to; }

class GaugeBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(GaugeBar, ShowsTheValueBeforeClampingIt) {
  const auto& c = GetParam();
  CraftLevel level;
  level.world().set_time_scale(0);  // no drain: the gauge alone handles the value
  level.frames(1);
  float& value = c.gauge == Which::Fuel ? level.fuel_gauge().fuel : level.ammo_gauge().bullet;
  const std::string bar = c.gauge == Which::Fuel ? "FuelGauge/Bar" : "AmmoGauge/Bar";
  value = c.pushed_to;
  level.frames(1);
  EXPECT_NEAR(level.game.object(bar).transform().local_scale().x, c.shown, 1e-6);
  EXPECT_EQ(level.game.object(bar).transform().local_scale().y, 1);
  EXPECT_EQ(level.game.object(bar).transform().local_scale().z, 1);
  EXPECT_FLOAT_EQ(value, c.clamped);
  // The bar catches up one frame late: 105 shows as 1.05 first and as 1 here.
  level.frames(1);
  EXPECT_NEAR(level.game.object(bar).transform().local_scale().x, c.clamped / 100, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Values, GaugeBar,
    ::testing::Values(BarCase{Which::Fuel, 105, 1.05f, 100}, BarCase{Which::Fuel, 103, 1.03f, 100},
                      BarCase{Which::Fuel, -0.01f, -0.0001f, 0}, BarCase{Which::Fuel, 42, 0.42f, 42},
                      BarCase{Which::Ammo, 125, 1.25f, 100}, BarCase{Which::Ammo, -1, -0.01f, 0},
                      BarCase{Which::Ammo, 0, 0, 0}, BarCase{Which::Ammo, 64, 0.64f, 64}));

TEST(Gauges, StartFillsBothWhateverTheSceneSays) {
  CraftLevel level({.fuel_gauge = {{"fuel", 50}}, .ammo_gauge = {{"bullet", 50}}});
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 50);
  level.world().set_time_scale(0);
  level.frames(1);
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 100);
  EXPECT_FLOAT_EQ(level.ammo_gauge().bullet, 100);
}

TEST(FuelGauge, EmptyStopsTheCraftAndEndsTheGame) {
  CraftLevel level;
  level.frames(1);
  level.craft().ilerigeri(1);
  level.fuel_gauge().fuel = 0;  // exactly 0 counts as empty
  level.frames(1);
  EXPECT_EQ(level.craft().ucakhizi, 0);
  EXPECT_TRUE(level.craft().gameovercontrol);
  EXPECT_EQ(level.text_of("Hud/GameOver"), "GAME OVER");
  // Taken after the frame that empties the gauge, since the craft may still move in it. The
  // forward input stays held, so it is the zero speed that keeps z fixed.
  const float z = level.craft_transform().position().z;
  level.frames(5);
  EXPECT_FLOAT_EQ(level.craft_transform().position().z, z);
}

TEST(FuelGauge, NearlyEmptyEndsTheGameAfterTheNextDrain) {
  CraftLevel level;
  level.frames(1);
  // Still above 0, so the gauge does not act on it until the drain has used it up; the clamp then
  // leaves exactly 0.
  level.fuel_gauge().fuel = 0.01f;
  level.frames(2);
  EXPECT_FLOAT_EQ(level.fuel_gauge().fuel, 0);
  EXPECT_TRUE(level.craft().gameovercontrol);
}

TEST(FuelGauge, CallsGameOverEveryFrameUntilTheMenuLoads) {
  CraftLevel level;
  level.frames(1);
  // Twenty frames of 0.02 s make 0.4 s, short of this delay, and thirty make 0.6 s. If each
  // repeated call restarted the wait, the menu would not load.
  level.craft().mainmenutime = 0.5f;
  level.fuel_gauge().fuel = 0;
  level.frames(20);  // the level has run 0.9 s
  EXPECT_EQ(level.world().scene_name(), "1");
  level.frames(10);
  EXPECT_EQ(level.world().scene_name(), "mainmenu");
}

TEST(FuelGauge, WithoutACraftBehaviourItOnlyHoldsTheValueAtZero) {
  sf::test::GameFixture game{sf::WorldConfig{kStep, 8, 1}};
  // The menu scene exists here, so an unwanted game over could load it and would show in the scene
  // name.
  game.scene("mainmenu", json::array());
  game.scene("arcade", {{{"name", "Craft"}, {"tag", "Player"}},
                        {{"name", "Field"}, {"tag", "rastgele"}},
                        {{"name", "FuelGauge"},
                         {"tag", "fuelbar"},
                         {"behaviours", {{{"class", "barscript"}, {"fields", {{"Fuelbar", "FuelGauge/Bar"}}}}}},
                         {"children", {{{"name", "Bar"}}}}}});
  game.start("arcade");
  game.frames(1, kStep);
  barscript& gauge = game.behaviour<barscript>("FuelGauge");
  gauge.fuel = -3;
  game.frames(30, kStep);
  EXPECT_FLOAT_EQ(gauge.fuel, 0);
  EXPECT_EQ(game.world->scene_name(), "arcade");
  EXPECT_TRUE(game.of("failure").empty());
}

}  // namespace
}  // namespace game
