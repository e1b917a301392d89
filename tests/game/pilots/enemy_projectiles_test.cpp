// The enemy projectiles: one push at start along the firing pilot's line to the player.
#include <gtest/gtest.h>

#include <ostream>

#include "game/pilots/enemy_projectiles.h"
#include "pilot_scenes.h"

namespace game {
namespace {

using sf::test::GameFixture;
using namespace game::test;

// The same length as the 0.02f in the world settings below. At mass 1, one step of a push of 8000
// gives a speed of 8000 * 0.02 = 160.
constexpr double kStep = 0.02;

// One row of the table: the projectile's class, the tag it looks for, the pilot class the tagged
// object must carry, and the push as a force before step and mass are applied.
struct ProjectileKind {
  const char* name;
  const char* tag;
  const char* pilot;
  float push;
};
std::ostream& operator<<(std::ostream& os, const ProjectileKind& k) { return os << k.name; }

// The tag and the pilot class have to agree with what the projectile looks up, or its start fails.
// The pushes run from 2000 to 300000, which is why the check below scales its tolerance with the
// push.
const ProjectileKind kProjectiles[] = {
    {"fbulletcontrol1", "fighter1", "fighterzeka1", 8000},   {"fbulletcontrol2", "fighter2", "fighterzeka1", 8000},
    {"fbulletcontrol3", "fighter3", "fighterzeka1", 8000},   {"fbulletcontrol4", "fighter4", "fighterzeka1", 8000},
    {"fbulletcontrol5", "fighter5", "fighterzeka1", 8000},   {"fbulletcontrol6", "fighter6", "fighterzeka1", 8000},
    {"kursunkontrol1", "dusman", "jetzeka2", 15000},         {"kursunkontrol2", "enemyspace", "spacezeka2", 6000},
    {"kursunkontrol3", "dusman2", "jetzeka2", 5000},         {"kursunkontrol4", "enemyspace2", "spacezeka2", 3000},
    {"kursuncontrol5", "dusman3", "jetzeka2", 2000},         {"kursuncontrol6", "enemyspace3", "spacezeka2", 6000},
    {"kursuncontrol7", "dusman4", "jetzeka2", 15000},        {"kursuncontrol8", "enemyspace4", "spacezeka2", 6000},
    {"kursuncontrol9", "dusman5", "jetzeka2", 3000},         {"kursuncontrol10", "enemyspace5", "spacezeka2", 6000},
    {"kursuncontrol11", "dusman6", "jetzeka2", 2000},        {"kursuncontrol12", "enemyspace6", "spacezeka2", 6000},
    {"kursuncontrol14", "enemyspace7", "spacezeka2", 6000},  {"kursuncontrol16", "enemyspace8", "spacezeka2", 2000},
    {"sbulletcontrol1", "starship1", "starshipzeka", 300000}, {"sbulletcontrol2", "starship2", "starshipzeka", 300000},
    {"sbulletcontrol3", "starship3", "starshipzeka", 300000}, {"sbulletcontrol4", "starship4", "starshipzeka", 4000},
    {"sbulletcontrol5", "starship5", "starshipzeka", 4000},  {"sbulletcontrol6", "starship6", "starshipzeka", 4000},
};

// Far ahead of every kind's near threshold, so the pilot neither fires nor turns.
const vec3 kPilotAt{0, 0, 100000};
// The offset from the pilot is (60000, 0, -80000), which has length 100000. The gap of 80000 along
// z is what keeps the pilot far, as the widest near threshold among the pilots is 20000.
const vec3 kPlayerAt{60000, 0, 20000};  // unit direction (0.6, 0, -0.8) from the pilot

// Without gravity and drag the push is the sole thing that changes the velocity, so a single
// reading tells its size and direction. The trigger collider keeps contacts from pushing the round
// as well.
json round(const std::string& cls, vec3 at, float mass = 1) {
  return {{"name", "Round"},
          {"position", xyz(at)},
          {"components",
           {{"rigidbody", {{"mass", mass}, {"use_gravity", false}, {"drag", 0}}},
            {"collider", {{"shape", "sphere"}, {"radius", 1}, {"trigger", true}}}}},
          {"behaviours", {{{"class", cls}}}}};
}

json pilot_fields(const std::string& pilot) {
  json f = json::object();
  if (pilot != "jetzeka") f["ucak"] = "Craft";
  return f;
}

sf::vec3 velocity_of(GameFixture& game) { return game.object("Round").get<sf::RigidBody>()->velocity(); }

class EveryProjectile : public ::testing::TestWithParam<ProjectileKind> {
 protected:
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  const ProjectileKind& k = GetParam();
  // The round stands at (5, 5, 5), away from the pilot, so a direction measured from the round
  // instead of the pilot would give a different velocity. The shot template comes first because
  // pilot_at names it as the default ammunition.
  void play(vec3 pilot_at_pos, vec3 player, const std::string& pilot_kind, const std::string& tag) {
    add_shot_template(game);
    game.scene("1", {player_at(player), pilot_at(pilot_kind, pilot_at_pos, {}, pilot_fields(pilot_kind), tag),
                     round(k.name, {5, 5, 5})});
    game.start("1");
    game.frames(1, kStep);
  }
};

TEST_P(EveryProjectile, OnePushAlongThePilotsLineToThePlayer) {
  play(kPilotAt, kPlayerAt, k.pilot, k.tag);
  // For a push of 8000 the speed is 160 and the expected velocity (96, 0, -128). The tolerance is
  // a thousandth of the speed, here 0.16, and 6 for a push of 300000.
  const vec3 expected = vec3(0.6f, 0, -0.8f) * (k.push * float(kStep));
  EXPECT_NEAR(glm::distance(velocity_of(game), expected), 0.0f, 1e-3f * k.push * float(kStep));
  EXPECT_TRUE(game.of("failure").empty());
}

TEST_P(EveryProjectile, IsNotPushedWhenTheTaggedObjectCarriesAnotherPilotKind) {
  // Picks a kind that is wrong for the row: jetzeka2, or spacezeka2 when jetzeka2 is the right
  // one. The tag is still found, so the failure comes from the missing behaviour and not from a
  // missing object.
  play(kPilotAt, kPlayerAt, std::string(k.pilot) == "jetzeka2" ? "spacezeka2" : "jetzeka2", k.tag);
  EXPECT_EQ(velocity_of(game), vec3(0));
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["behaviour"], k.name);
}

INSTANTIATE_TEST_SUITE_P(Projectiles, EveryProjectile, ::testing::ValuesIn(kProjectiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- single cases

GameFixture& fbullet_level(GameFixture& game, vec3 pilot, vec3 player, float mass = 1) {
  // A level with one fighter under the tag that fbulletcontrol1 looks for. It stops after the
  // start, so the caller decides how many steps pass before the velocity is read.
  add_shot_template(game);
  game.scene("1", {player_at(player), pilot_at("fighterzeka1", pilot, {}, {{"ucak", "Craft"}}, "fighter1"),
                   round("fbulletcontrol1", {0, 0, 0}, mass)});
  game.start("1");
  return game;
}

TEST(ProjectilePush, TheSpeedGainedIsThePushOverTheMass) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  fbullet_level(game, kPilotAt, {0, 0, 0}, 4);
  game.frames(1, kStep);
  // 8000 * 0.02 / 4 = 40, along negative z because the player stands at the origin and the pilot
  // at z 100000.
  EXPECT_NEAR(glm::distance(velocity_of(game), vec3(0, 0, -40)), 0.0f, 1e-2f);
}

TEST(ProjectilePush, APilotTouchingThePlayerGivesNoDirectionAndNoPush) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  // The offset is on x, where the pilot's coordinate is 0, so this tiny value survives in a float.
  // Added to the z of 100000 it would be rounded away.
  fbullet_level(game, kPilotAt, kPilotAt + vec3(0.000005f, 0, 0));
  game.frames(1, kStep);
  EXPECT_EQ(velocity_of(game), vec3(0));
  EXPECT_TRUE(game.of("failure").empty());
}

TEST(ProjectilePush, WithoutAnyObjectCarryingTheTagThereIsNoPush) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  game.scene("1", {player_at({0, 0, 0}), round("sbulletcontrol1", {0, 0, 0})});
  game.start("1");
  // Three steps but one failure: a start that failed is not run again, so the round stays where it
  // was without adding an entry at each step.
  game.frames(3, kStep);
  EXPECT_EQ(velocity_of(game), vec3(0));
  EXPECT_EQ(position_of(game, "Round"), vec3(0));
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["hook"], "start");
}

