#include "game/pilots/pilots.h"

#include <glm/geometric.hpp>
#include <sstream>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/world/names.h"

namespace game {

namespace {

// The pilot table. Speeds in units per second, radii in world units, fire range in
// seconds. Every speed is a whole number, so int and float kinds fly alike.
namespace pilot_table {
//                                       moves first, near <, near, far, arrival, fire range, turn
constexpr PilotParams fighterzeka1{true, 8000, 600, 300, 50000, 0.1f, 1.0f, PilotTurn::Fighter};
constexpr PilotParams fighterzeka2{false, 1500, 1000, 500, 20, 0.1f, 1.0f, PilotTurn::None};
constexpr PilotParams jetzeka{false, 1500, 1000, 500, 20, 0.1f, 1.0f, PilotTurn::None};
constexpr PilotParams jetzeka2{false, 10000, 750, 500, 60, 0.1f, 0.7f, PilotTurn::Level};
constexpr PilotParams spacezeka{false, 500, 100, 50, 0.5f, 0.2f, 1.0f, PilotTurn::None};
constexpr PilotParams spacezeka2{false, 4000, 300, 150, 80, 0.1f, 1.0f, PilotTurn::Level};
constexpr PilotParams starshipzeka{false, 20000, 4000, 2000, 800, 0.03f, 0.5f, PilotTurn::None};
}  // namespace pilot_table

}  // namespace

// ---------------------------------------------------------------- the shared routine

template <class Speed>
void waypoint_pilot<Speed>::start() {
  karakter = world().find_with_tag(tags::Player);
  take_route_from_children();
}

// Every child is a waypoint. Each one moves up to the pilot's own parent, keeping its
// place in the world, so the route no longer travels with the craft; the next child then
// becomes child 0, and the list keeps the children's order.
template <class Speed>
void waypoint_pilot<Speed>::take_route_from_children() {
  Transform& self = transform();
  const int n = self.child_count();
  gidilecekNoktalar.assign(static_cast<std::size_t>(n), Ref<SceneObject>{});
  for (int i = 0; i < n; ++i) {
    Transform& waypoint = self.child(0);
    gidilecekNoktalar[static_cast<std::size_t>(i)] = Ref<SceneObject>(&waypoint.object());
    waypoint.set_parent(self.parent(), true);
  }
}

template <class Speed>
void waypoint_pilot<Speed>::fixed_update() {
  // Losing the player ends the tick at the first look at it: the fighter has already
  // moved by then, the other kinds stand still.
  if (params_.moves_before_sighting) {
    fly_route();
    sight();
  } else {
    sight();
    fly_route();
  }
}

template <class Speed>
void waypoint_pilot<Speed>::sight() {
  measure_lead();
  if (uzaklik < params_.near_threshold) {
    hiz = static_cast<Speed>(params_.near_speed);
    fire_when_due();
    turn();
  } else {
    hiz = static_cast<Speed>(params_.far_speed);
  }
}

// How far ahead of the player along z, in whole units. Each z drops its fraction on its
// own before the difference, so a pilot 1499.95 ahead can still count as 1500.
template <class Speed>
void waypoint_pilot<Speed>::measure_lead() {
  const int own_z = static_cast<int>(transform().position().z);
  const int player_z = static_cast<int>(karakter->transform().position().z);
  uzaklik = own_z - player_z;
  // The line of sight to the player is a development-view aid only (green for jetzeka2);
  // the game itself has no such view, so nothing is drawn here.
}

// Each near tick is a fresh trial against a newly drawn threshold, so the longer the timer
// runs the likelier a shot; past the top of the range it always fires.
template <class Speed>
void waypoint_pilot<Speed>::fire_when_due() {
  ateszamani += world().fixed_delta_time() * fire_timer_rate();
  const float threshold = world().random().range_float(params_.fire_min, params_.fire_max);
  if (ateszamani > threshold) {
    world().instantiate(kursun, transform().position(), kIdentity);
    ateszamani = 0;
  }
}

template <class Speed>
void waypoint_pilot<Speed>::turn() {
  if (params_.turn == PilotTurn::None) return;
  const vec3 target = ucak->position();
  const float own_y = transform().position().y;
  if (params_.turn == PilotTurn::Level) {
    transform().look_at({target.x, own_y, target.z}, kWorldUp);
  } else {
    // The fighter aims at the mirrored height, then pitches a quarter turn about its own x.
    transform().look_at({target.x, -own_y, target.z}, kWorldUp);
    transform().rotate_local(kWorldRight, 90);
  }
}

// One step along the current leg. The leg's direction is taken once, when the leg
// begins; the arrival test uses the distance from before the step, so the arrival tick
// still flies the old leg and the next leg starts from wherever that left the craft.
template <class Speed>
void waypoint_pilot<Speed>::fly_route() {
  // Without waypoints there is nowhere to fly; the pilot still measures, speeds up and
  // fires from where it stands. A lone waypoint is flown to once and then held.
  if (gidilecekNoktalar.empty() || route_finished_) return;
  const vec3 target = gidilecekNoktalar[static_cast<std::size_t>(aradakiMesafeSayaci)]->transform().position();
  const vec3 here = transform().position();
  if (aradakiMesafeyiBirKereal) {
    aradakiMesafe = normalized_or_zero(target - here);
    aradakiMesafeyiBirKereal = false;
  }
  const float distance_before = glm::distance(here, target);
  transform().set_position(here + (aradakiMesafe * world().fixed_delta_time()) * static_cast<float>(hiz));
  if (distance_before < params_.arrival_radius) {
    aradakiMesafeyiBirKereal = true;
    advance_waypoint();
  }
}

// Ping-pong along the route: the end tests come before the travel direction, so the
// index turns back at both ends (0, 1, ..., n-1, n-2, ..., 0, 1, ...).
template <class Speed>
void waypoint_pilot<Speed>::advance_waypoint() {
  const int last = static_cast<int>(gidilecekNoktalar.size()) - 1;
  if (last == 0) {
    route_finished_ = true;
  } else if (aradakiMesafeSayaci == last) {
    ilerimiGeriMi = false;
    --aradakiMesafeSayaci;
  } else if (aradakiMesafeSayaci == 0) {
    ilerimiGeriMi = true;
    ++aradakiMesafeSayaci;
  } else {
    aradakiMesafeSayaci += ilerimiGeriMi ? 1 : -1;
  }
}

template <class Speed>
vec3 waypoint_pilot<Speed>::direction_to_player() const {
  return normalized_or_zero(karakter->transform().position() - transform().position(), 0.00001f);
}

template class waypoint_pilot<int>;
template class waypoint_pilot<float>;

// ---------------------------------------------------------------- the seven kinds

fighterzeka1::fighterzeka1() : waypoint_pilot(pilot_table::fighterzeka1, 300) {}
fighterzeka2::fighterzeka2() : waypoint_pilot(pilot_table::fighterzeka2, 500) {}
jetzeka::jetzeka() : waypoint_pilot(pilot_table::jetzeka, 500) {}
jetzeka2::jetzeka2() : waypoint_pilot(pilot_table::jetzeka2, 250) {}
spacezeka::spacezeka() : waypoint_pilot(pilot_table::spacezeka, 50) {}
spacezeka2::spacezeka2() : waypoint_pilot(pilot_table::spacezeka2, 150) {}
starshipzeka::starshipzeka() : waypoint_pilot(pilot_table::starshipzeka, 2000) {}

void starshipzeka::start() {
  fizik = object().get<RigidBody>();
  waypoint_pilot::start();
}

namespace {

// Registers an inherited member under the derived class.
template <class B, class T, class Owner>
void describe(ClassBuilder<B>& c, const char* name, T Owner::*member, Access access, std::string meaning) {
  c.template field<T>(name, member, access, std::move(meaning));
}

std::string number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// What a kind does, in words, from its row of the pilot table.
std::string pilot_meaning(const PilotParams& p) {
  const auto whole = [](int v) { return number(static_cast<float>(v)); };
  std::string turn;
  if (p.turn == PilotTurn::Level) turn = " and turns to face its target (ucak)";
  if (p.turn == PilotTurn::Fighter) turn = " and turns its nose toward its target (ucak)";
  return "an enemy pilot flying its route there and back; while less than " + whole(p.near_threshold) +
         " units ahead of the player it flies at " + whole(p.near_speed) + " units a second, fires every " +
         number(p.fire_min) + " to " + number(p.fire_max) + " s" + turn + ", otherwise it flies at " +
         whole(p.far_speed) + "; a waypoint counts as reached within " + number(p.arrival_radius) + " units";
}

// The fields every kind shows to scenes and state dumps, in each kind's own order:
// fighterzeka2 keeps its fire rate right after the route and has no turn target, the
// starship keeps its body last.
template <class B>
void describe_pilot(ClassBuilder<B>& c, const PilotParams& params, bool has_turn_target, Access speed_access) {
  c.meaning(pilot_meaning(params));
  describe(c, "gidilecekNoktalar", &B::gidilecekNoktalar, Access::Own,
           "the route: the pilot's children at start, in order, moved out to its parent so they stay put");
  if constexpr (requires { &B::ateshizi; })
    describe(c, "ateshizi", &B::ateshizi, Access::Scene,
             "how fast the fire timer runs against the physics clock (0: never fires)");
  describe(c, "aradakiMesafeyiBirKereal", &B::aradakiMesafeyiBirKereal, Access::Own,
           "true while the next leg's direction is still to be taken (at start and on each arrival)");
  describe(c, "ilerimiGeriMi", &B::ilerimiGeriMi, Access::Own,
           "true while the route is flown forwards, false on the way back");
  describe(c, "aradakiMesafe", &B::aradakiMesafe, Access::Own,
           "direction of the current leg, taken when the leg begins");
  describe(c, "aradakiMesafeSayacı", &B::aradakiMesafeSayaci, Access::Own,
           "index in the route of the waypoint flown to");
  describe(c, "karakter", &B::karakter, Access::Own, "the player's craft (tag \"Player\"), found at start");
  describe(c, "kursun", &B::kursun, Access::Scene, "template of the projectile it fires");
  if (has_turn_target)
    describe(c, "ucak", &B::ucak, Access::Scene,
             params.turn == PilotTurn::None ? "unused: this kind never turns"
                                            : "the target it turns to face while near");
  describe(c, "hit", &B::hit, Access::Own, "unused: the pilot casts no ray");
  describe(c, "layermask", &B::layermask, Access::Scene,
           "unused: layers a line of sight would test; the pilot casts no ray");
  describe(c, "rayyonum", &B::rayyonum, Access::Own, "unused");
  describe(c, "uzaklık", &B::uzaklik, Access::Own,
           "how far ahead of the player it is along z, in whole units, measured every physics step");
  describe(c, "hiz", &B::hiz, speed_access,
           "speed along the route, units a second: the near or the far speed, chosen every physics step");
  describe(c, "ateszamani", &B::ateszamani, Access::Own,
           "fire timer, s: while near, it fires once the timer passes a threshold drawn afresh each step");
  if constexpr (requires { &B::fizik; })
    describe(c, "fizik", &B::fizik, Access::Own,
             "the starship's rigid body, taken at start; the pilot never pushes it");
}

const sf::Registration<fighterzeka1> reg_fighterzeka1([](auto& c) {
  describe_pilot(c, pilot_table::fighterzeka1, true, Access::Own);
});
const sf::Registration<fighterzeka2> reg_fighterzeka2([](auto& c) {
  describe_pilot(c, pilot_table::fighterzeka2, false, Access::Scene);
});
const sf::Registration<jetzeka> reg_jetzeka([](auto& c) {
  describe_pilot(c, pilot_table::jetzeka, false, Access::Own);
});
const sf::Registration<jetzeka2> reg_jetzeka2([](auto& c) {
  describe_pilot(c, pilot_table::jetzeka2, true, Access::Own);
});
const sf::Registration<spacezeka> reg_spacezeka([](auto& c) {
  describe_pilot(c, pilot_table::spacezeka, false, Access::Scene);
});
const sf::Registration<spacezeka2> reg_spacezeka2([](auto& c) {
  describe_pilot(c, pilot_table::spacezeka2, true, Access::Own);
});
const sf::Registration<starshipzeka> reg_starshipzeka([](auto& c) {
  describe_pilot(c, pilot_table::starshipzeka, true, Access::Own);
});

}  // namespace

}  // namespace game
