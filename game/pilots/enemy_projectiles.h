#pragma once
// The enemy projectiles. Each one finds the pilot that fired it by that pilot's tag, asks
// it for the direction to the player and takes one push along it at start; from then on
// the physics carries it and it never homes. The 26 kinds differ only in the tag, the
// pilot kind expected behind it and the size of the push.
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/physics_components.h"
#include "game/pilots/pilots.h"

namespace game {

using namespace sf;

template <class Pilot>
class aimed_projectile : public Behaviour {
 public:
  void start() override;

  Ref<Pilot> pilot;  // shown under the name of the tag it was found by
  Ref<RigidBody> fizik;

 protected:
  aimed_projectile(std::string_view pilot_tag, float push) : pilot_tag_(pilot_tag), push_(push) {}

 private:
  std::string_view pilot_tag_;
  float push_;  // one physics step's force: the speed gained is push × step ÷ mass
};

// The projectile table, one row per kind: behaviour, pilot tag, pilot kind, push. The
// first three starship rounds are the heavy ones. ROW is applied to every row: once here to
// define the classes, once in the source file to register them.
#define SKYFRONT_ENEMY_PROJECTILES(ROW)                         \
  ROW(fbulletcontrol1, "fighter1", fighterzeka1, 8000)    \
  ROW(fbulletcontrol2, "fighter2", fighterzeka1, 8000)    \
  ROW(fbulletcontrol3, "fighter3", fighterzeka1, 8000)    \
  ROW(fbulletcontrol4, "fighter4", fighterzeka1, 8000)    \
  ROW(fbulletcontrol5, "fighter5", fighterzeka1, 8000)    \
  ROW(fbulletcontrol6, "fighter6", fighterzeka1, 8000)    \
  ROW(kursunkontrol1, "dusman", jetzeka2, 15000)          \
  ROW(kursunkontrol2, "enemyspace", spacezeka2, 6000)     \
  ROW(kursunkontrol3, "dusman2", jetzeka2, 5000)          \
  ROW(kursunkontrol4, "enemyspace2", spacezeka2, 3000)    \
  ROW(kursuncontrol5, "dusman3", jetzeka2, 2000)          \
  ROW(kursuncontrol6, "enemyspace3", spacezeka2, 6000)    \
  ROW(kursuncontrol7, "dusman4", jetzeka2, 15000)         \
  ROW(kursuncontrol8, "enemyspace4", spacezeka2, 6000)    \
  ROW(kursuncontrol9, "dusman5", jetzeka2, 3000)          \
  ROW(kursuncontrol10, "enemyspace5", spacezeka2, 6000)   \
  ROW(kursuncontrol11, "dusman6", jetzeka2, 2000)         \
  ROW(kursuncontrol12, "enemyspace6", spacezeka2, 6000)   \
  ROW(kursuncontrol14, "enemyspace7", spacezeka2, 6000)   \
  ROW(kursuncontrol16, "enemyspace8", spacezeka2, 2000)   \
  ROW(sbulletcontrol1, "starship1", starshipzeka, 300000) \
  ROW(sbulletcontrol2, "starship2", starshipzeka, 300000) \
  ROW(sbulletcontrol3, "starship3", starshipzeka, 300000) \
  ROW(sbulletcontrol4, "starship4", starshipzeka, 4000)   \
  ROW(sbulletcontrol5, "starship5", starshipzeka, 4000)   \
  ROW(sbulletcontrol6, "starship6", starshipzeka, 4000)

#define SKYFRONT_AIMED_PROJECTILE(NAME, TAG, PILOT, PUSH)       \
  class NAME : public aimed_projectile<PILOT> {                 \
    SF_BEHAVIOUR(NAME)                                          \
   public:                                                      \
    static constexpr std::string_view pilot_tag = TAG;          \
    NAME() : aimed_projectile(pilot_tag, PUSH) {}               \
  };

SKYFRONT_ENEMY_PROJECTILES(SKYFRONT_AIMED_PROJECTILE)

#undef SKYFRONT_AIMED_PROJECTILE

}  // namespace game
