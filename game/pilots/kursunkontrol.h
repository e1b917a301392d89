#pragma once
// The player's bullet: launched once along the muzzle's forward direction, then left to
// the physics and the contact rules.
#include "engine/core/behaviour.h"
#include "engine/core/physics_components.h"

namespace game {

using namespace sf;

class kontrolwar;

class kursunkontrol : public Behaviour {
  SF_BEHAVIOUR(kursunkontrol)
 public:
  void start() override;

  Ref<RigidBody> fizik;
  float kursunhizi = 0;
  Ref<SceneObject> player;
  Ref<kontrolwar> erisimplayer;
};

}  // namespace game
