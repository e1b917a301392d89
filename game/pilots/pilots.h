#pragma once
// The waypoint pursuit pilots. Seven enemy kinds fly the same routine: ping-pong along a
// route of waypoints (the craft's children at start), measure how far ahead of the player
// they are along the level axis, and, while the player is near, fly faster, fire at random
// intervals and, for some kinds, turn towards a target. They differ only in a row of
// numbers and in a few fields, so one algorithm carries them all and each named class
// picks its row.
#include <vector>

#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"
#include "engine/core/physics_components.h"

namespace game {

using namespace sf;

enum class PilotTurn {
  None,
  Level,   // face the target's x and z at the pilot's own height
  Fighter  // face the target's x and z at minus the pilot's height, then nose over 90°
};

// One kind's row of the pilot table.
struct PilotParams {
  bool moves_before_sighting;  // the fighter moves first, so its speed lags one tick
  int near_threshold;          // near while uzaklık is below this
  int near_speed;
  int far_speed;
  float arrival_radius;
  float fire_min, fire_max;  // seconds; a fresh threshold is drawn on every trial
  PilotTurn turn;
};

template <class Speed>
class waypoint_pilot : public Behaviour {
 public:
  void start() override;
  void fixed_update() override;
  // Unit direction from the pilot to the player craft; zero when they (nearly) touch.
  vec3 direction_to_player() const;

  std::vector<Ref<SceneObject>> gidilecekNoktalar;
  bool aradakiMesafeyiBirKereal = true;
  bool ilerimiGeriMi = true;
  vec3 aradakiMesafe{0};
  int aradakiMesafeSayaci = 0;
  Ref<SceneObject> karakter;
  Template kursun;
  TransformRef ucak;  // scenes can set it only on the kinds that turn
  RayHit hit;
  LayerMask layermask;
  vec3 rayyonum{0};
  int uzaklik = 0;
  Speed hiz;
  float ateszamani = 0;

 protected:
  waypoint_pilot(const PilotParams& params, Speed initial_speed) : hiz(initial_speed), params_(params) {}
  // How fast the fire timer runs against the physics clock.
  virtual float fire_timer_rate() const { return 1; }

 private:
  void take_route_from_children();
  void sight();
  void measure_lead();
  void fire_when_due();
  void turn();
  void fly_route();
  void advance_waypoint();

  const PilotParams& params_;
  // A one-waypoint route has nowhere to turn back to: the pilot stops on arrival.
  bool route_finished_ = false;
};

class fighterzeka1 : public waypoint_pilot<int> {
  SF_BEHAVIOUR(fighterzeka1)
 public:
  fighterzeka1();
};

class fighterzeka2 : public waypoint_pilot<int> {
  SF_BEHAVIOUR(fighterzeka2)
 public:
  fighterzeka2();
  float ateshizi = 0;

 protected:
  float fire_timer_rate() const override { return ateshizi; }
};

class jetzeka : public waypoint_pilot<int> {
  SF_BEHAVIOUR(jetzeka)
 public:
  jetzeka();
};

class jetzeka2 : public waypoint_pilot<int> {
  SF_BEHAVIOUR(jetzeka2)
 public:
  jetzeka2();
};

class spacezeka : public waypoint_pilot<float> {
  SF_BEHAVIOUR(spacezeka)
 public:
  spacezeka();
};

class spacezeka2 : public waypoint_pilot<float> {
  SF_BEHAVIOUR(spacezeka2)
 public:
  spacezeka2();
};

class starshipzeka : public waypoint_pilot<int> {
  SF_BEHAVIOUR(starshipzeka)
 public:
  starshipzeka();
  void start() override;
  Ref<RigidBody> fizik;  // taken at start; the pilot never pushes it
};

}  // namespace game
