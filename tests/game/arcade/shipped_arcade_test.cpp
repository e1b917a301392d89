// The shipped arcade level plays: the craft flies its lane, fires, runs its clock out and
// stops the supply rockets, with every reference in the scene resolved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/player/kontrolwar2.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/spawners.h"
#include "support/game_fixture.h"

namespace game {
namespace {

// What the HUD says under GAME OVER or TIME UP: the way on from a round that is over.
const std::string kWayOn = "Pause (II) for the menu or a new round";

std::string content_file(const std::string& rel) { return std::string(SKYFRONT_SOURCE_DIR) + "/content/" + rel; }

class ShippedArcade : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"arcade_bullet", "arcade_asteroid", "arcade_supply_rocket", "explosion", "player_explosion",
                          "bullet", "asteroid", "supply_rocket"})
      game.templ(t, sf::parse_json_file(content_file(std::string("templates/") + t + ".json")));
    for (const char* f : {"fragments/gauges.json", "fragments/arcade_controls.json", "fragments/pause.json"})
      game.fragment(f, sf::parse_json_file(content_file(f)));
    game.scene("arcade", sf::parse_json_file(content_file("scenes/arcade.json"))["objects"]);
    game.start("arcade");
  }
  std::size_t created(const std::string& templ) const {
    std::size_t n = 0;
    for (const auto& e : game.of("create"))
      if (e["template"] == templ) ++n;
    return n;
  }
  sf::test::GameFixture game{sf::WorldConfig{0.02f, 8, 7}};
};

TEST_F(ShippedArcade, FliesFiresAndKeepsItsLane) {
  sf::Input& in = game.world->input();
  in.set_axis("Horizontal", 1);
  in.set_axis("Vertical", 1);
  in.set_button("Fire1", true);
  game.frames(600, 1.0 / 60.0);  // 10 s
  const kontrolwar2& craft = game.behaviour<kontrolwar2>("ArcadeCraft");
  const sf::vec3 p = game.object("ArcadeCraft").transform().position();
  // Ten seconds of full stick carry the craft to the corner of its lane, and the tolerance of 20
  // allows for some overshoot at the limit.
  EXPECT_NEAR(p.x, craft.maxX, 20);
  EXPECT_NEAR(p.z, craft.maxZ, 20);
  EXPECT_NEAR(p.y, 290, 1e-2);
  // Eighteen rounds in ten seconds is one about every 0.56 s, a lower bound that leaves some
  // slack.
  EXPECT_GE(created("arcade_bullet"), 18u);
  EXPECT_GE(created("arcade_asteroid"), 1u);
  // The clock falls by one per second of game time, so 80 left after ten seconds means it started
  // at 90.
  EXPECT_NEAR(craft.timeLeft, 80, 0.01);
  EXPECT_EQ(game.object("Hud/Time").get<sf::TextLabel>()->text(), "TIME: " + clock_number(craft.timeLeft));
  EXPECT_TRUE(game.of("failure").empty());
}

TEST_F(ShippedArcade, ClockOutStopsTheSupplyRockets) {
  game.frames(1);
  game.behaviour<kontrolwar2>("ArcadeCraft").timeLeft = 1;
  game.frames(120, 1.0 / 60.0);
  EXPECT_TRUE(game.behaviour<rocket_control>("Supplies").gameovercontrol);
  EXPECT_FLOAT_EQ(game.behaviour<kontrolwar2>("ArcadeCraft").ucakhizi, 0);
  EXPECT_EQ(game.object("Hud/RoundOver").get<sf::TextLabel>()->text(), "TIME UP") << "the round's end is shown";
  EXPECT_EQ(game.object("Hud/RoundOverHint").get<sf::TextLabel>()->text(), kWayOn) << "with the way on";
  EXPECT_TRUE(game.of("failure").empty());
}

