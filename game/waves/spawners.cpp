#include "game/waves/spawners.h"

#include <algorithm>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/world/names.h"

namespace game {

namespace {

// What sets one spawner's waves apart from another's.
struct WaveRule {
  int per_wave;
  float spacing;                   // seconds after each creation
  vec3 (*position)(Random& random);  // where the next craft appears
};

// Jets come in over the near part of the level, a little above the craft's plane.
vec3 enemy_jet_position(Random& random) {
  const float x = static_cast<float>(random.range_int(400, 4000));
  const float z = static_cast<float>(random.range_int(750, 2750));
  return {x, 300, z};
}

vec3 jet_position(Random& random) {
  const float x = static_cast<float>(random.range_int(400, 4000));
  const float z = static_cast<float>(random.range_int(2000, 4500));
  return {x, 292, z};
}

// Opposing jets line up abreast: only their x varies.
vec3 opposing_jet_position(Random& random) {
  const float x = static_cast<float>(random.range_int(400, 4000));
  return {x, 290, 2500};
}

// Supply rockets start on the asteroids' line at the far end of the level.
vec3 supply_rocket_position(Random& random) {
  const float x = static_cast<float>(random.range_int(-40000, 35000));
  return {x, 0, 75000};
}

constexpr WaveRule kEnemyJets{10, 1.0f, enemy_jet_position};
constexpr WaveRule kJets{5, 1.0f, jet_position};
constexpr WaveRule kOpposingJets{10, 1.0f, opposing_jet_position};
constexpr WaveRule kSupplyRockets{1, 5.0f, supply_rocket_position};
constexpr float kSupplyRocketPause = 3.0f;  // with the 5 s spacing, a rocket every 8 s

// The loop every wave spawner runs. The stop flag is read only after a wave's last
// spacing wait, so a wave in progress always completes, and a flag raised during a pause
// still lets one more full wave out. `between` is read afresh at every pause.
Sequence wave_loop(Behaviour& owner, const WaveRule& rule, const Template& templ, float first_wait,
                   const float& between, const bool& stop, bool* restart) {
  co_await wait(first_wait);
  for (;;) {
    for (int created = 0; created < rule.per_wave; ++created) {
      const vec3 where = rule.position(owner.world().random());
      owner.world().instantiate(templ, where);
      co_await wait(rule.spacing);
    }
    if (stop) {
      if (restart) *restart = true;
      co_return;
    }
    co_await wait(between);
  }
}

// The jet spawners run the loop on their shared timing and flags.
Sequence jet_waves(jet_wave_spawner& spawner, const WaveRule& rule, const Template& templ) {
  return wave_loop(spawner, rule, templ, spawner.baslangicbekle, spawner.dongubekle, spawner.gameovercontrol,
                   &spawner.restartcontrol);
}

// Fixed slots of the space-war group, one per template, in creation order.
constexpr vec3 kSpaceWarSlots[] = {
    {1600, 290, 2500}, {2100, 290, 3000}, {2600, 290, 3500}, {3100, 290, 4000}, {3600, 290, 4500}};

}  // namespace

// ---------------------------------------------------------------- jet spawners

void enemycontrol::start() { start_sequence(jet_waves(*this, kEnemyJets, karsijet)); }

void jetcontrol::start() { start_sequence(jet_waves(*this, kJets, jet)); }

// The flag goes up before the text, so a missing label still stops the waves.
void jetcontrol::gameover() {
  gameovercontrol = true;
  gameovertext->set_text("GAME OVER");
}

void karsijetcontrol::start() { start_sequence(jet_waves(*this, kOpposingJets, karsijet)); }

// Restart is offered only once the waves have really ended after game over.
void karsijetcontrol::update() {
  if (world().input().key_down("R") && restartcontrol) world().load_scene(scenes::first_level);
}

void karsijetcontrol::gameover() { gameovercontrol = true; }

// ---------------------------------------------------------------- supply rockets

// The rockets are started before the gauge is looked up, so a level without an
// ammunition gauge still gets its rockets.
void rocket_control::start() {
  start_sequence(
      wave_loop(*this, kSupplyRockets, roket, baslangicbekle, kSupplyRocketPause, gameovercontrol, nullptr));
  Bulletbar = world().find_with_tag(tags::bulletbar);
  bulleterisim3 = Bulletbar->get<bulletbarscript>();
}

// The gauge clamps the value on its own frame tick.
void rocket_control::enhancebullet(int incomebullet) { bulleterisim3->bullet += static_cast<float>(incomebullet); }

// ---------------------------------------------------------------- space war

void spacewarcontrol::update() {
  forget_destroyed_craft();
  if (created_.size() >= kMaxAliveCraft) return;
  create_craft(spacewar, kSpaceWarSlots[0]);
  create_craft(spacewar2, kSpaceWarSlots[1]);
  create_craft(spacewar3, kSpaceWarSlots[2]);
  create_craft(spacewar4, kSpaceWarSlots[3]);
  create_craft(spacewar5, kSpaceWarSlots[4]);
}

void spacewarcontrol::gameover() { gameovercontrol = true; }

std::size_t spacewarcontrol::alive_craft() const {
  return static_cast<std::size_t>(
      std::count_if(created_.begin(), created_.end(), [](const Ref<SceneObject>& r) { return r.alive(); }));
}

void spacewarcontrol::forget_destroyed_craft() {
  std::erase_if(created_, [](const Ref<SceneObject>& r) { return !r.alive(); });
}

// Each craft is remembered as soon as it exists, so one missing template later in the
// group does not hide the craft already made.
void spacewarcontrol::create_craft(const Template& which, vec3 where) {
  created_.push_back(world().instantiate(which, where));
}

namespace {
// The jet spawners' shared fields, registered under each class in two runs (the timing,
// the flags) so that each class keeps its own order.
template <class B>
void describe_wave_timing(ClassBuilder<B>& c) {
  c.template field<float>("baslangicbekle", &jet_wave_spawner::baslangicbekle, "wait before the first wave, s");
  c.template field<float>("dongubekle", &jet_wave_spawner::dongubekle, "wait between waves, s");
}
template <class B>
void describe_wave_flags(ClassBuilder<B>& c) {
  c.template field<bool>("gameovercontrol", &jet_wave_spawner::gameovercontrol,
                         "when true, the waves stop once the wave being released is out");
  c.template own<bool>("restartcontrol", &jet_wave_spawner::restartcontrol, "true once the waves have stopped");
}

// What a jet spawner releases, in words, from its wave rule.
std::string jet_waves_meaning(const char* what, const WaveRule& rule) {
  return "releases " + std::string(what) + " in waves of " + std::to_string(rule.per_wave) +
         ", one a second, until its game over";
}

const sf::Registration<enemycontrol> reg_enemycontrol([](auto& c) {
  c.meaning(jet_waves_meaning("enemy jets", kEnemyJets));
  c.field("karsijet", &enemycontrol::karsijet, "template of the jet it releases");
  describe_wave_timing(c);
  describe_wave_flags(c);
});
const sf::Registration<jetcontrol> reg_jetcontrol([](auto& c) {
  c.meaning(jet_waves_meaning("jets", kJets));
  c.field("jet", &jetcontrol::jet, "template of the jet it releases");
  describe_wave_flags(c);
  describe_wave_timing(c);
  c.field("gameovertext", &jetcontrol::gameovertext, "the label that shows \"GAME OVER\"");
  c.op("gameover", &jetcontrol::gameover, "stops the waves after the current one and shows \"GAME OVER\"");
});
const sf::Registration<karsijetcontrol> reg_karsijetcontrol([](auto& c) {
  c.meaning(jet_waves_meaning("opposing jets abreast", kOpposingJets) +
            "; once they have stopped, the R key restarts the first level");
  c.field("karsijet", &karsijetcontrol::karsijet, "template of the jet it releases");
  describe_wave_timing(c);
  describe_wave_flags(c);
  c.op("gameover", &karsijetcontrol::gameover, "stops the waves after the current one");
});
const sf::Registration<rocket_control> reg_rocket_control([](auto& c) {
  c.meaning("releases a supply rocket every 8 s along the far end of the level until its game over, and adds "
            "the rounds a rocket brings to the ammunition gauge");
  c.field("roket", &rocket_control::roket, "template of the supply rocket it releases");
  c.own("pozisyon", &rocket_control::pozisyon, "unused");
  c.field("baslangicbekle", &rocket_control::baslangicbekle, "wait before the first rocket, s");
  c.field("gameovercontrol", &rocket_control::gameovercontrol,
          "when true, no rocket follows the one being released (the arcade craft sets it when its clock runs out)");
  c.field("bullet", &rocket_control::bullet, "unused");
  c.own("Bulletbar", &rocket_control::Bulletbar, "the ammunition gauge (tag \"bulletbar\"), found at start");
  c.own("bulleterisim3", &rocket_control::bulleterisim3, "its bulletbarscript");
  c.op("enhancebullet", &rocket_control::enhancebullet,
       "adds the value to the rounds left (the gauge caps them at 100)");
});
const sf::Registration<spacewarcontrol> reg_spacewarcontrol([](auto& c) {
  c.meaning("creates a group of five craft at fixed places every frame, held back while 200 of them are still "
            "flying");
  c.field("spacewar", &spacewarcontrol::spacewar, "template of the group's first craft");
  c.field("spacewar2", &spacewarcontrol::spacewar2, "template of its second craft");
  c.field("spacewar3", &spacewarcontrol::spacewar3, "template of its third craft");
  c.field("spacewar4", &spacewarcontrol::spacewar4, "template of its fourth craft");
  c.field("spacewar5", &spacewarcontrol::spacewar5, "template of its fifth craft");
  c.field("gameovercontrol", &spacewarcontrol::gameovercontrol, "set by gameover; the groups keep coming");
  c.own("restartcontrol", &spacewarcontrol::restartcontrol, "unused");
  c.op("gameover", &spacewarcontrol::gameover, "sets gameovercontrol");
});
}  // namespace

}  // namespace game
