// The hit rules, driven through the physics: what each meeting removes, which
// explosions it leaves, and what it does to fuel, ammunition, score and the game.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/content.h"
#include "game/hits/enemy_hits.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/spawners.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using sf::test::GameFixture;
using json = nlohmann::json;

// Reads the template the game ships, so these tests also depend on its collider sizes, offsets and
// explosion fields; changing the content can change their results.
json shipped_template(const std::string& name) {
  return sf::parse_json_file(std::string(SKYFRONT_SOURCE_DIR) + "/content/templates/" + name + ".json");
}

// The label starts empty; text_of reads it back once a rule or spawner has written to it.
json labelled(const std::string& name) { return {{"name", name}, {"components", {{"label", json::object()}}}}; }

// A main level with every object the hit rules look up, the craft at the origin.
json level() {
  // The craft's collider is solid and has no rigidbody. The bodies the tests bring to it carry
  // both the rigidbody and the trigger.
  json craft = {{"name", "Craft"},
                {"tag", "Player"},
                {"components", {{"collider", {{"shape", "sphere"}, {"radius", 20}}}}},
                {"behaviours", {{{"class", "kontrolwar"}, {"fields", {{"gameovertext", "CraftText"}}}}}}};
  json field = labelled("Field");
  field["tag"] = "rastgele";
  // The text field metin names Field itself, so the score text lands on the label of the object
  // that keeps the score.
  field["behaviours"] = {{{"class", "goktasi_control"},
                          {"fields", {{"baslangicbekle", 1000}, {"dusmanucaksayisi", 10}, {"metin", "Field"}}}}};
  json fuel = {{"name", "Fuel"},
               {"tag", "fuelbar"},
               {"behaviours", {{{"class", "barscript"}, {"fields", {{"Fuelbar", "Fuel"}}}}}}};
  json ammo = {{"name", "Ammo"},
               {"tag", "bulletbar"},
               {"behaviours", {{{"class", "bulletbarscript"}, {"fields", {{"Bulletbar", "Ammo"}}}}}}};
  json rockets = {{"name", "Rockets"},
                  {"tag", "roketkontrol"},
                  {"behaviours", {{{"class", "rocket_control"}, {"fields", {{"baslangicbekle", 1000}}}}}}};
  json jets = labelled("Jets");
  jets["tag"] = "jet";
  jets["behaviours"] = {
      {{"class", "jetcontrol"}, {"fields", {{"baslangicbekle", 1000}, {"dongubekle", 1000}, {"gameovertext", "Jets"}}}}};
  // The order matters: tests remove an object by its index, 2 for Field and 5 for Rockets. Put new
  // objects at the end, or those tests will drop the wrong one.
  return {craft, labelled("CraftText"), field, fuel, ammo, rockets, jets};
}

// The four enemy rules share this one body and differ only in the behaviour class, so a
// parameterised test compares the rules and nothing else. The radius of 50 sets how far from the
// craft or a bullet an enemy still touches.
json enemy(const std::string& rule) {
  return {{"name", "Enemy"},
          {"components",
           {{"rigidbody", {{"use_gravity", false}}}, {"collider", {{"shape", "sphere"}, {"radius", 50}, {"trigger", true}}}}},
          {"behaviours", {{{"class", rule}, {"fields", {{"jetexplosion", "explosion"}}}}}}};
}

// A plain trigger sphere without behaviours: whatever happens to it in a meeting is the other
// object's doing. An empty tag is left out of the object.
json body(const std::string& name, const std::string& tag) {
  json o = {{"name", name},
            {"components",
             {{"rigidbody", {{"use_gravity", false}}}, {"collider", {{"shape", "sphere"}, {"radius", 10}, {"trigger", true}}}}}};
  if (!tag.empty()) o["tag"] = tag;
  return o;
}