TEST(ProjectilePush, WithThePlayerGoneThereIsNoPush) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  add_shot_template(game);
  // Kept as a template because the round must start after the player is gone. As a scene object it
  // would have started while the player was still there.
  game.templ("round", round("kursunkontrol1", {0, 0, 0}));
  game.scene("1", {player_at({0, 0, 0}), pilot_at("jetzeka2", kPilotAt, {}, {{"ucak", "Craft"}}, "dusman")});
  game.start("1");
  game.frames(1, kStep);
  game.world->destroy(game.object("Craft"));
  // Gives the destruction a step to complete before the round is created and looks for the player.
  game.frames(1, kStep);
  game.world->instantiate(game.content.find_template("round"), {0, 0, 0});
  game.frames(2, kStep);
  EXPECT_EQ(velocity_of(game), vec3(0));
}

TEST(ProjectilePush, LaunchesOnceAndDoesNotFollowAPlayerWhoMovesAfter) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  fbullet_level(game, kPilotAt, {0, 0, 0});
  game.frames(1, kStep);
  // Moves the player far to the side after the launch. A round that followed would gain speed
  // along x, and one pushed at each step would exceed 160 within the next 20 steps.
  game.object("Craft").transform().set_position({90000, 0, 100000});
  game.frames(20, kStep);
  EXPECT_NEAR(glm::distance(velocity_of(game), vec3(0, 0, -160)), 0.0f, 1e-2f);
}

TEST(ProjectilePush, APilotsShotFliesFromThePilotTowardsThePlayer) {
  GameFixture game{sf::WorldConfig{0.02f, 8, 1}};
  game.templ("dart", round("kursunkontrol1", {0, 0, 0}));
  // The player has passed the jet, so it fires; its timer is already past the range.
  game.scene("1", {player_at({0, 0, 1000}), pilot_at("jetzeka2", {0, 0, 0}, {}, {{"ucak", "Craft"}, {"kursun", "dart"}},
                                                     "dusman")});
  game.start("1");
  // A timer of 1 lies above the top of this jet's firing range, 0.7, so the next near step fires
  // whatever the random limit is. Without it the shot might not appear within three steps.
  game.behaviour<jetzeka2>("Pilot").ateszamani = 1;
  game.frames(3, kStep);
  ASSERT_FALSE(game.of("create").empty());
  // The push of kursunkontrol1 is 15000, so the speed is 15000 * 0.02 = 300, along positive z
  // towards the player at z 1000.
  EXPECT_NEAR(glm::distance(velocity_of(game), vec3(0, 0, 300)), 0.0f, 1e-2f);
  EXPECT_GT(position_of(game, "Round").z, 0.0f);
}

}  // namespace
}  // namespace game
