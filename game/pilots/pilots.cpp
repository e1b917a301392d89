#include "game/pilots/pilots.h"

#include <glm/geometric.hpp>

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
    NoktalaraGit();
    sight();
  } else {
    sight();
    NoktalaraGit();
  }
}

template <class Speed>
void waypoint_pilot<Speed>::sight() {
  Sawme();
  if (uzaklik < params_.near_threshold) {
    hiz = static_cast<Speed>(params_.near_speed);
    Ateset();
    turn();
  } else {
    hiz = static_cast<Speed>(params_.far_speed);
  }
}

// How far ahead of the player along z, in whole units. Each z drops its fraction on its
// own before the difference, so a pilot 1499.95 ahead can still count as 1500.
template <class Speed>
void waypoint_pilot<Speed>::Sawme() {
  const int own_z = static_cast<int>(transform().position().z);
  const int player_z = static_cast<int>(karakter->transform().position().z);
  uzaklik = own_z - player_z;
  // The line of sight to the player is a development-view aid only (green for jetzeka2);
  // the game itself has no such view, so nothing is drawn here.
}

// Each near tick is a fresh trial against a newly drawn threshold, so the longer the timer
// runs the likelier a shot; past the top of the range it always fires.
template <class Speed>
void waypoint_pilot<Speed>::Ateset() {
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
void waypoint_pilot<Speed>::NoktalaraGit() {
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
vec3 waypoint_pilot<Speed>::getYon() const {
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
void describe(ClassBuilder<B>& c, const char* name, T Owner::*member, Access access) {
  c.template field<T>(name, member, access);
}

// The fields every kind shows to scenes and state dumps, in each kind's own order:
// fighterzeka2 keeps its fire rate right after the route and has no turn target, the
// starship keeps its body last.
template <class B>
void describe_pilot(ClassBuilder<B>& c, bool has_turn_target, Access speed_access) {
  describe(c, "gidilecekNoktalar", &B::gidilecekNoktalar, Access::Own);
  if constexpr (requires { &B::ateshizi; }) describe(c, "ateshizi", &B::ateshizi, Access::Scene);
  describe(c, "aradakiMesafeyiBirKereal", &B::aradakiMesafeyiBirKereal, Access::Own);
  describe(c, "ilerimiGeriMi", &B::ilerimiGeriMi, Access::Own);
  describe(c, "aradakiMesafe", &B::aradakiMesafe, Access::Own);
  describe(c, "aradakiMesafeSayacı", &B::aradakiMesafeSayaci, Access::Own);
  describe(c, "karakter", &B::karakter, Access::Own);
  describe(c, "kursun", &B::kursun, Access::Scene);
  if (has_turn_target) describe(c, "ucak", &B::ucak, Access::Scene);
  describe(c, "hit", &B::hit, Access::Own);
  describe(c, "layermask", &B::layermask, Access::Scene);
  describe(c, "rayyonum", &B::rayyonum, Access::Own);
  describe(c, "uzaklık", &B::uzaklik, Access::Own);
  describe(c, "hiz", &B::hiz, speed_access);
  describe(c, "ateszamani", &B::ateszamani, Access::Own);
  if constexpr (requires { &B::fizik; }) describe(c, "fizik", &B::fizik, Access::Own);
}

const sf::Registration<fighterzeka1> reg_fighterzeka1([](auto& c) { describe_pilot(c, true, Access::Own); });
const sf::Registration<fighterzeka2> reg_fighterzeka2([](auto& c) { describe_pilot(c, false, Access::Scene); });
const sf::Registration<jetzeka> reg_jetzeka([](auto& c) { describe_pilot(c, false, Access::Own); });
const sf::Registration<jetzeka2> reg_jetzeka2([](auto& c) { describe_pilot(c, true, Access::Own); });
const sf::Registration<spacezeka> reg_spacezeka([](auto& c) { describe_pilot(c, false, Access::Scene); });
const sf::Registration<spacezeka2> reg_spacezeka2([](auto& c) { describe_pilot(c, true, Access::Own); });
const sf::Registration<starshipzeka> reg_starshipzeka([](auto& c) { describe_pilot(c, true, Access::Own); });

}  // namespace

}  // namespace game
