#pragma once
// The main camera's follower: keeps the camera at the offset it had from the craft when
// the level began, without ever turning it.
#include "engine/core/behaviour.h"
#include "engine/core/physics_components.h"

namespace game {

using namespace sf;

class cameracontrol : public Behaviour {
  SF_BEHAVIOUR(cameracontrol)
 public:
  void start() override;
  void late_update() override;

  Ref<SceneObject> player;
  vec3 distance{0, 0, 0};
  RayHit hit;
};

}  // namespace game
