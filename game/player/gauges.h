#pragma once
// The fuel and ammunition gauges: they own the two values every main level runs on, show
// them by stretching their bar objects along x, and clamp them once per frame.
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class kontrolwar;
class goktasi_control;

class barscript : public Behaviour {
  SF_BEHAVIOUR(barscript)
 public:
  void start() override;
  void update() override;

  Ref<SceneObject> Fuelbar;
  float fuel = 0;
  Ref<SceneObject> player;
  Ref<kontrolwar> erisimplayer;
  Ref<SceneObject> Randomgoktasi;
  Ref<goktasi_control> erisimtemas;
};

class bulletbarscript : public Behaviour {
  SF_BEHAVIOUR(bulletbarscript)
 public:
  void start() override;
  void update() override;

  Ref<SceneObject> Bulletbar;
  float bullet = 0;
};

}  // namespace game
