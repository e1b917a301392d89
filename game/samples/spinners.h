#pragma once
// Decorations that only turn: a steady spinner about the local up axis, and a tumble given
// once to a rigid body.
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class SpinFree : public Behaviour {
  SF_BEHAVIOUR(SpinFree)
 public:
  void update() override;

  // Spin: Yes or No
  bool spin = false;
  // Spin the parent object instead of the object this script is attached to
  bool spinParent = false;
  float speed = 10;  // degrees per second at full direction

  // Not offered for editing in scenes.
  bool clockwise = true;           // about local up; otherwise about local down
  float direction = 1;             // factor on speed; climbs back to 1 when below it
  float directionChangeSpeed = 2;  // seconds for a climb from -1 to 1

 private:
  void recover_direction();
  Transform* spin_target();
};

class RandomRotator : public Behaviour {
  SF_BEHAVIOUR(RandomRotator)
 public:
  void start() override;

  float tumble = 0;  // the fastest spin it may give, radians per second
};

}  // namespace game