// A round over, the way on the hint promises: II, then NEW ROUND starts the arcade again
// (a fresh clock and a craft at its start), not the first level; it opens paused, as the
// arcade does whenever it is entered from a pause, with its panel up; MAIN MENU leaves.
TEST_F(ShippedArcade, TheRoundOverNewRoundPlaysTheArcadeAgain) {
  game.frames(1);
  game.behaviour<kontrolwar2>("ArcadeCraft").timeLeft = 1;
  game.frames(120, 1.0 / 60.0);
  ASSERT_EQ(game.object("Hud/RoundOver").get<sf::TextLabel>()->text(), "TIME UP");
  auto press = [&](const std::string& path) {
    sf::Control& c = *game.object(path).get<sf::Control>();
    ASSERT_TRUE(c.visible && !c.disabled) << path;
    c.set_held(true);
    c.set_held(false);
    game.frames(2);
  };
  press("Pause");
  ASSERT_TRUE(game.object("PausePanel").active_self());
  EXPECT_EQ(game.object("PausePanel/Restart").get<sf::Control>()->caption, "↻ NEW ROUND");
  press("PausePanel/Restart");
  EXPECT_EQ(game.world->scene_name(), "arcade") << "a new round of the arcade";
  EXPECT_NEAR(game.behaviour<kontrolwar2>("ArcadeCraft").timeLeft, 90, 1e-3);
  EXPECT_EQ(game.world->time_scale(), 0) << "entered from the pause panel, it opens paused";
  press("PausePanel/Resume");
  EXPECT_EQ(game.world->time_scale(), 1);
  game.frames(60);
  EXPECT_LT(game.behaviour<kontrolwar2>("ArcadeCraft").timeLeft, 90) << "the new round's clock runs";
  EXPECT_TRUE(game.of("failure").empty());
}

// The craft meets an asteroid: both go, and the field plays its one wave out to the end of
// the clock with nothing left to ask of the craft. The rocks that come in after it, and
// the end of the wave, run without a failure.
TEST_F(ShippedArcade, LosingTheCraftLeavesTheFieldToEndCleanly) {
  game.frames(60);
  const sf::vec3 at = game.object("ArcadeCraft").transform().position();
  game.world->instantiate(game.behaviour<goktasi_control>("AsteroidField").goktasi, {at.x, 0, at.z});
  game.frames(5);
  ASSERT_FALSE(game.world->find_path("ArcadeCraft")) << "the craft is lost";
  EXPECT_EQ(game.object("Hud/RoundOver").get<sf::TextLabel>()->text(), "GAME OVER") << "and the HUD says so";
  EXPECT_EQ(game.object("Hud/RoundOverHint").get<sf::TextLabel>()->text(), kWayOn) << "with the way on";
  const std::size_t before = created("arcade_asteroid");
  game.frames(100 * 60);  // past the wave's end (2 s + 180 rocks at 2 a second) and the pause after it
  EXPECT_GT(created("arcade_asteroid"), before + 100) << "the wave went on without the craft";
  EXPECT_LE(created("arcade_asteroid"), 181u) << "and no second wave followed";
  for (const auto& f : game.of("failure")) ADD_FAILURE() << f.dump();
}

// Leaving the round (the scene goes, the craft with it) is no loss of the craft: nothing
// says GAME OVER on the way out.
TEST_F(ShippedArcade, LeavingTheRoundShowsNoGameOver) {
  game.frames(60);
  game.world->load_scene_now("arcade");
  game.frames(1);
  for (const auto& e : game.of("label")) EXPECT_NE(e["text"], "GAME OVER");
  EXPECT_EQ(game.object("Hud/RoundOver").get<sf::TextLabel>()->text(), "");
  EXPECT_EQ(game.object("Hud/RoundOverHint").get<sf::TextLabel>()->text(), "");
}

// The arcade's HUD shows what the arcade counts (its clock, fuel, ammunition and supplies)
// and no kill score: its field asks for no kills and counts none, so "ENEMY : 0/0" would
// mean nothing to the player. The field's label stays in the scene, hidden.
TEST_F(ShippedArcade, TheHudShowsNoKillScore) {
  game.world->input().set_button("Fire1", true);
  game.frames(600, 1.0 / 60.0);  // asteroids shot for fuel meanwhile
  std::vector<std::string> shown;
  for (const auto& o : game.world->objects())
    if (const sf::TextLabel* l = o->get<sf::TextLabel>().get(); l && !l->text().empty() && o->active_in_hierarchy())
      shown.push_back(l->text());
  for (const std::string& text : shown) EXPECT_EQ(text.find("ENEMY"), std::string::npos) << text;
  EXPECT_NE(std::find(shown.begin(), shown.end(), "TIME: " + clock_number(game.behaviour<kontrolwar2>("ArcadeCraft").timeLeft)),
            shown.end());
  EXPECT_EQ(game.behaviour<goktasi_control>("AsteroidField").score, 0);
  EXPECT_TRUE(game.of("failure").empty());
}

}  // namespace
}  // namespace game