// Each test follows the same path: start builds the level and runs its start hooks, put places
// objects that already overlap, meet runs the single step in which they touch, and the checks read
// the recorded events and the live behaviours. Templates a test adds itself go in before start.
class HitRules : public ::testing::Test {
 protected:
  HitRules() {
    for (const char* t : {"asteroid", "enemy_jet", "jet", "supply_rocket", "explosion", "player_explosion", "burst_object",
                          "jet_explosion", "jet_explosion_292"})
      game.templ(t, shipped_template(t));
    // The rules recognise a bullet by its tag "kursun"; the template name "bullet" only serves put
    // and made.
    game.templ("bullet", body("Bullet", "kursun"));
    game.templ("terrain", body("Ground", "terrain"));
    // The stone has no tag and stands for anything the rules do not single out.
    game.templ("stone", body("Stone", ""));
    // Each enemy is stored under its rule's class name, so one test parameter is both the class
    // and the name given to put.
    for (const char* r : {"contactevent_spacewar", "contactevent_starship", "enemycontactevent", "fightercontactevent"})
      game.templ(r, enemy(r));
  }
  // Takes the objects by value, so a test can alter a copy of level(), such as one with an object
  // removed, and pass it in.
  void start(json objects = level()) {
    game.scene("1", std::move(objects));
    game.start("1");
    // The level's behaviours must have run their start hooks before a test sets fuel or ammunition
    // or puts anything in.
    game.frames(1, 0.02);  // start hooks
  }
  sf::Ref<sf::SceneObject> put(const std::string& templ, sf::vec3 at) {
    return game.world->instantiate(game.content.find_template(templ), at);
  }
  // Lets the physics see the overlap: one frame of one physics step.
  void meet() { game.frames(1, 0.02); }

  // Counts recorded events rather than live objects, so an explosion that has already been removed
  // still counts.
  int made(const std::string& templ) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : game.of("create")) n += e["template"] == templ;
    return n;
  }
  // Here which is counted down on each match of the template, so 0 gives the first one made and 1
  // the second. The count falls only when the template matches, since the name is tested first.
  sf::vec3 made_at(const std::string& templ, int which = 0) const {
    for (const auto& e : game.of("create"))
      if (e["template"] == templ && which-- == 0) {
        const auto& p = e["position"];
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
      }
    // With no match the result lies a billion units away on each axis, so a distance check fails
    // instead of passing on a default origin.
    return sf::vec3{-1e9f};
  }
  std::string text_of(const std::string& path) { return game.object(path).get<sf::TextLabel>()->text(); }
  bool craft_alive() { return game.world->find("Craft").alive(); }
  float fuel() { return game.behaviour<barscript>("Fuel").fuel; }
  float ammunition() { return game.behaviour<bulletbarscript>("Ammo").bullet; }
  int score() { return game.behaviour<goktasi_control>("Field").score; }
  // Counts failures of the hit rules alone: classes whose name begins with "contact", plus the two
  // enemy rules named in full. A failure in a gauge or spawner does not show up here, so a zero
  // says nothing about those.
  std::size_t my_failures() const {
    std::size_t n = 0;
    for (const auto& e : game.of("failure")) {
      const std::string cls = e.value("behaviour", "");
      // A result of 0 from rfind with start 0 means the name begins with "contact"; it is a prefix
      // test, not a search.
      n += cls.rfind("contact", 0) == 0 || cls == "enemycontactevent" || cls == "fightercontactevent";
    }
    return n;
  }

  // Initialised before the constructor body runs, which is why that body can already register
  // templates on it.
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
};

// ---------------------------------------------------------------- asteroids

TEST_F(HitRules, BulletTradesAnAsteroidForFuel) {
  start();
  // Starting at half leaves room for the gain of 5 to show without reaching the clamp at 100.
  game.behaviour<barscript>("Fuel").fuel = 50;
  const sf::vec3 at{500, 0, 500};
  auto rock = put("asteroid", at);
  auto bullet = put("bullet", at);
  meet();
  EXPECT_FALSE(rock.alive());
  EXPECT_FALSE(bullet.alive());
  ASSERT_EQ(made("explosion"), 1);
  EXPECT_NEAR(glm::distance(made_at("explosion"), at), 0.0f, 20.0f);
  EXPECT_EQ(made("player_explosion"), 0);
  EXPECT_NEAR(fuel(), 55.0f, 0.05f);  // the craft drains a little every frame
  EXPECT_EQ(score(), 0);
  EXPECT_TRUE(craft_alive());
  EXPECT_EQ(my_failures(), 0u);
}

TEST_F(HitRules, FuelPastFullIsClampedByTheGauge) {
  start();
  // 98 plus the asteroid's 5 gives 103, which is the scale of 1.03 checked below.
  game.behaviour<barscript>("Fuel").fuel = 98;
  put("asteroid", {500, 0, 500});
  put("bullet", {500, 0, 500});
  meet();
  // The contact comes before the frame ticks: the gauge shows the 103 once, then clamps.
  EXPECT_NEAR(game.object("Fuel").transform().local_scale().x, 1.03f, 1e-4f);
  EXPECT_FLOAT_EQ(fuel(), 100.0f);
  game.frames(1, 0.02);
  EXPECT_LE(fuel(), 100.0f);
  // The second frame's drain may take the fuel slightly under 100, so a range is checked instead
  // of an exact value.
  EXPECT_GT(fuel(), 99.0f);
}

