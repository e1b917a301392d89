#pragma once
// The ground gunner: keeps its distance from a target set in the scene. Far off it waits,
// within 50 units it backs away while facing the target, and inside 30 it stands its
// ground, faces the target and fires.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class yapayzeka : public Behaviour {
  SF_BEHAVIOUR(yapayzeka)
 public:
  void update() override;

  float hiz = 0;
  float mesafe = 0;
  float shoottime = 0;
  float firerate = 0;
  bool yurume = false;
  bool ates = false;
  TransformRef karakter;
  vec3 poz{0};
  Template bulletenemy;
  TransformRef exitofbulletenemy;
  float firetime = 0;

 private:
  void choose_mode();
  void retreat();
  void fire();
};

}  // namespace game
