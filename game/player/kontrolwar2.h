#pragma once
// The arcade craft: flown on the named input axes at a fixed height against a mission
// clock, firing on "Fire1", with its own fuel rules. When the clock runs out it stops and
// the supply rockets stop with it; the end of the round, by the clock or the craft's loss,
// is shown on the HUD.
#include <string>

#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"
#include "engine/core/components.h"
#include "engine/core/physics_components.h"

namespace game {

using namespace sf;

class goktasi_control;
class goktasi_hareket;
class barscript;
class bulletbarscript;
class rocket_control;

class kontrolwar2 : public Behaviour {
  SF_BEHAVIOUR(kontrolwar2)
 public:
  void start() override;
  void update() override;
  void fixed_update() override;
  void on_trigger_enter(Collider& other) override;
  void on_destroy() override;

  Ref<RigidBody> fizik;
  float horizontal = 0;
  float vertical = 0;
  float ucakhizi = 0;
  vec3 hareketyonu{0, 0, 0};
  float minX = 0;
  float maxX = 0;
  float minZ = 0;
  float maxZ = 0;
  float egim = 0;
  float firetime = 0;
  Ref<TextLabel> timetext;
  float timeLeft = 90;
  Ref<SceneObject> Randomgoktasi;
  Ref<goktasi_control> erisimtemas;
  Ref<goktasi_hareket> erisimgoktasihizi;
  Ref<SceneObject> bar;
  Ref<barscript> fuelerisim;
  Ref<SceneObject> Bulletbar;
  Ref<bulletbarscript> bulleterisim;
  Ref<SceneObject> roketkontrol;
  Ref<rocket_control> erisimroket;
  Template bullet;
  TransformRef exitofbullet;
  Template explosion;
  Ref<AudioSource> ses;
  Ref<TextLabel> roketdepo;
  // Says the round is over: "GAME OVER" once the craft is lost, "TIME UP" when the clock
  // runs out (may be left empty).
  Ref<TextLabel> bitisyazisi;
  // Tells the player the way on once the round is over (the pause panel's MAIN MENU and
  // RESTART); may be left empty.
  Ref<TextLabel> bitisipucu;

 private:
  void show_clock();
  void say_round_over(const char* what);
  void drain_fuel();
  void fire_when_held();
};

// The clock's number as players read it: up to 7 significant digits, no trailing zeros,
// "." as the decimal point, exponent form only for very small or very large values.
std::string clock_number(float value);

}  // namespace game
