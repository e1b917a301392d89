#pragma once
// A gun that keeps firing its projectile from a muzzle while "Fire1" is held.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class controlofjet : public Behaviour {
  SF_BEHAVIOUR(controlofjet)
 public:
  void start() override;
  void update() override;

  Template bulletenemy;
  TransformRef exitofbulletenemy;
  float firetime = 0;
};

}  // namespace game