TEST_F(HitRules, CraftMeetingAnAsteroidEndsTheGame) {
  start();
  auto rock = put("asteroid", {0, 0, 0});
  meet();
  EXPECT_FALSE(rock.alive());
  EXPECT_FALSE(craft_alive());
  EXPECT_EQ(made("explosion"), 1);
  // The asteroid leaves "explosion" and the craft "player_explosion"; the separate templates let
  // the test count each side of the meeting.
  EXPECT_EQ(made("player_explosion"), 1);
  EXPECT_EQ(text_of("CraftText"), "GAME OVER");
  EXPECT_EQ(my_failures(), 0u);
}

TEST_F(HitRules, CraftAndAsteroidEachExplodeInTheirOwnPlace) {
  start();
  // With 150 between the two centres, swapped positions would fail the checks; the previous test
  // puts both at the origin and could not tell.
  put("asteroid", {150, 0, 0});  // the asteroid's edge reaches the craft at the origin
  meet();
  ASSERT_EQ(made("explosion"), 1);
  ASSERT_EQ(made("player_explosion"), 1);
  EXPECT_NEAR(glm::distance(made_at("explosion"), sf::vec3{150, 0, 0}), 0.0f, 20.0f);
  EXPECT_NEAR(glm::distance(made_at("player_explosion"), sf::vec3{0, 0, 0}), 0.0f, 1e-3f);
}

// Tags compare exactly: "player" is not the craft.
TEST_F(HitRules, ALowerCasePlayerTagIsNotTheCraft) {
  game.templ("imposter", body("Imposter", "player"));
  start();
  // An asteroid and an enemy rule are tried in one step, 1000 apart, each with its own imposter,
  // so both kinds of rule must refuse the tag.
  auto rock = put("asteroid", {500, 0, 500});
  auto foe = put("enemycontactevent", {-500, 0, 500});
  auto first = put("imposter", {500, 0, 500});
  auto second = put("imposter", {-500, 0, 500});
  meet();
  EXPECT_TRUE(rock.alive() && foe.alive() && first.alive() && second.alive());
  EXPECT_EQ(made("explosion") + made("player_explosion"), 0);
  EXPECT_NE(text_of("CraftText"), "GAME OVER");
}

TEST_F(HitRules, AsteroidsIgnoreEverythingElse) {
  start();
  auto rock = put("asteroid", {500, 0, 500});
  // The stone fully overlaps the asteroid, so the two do meet and it is the rule that lets them
  // pass.
  auto stone = put("stone", {500, 0, 500});
  meet();
  EXPECT_TRUE(rock.alive());
  EXPECT_TRUE(stone.alive());
  EXPECT_EQ(made("explosion"), 0);
}

// ---------------------------------------------------------------- enemies

class EnemyHitRule : public HitRules, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnemyHitRule, BulletScoresAKill) {
  start();
  auto foe = put(GetParam(), {300, 0, 300});
  auto bullet = put("bullet", {300, 0, 300});
  meet();
  EXPECT_FALSE(foe.alive());
  EXPECT_FALSE(bullet.alive());
  EXPECT_EQ(made("explosion"), 1);
  EXPECT_EQ(score(), 1);
  // The label is checked as well as the number, since the score must also be written out to the
  // scene.
  EXPECT_EQ(text_of("Field"), "ENEMY : 1/10");
  EXPECT_TRUE(craft_alive());
}

TEST_P(EnemyHitRule, CraftTouchingItEndsTheGameWithoutAKill) {
  start();
  auto foe = put(GetParam(), {0, 0, 0});
  meet();
  EXPECT_FALSE(foe.alive());
  EXPECT_FALSE(craft_alive());
  EXPECT_EQ(made("explosion"), 1);  // at the enemy only
  EXPECT_EQ(made("player_explosion"), 0);
  EXPECT_EQ(text_of("CraftText"), "GAME OVER");
  // The enemy is destroyed here too, but only a bullet may add to the score.
  EXPECT_EQ(score(), 0);
}

