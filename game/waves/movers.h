#pragma once
// Straight movers and the tumble: each launches its object once, at start, and leaves the
// rest to the physics.
#include "engine/core/behaviour.h"
#include "engine/core/physics_components.h"

namespace game {

using namespace sf;

class goktasi_hareket : public Behaviour {
  SF_BEHAVIOUR(goktasi_hareket)
 public:
  void start() override;
  Ref<RigidBody> fizik;
  float goktasihizi = 0;
};

class goktasi_rotasyon : public Behaviour {
  SF_BEHAVIOUR(goktasi_rotasyon)
 public:
  void start() override;
  Ref<RigidBody> fizik;
  float donushizi = 0;
};

class jethareket : public Behaviour {
  SF_BEHAVIOUR(jethareket)
 public:
  void start() override;
  Ref<RigidBody> fizik;
  float jethizi = 0;
};

class rokethareket : public Behaviour {
  SF_BEHAVIOUR(rokethareket)
 public:
  void start() override;
  Ref<RigidBody> fizik;
  float rockethiz = 0;
};

}  // namespace game
