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

  bool spin = false;
  bool spinParent = false;
  float speed = 10;

  // Not offered for editing in scenes.
  bool clockwise = true;
  float direction = 1;
  float directionChangeSpeed = 2;

 private:
  void recover_direction();
  Transform* spin_target();
};

class RandomRotator : public Behaviour {
  SF_BEHAVIOUR(RandomRotator)
 public:
  void start() override;

  float tumble = 0;
};

}  // namespace game