TEST_P(EnemyHitRule, TwoKillsInOnePhysicsStepCountTwice) {
  start();
  // The pairs are 600 apart, while an enemy and a bullet reach 50 and 10, so each bullet can only
  // meet its own enemy. Both kills fall in the same step, and the second must add to the first,
  // not overwrite it.
  put(GetParam(), {300, 0, 300});
  put("bullet", {300, 0, 300});
  put(GetParam(), {-300, 0, 300});
  put("bullet", {-300, 0, 300});
  meet();
  EXPECT_EQ(score(), 2);
  EXPECT_EQ(text_of("Field"), "ENEMY : 2/10");
  EXPECT_EQ(made("explosion"), 2);
}

TEST_P(EnemyHitRule, CraftTouchingItLeavesTheExplosionAtTheEnemy) {
  start();
  // At 40 the enemy still touches the craft, since their radii add up to 70, yet the centres
  // differ enough to show whose position the explosion takes.
  put(GetParam(), {40, 0, 0});
  meet();
  ASSERT_EQ(made("explosion"), 1);
  EXPECT_NEAR(glm::distance(made_at("explosion"), sf::vec3{40, 0, 0}), 0.0f, 1e-3f);
}

TEST_P(EnemyHitRule, OthersPassUnharmed) {
  start();
  auto foe = put(GetParam(), {300, 0, 300});
  auto stone = put("stone", {300, 0, 300});
  meet();
  EXPECT_TRUE(foe.alive());
  EXPECT_TRUE(stone.alive());
  EXPECT_EQ(made("explosion"), 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, EnemyHitRule,
                         ::testing::Values("contactevent_spacewar", "contactevent_starship", "enemycontactevent",
                                           "fightercontactevent"));

TEST_F(HitRules, TheEnemyJetIsHitWhereItIsSeenOnTheCraftsPlane) {
  start();
  // Released 300 above the plane; its collider and body sit 300 lower.
  auto foe = put("enemy_jet", {300, 300, 300});
  // This bullet is level with the jet's root and so 300 above its collider; it must pass, which
  // shows that hits follow the collider and not the root.
  auto high = put("bullet", {300, 300, 300});
  meet();
  EXPECT_TRUE(foe.alive());
  EXPECT_TRUE(high.alive());
  auto bullet = put("bullet", {300, 0, 300});
  meet();
  EXPECT_FALSE(foe.alive());
  EXPECT_FALSE(bullet.alive());
  EXPECT_EQ(score(), 1);
  // The shipped jet names its own explosion template, so the count is for "jet_explosion" and not
  // "explosion".
  EXPECT_EQ(made("jet_explosion"), 1);
}

TEST_F(HitRules, EnemyRuleWithoutTheFieldStillEndsTheGameButCannotScore) {
  json objects = level();
  // Index 2 is Field in the list level() returns.
  objects.erase(2);  // no "rastgele": the rule's start stops at its first look-up
  start(objects);
  auto foe = put("enemycontactevent", {300, 0, 300});
  put("bullet", {300, 0, 300});
  meet();
  EXPECT_FALSE(foe.alive());
  EXPECT_EQ(made("explosion"), 1);  // the effects before the score stay done
  EXPECT_EQ(my_failures(), 2u);       // its start, then the score
}

// ---------------------------------------------------------------- supply rockets

TEST_F(HitRules, CraftCollectsASupplyRocket) {
  start();
  // Starting at 50 makes the rocket's bonus of 25 visible as 75.
  game.behaviour<bulletbarscript>("Ammo").bullet = 50;
  auto rocket = put("supply_rocket", {0, 0, 0});
  meet();
  EXPECT_FALSE(rocket.alive());
  EXPECT_EQ(made("explosion"), 2);
  // Both explosions come from one meeting and share one place, so the second index of made_at is
  // compared with the first.
  EXPECT_NEAR(glm::distance(made_at("explosion", 0), made_at("explosion", 1)), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(ammunition(), 75.0f);
  EXPECT_TRUE(craft_alive());
  EXPECT_NE(text_of("CraftText"), "GAME OVER");
}

TEST_F(HitRules, BulletPopsASupplyRocketAndFliesOn) {
  start();
  game.behaviour<bulletbarscript>("Ammo").bullet = 50;
  auto rocket = put("supply_rocket", {300, 0, 300});
  auto bullet = put("bullet", {300, 0, 300});
  meet();
  EXPECT_FALSE(rocket.alive());
  // Unlike an asteroid or an enemy, a supply rocket does not use up the bullet that hits it, and a
  // shot rocket gives no ammunition.
  EXPECT_TRUE(bullet.alive());
  EXPECT_EQ(made("explosion"), 1);
  EXPECT_FLOAT_EQ(ammunition(), 50.0f);
}

TEST_F(HitRules, RocketWithoutItsSpawnerStillBurstsTwiceForTheCraft) {
  json objects = level();
  // Index 5 is Rockets in the list level() returns.
  objects.erase(5);  // no "roketkontrol"
  start(objects);
  game.behaviour<bulletbarscript>("Ammo").bullet = 50;
  put("supply_rocket", {0, 0, 0});
  meet();
  // Both bursts are made before the bonus fails, so the explosions are complete while the
  // ammunition stays at 50.
  EXPECT_EQ(made("explosion"), 2);
  EXPECT_FLOAT_EQ(ammunition(), 50.0f);
  EXPECT_EQ(my_failures(), 2u);  // its start, then the bonus
}

// ---------------------------------------------------------------- land

class TerrainPasses : public HitRules, public ::testing::WithParamInterface<const char*> {};

TEST_P(TerrainPasses, NothingHappens) {
  start();
  auto thing = put(GetParam(), {300, 0, 300});
  // The jet's collider sits below its root.
  auto ground = put("terrain", std::string(GetParam()) == "jet" ? sf::vec3{300, -292, 300} : sf::vec3{300, 0, 300});
  meet();
  EXPECT_TRUE(thing.alive());
  EXPECT_TRUE(ground.alive());
  // The jet explodes with its own template, so both names are added up; either one would mean the
  // land had set off a burst.
  EXPECT_EQ(made("explosion") + made("jet_explosion_292"), 0);
  EXPECT_EQ(my_failures(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Objects, TerrainPasses, ::testing::Values("supply_rocket", "burst_object", "jet"));

// ---------------------------------------------------------------- bursting objects

TEST_F(HitRules, BurstingObjectGivesTwoExplosionsForTheCraftAndOneForOthers) {
  start();
  auto near = put("burst_object", {0, 0, 0});
  // Far enough from the craft that only the stone can set this one off.
  auto far = put("burst_object", {900, 0, 900});
  auto stone = put("stone", {900, 0, 900});
  meet();
  EXPECT_FALSE(near.alive());
  EXPECT_FALSE(far.alive());
  EXPECT_TRUE(stone.alive());
  EXPECT_TRUE(craft_alive());
  // Two for the object at the craft and one for the object at the stone. The stone itself
  // survives, so bursting removes only the object that bursts.
  EXPECT_EQ(made("explosion"), 3);
  EXPECT_FLOAT_EQ(ammunition(), 100.0f);  // no gauge changes
}

// ---------------------------------------------------------------- the jet spawner's jets

TEST_F(HitRules, CraftTouchingAJetEndsTheJetSpawnersGameNotTheCrafts) {
  start();
  auto jet = put("jet", {0, 292, 0});  // its collider on the craft's plane
  meet();
  EXPECT_FALSE(jet.alive());
  EXPECT_FALSE(craft_alive());
  EXPECT_EQ(made("jet_explosion_292"), 1);  // drawn where the jet is seen
  EXPECT_EQ(made("player_explosion"), 1);
  EXPECT_NEAR(glm::distance(made_at("player_explosion"), sf::vec3{0, 0, 0}), 0.0f, 1.0f);
  // The jet rule reports to the spawner, so the text appears on the Jets label and the craft's own
  // label stays as it was.
  EXPECT_EQ(text_of("Jets"), "GAME OVER");
  EXPECT_TRUE(game.behaviour<jetcontrol>("Jets").gameovercontrol);
  EXPECT_NE(text_of("CraftText"), "GAME OVER");
}

TEST_F(HitRules, JetTakesDownAnythingButTheLand) {
  start();
  // A root at 292 puts the jet's collider at height 0, level with the stone.
  auto jet = put("jet", {300, 292, 300});
  auto stone = put("stone", {300, 0, 300});
  meet();
  EXPECT_FALSE(jet.alive());
  // The jet destroys what it meets even when that has no tag, while asteroids and enemies leave
  // the same stone alone.
  EXPECT_FALSE(stone.alive());
  EXPECT_EQ(made("jet_explosion_292"), 1);  // drawn where the jet is seen
  // The jet is gone, but the craft was not part of the meeting, so the spawner's game goes on.
  EXPECT_FALSE(game.behaviour<jetcontrol>("Jets").gameovercontrol);
}

}  // namespace
}  // namespace game
