#pragma once
// The player's craft in the main levels: movement over the level's plane from the
// on-screen controls, aiming along the camera rig's ray, the chase rig, the mission clock
// and its hints, fuel drain, firing, collisions, game over and level completion.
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
class menucontrol;
class pauseislemi;
class cameracontrol;
class rocket_control;
class reklamlar;

class kontrolwar : public Behaviour {
  SF_BEHAVIOUR(kontrolwar)
 public:
  void start() override;
  void update() override;
  void on_trigger_enter(Collider& other) override;

  void steer();  // moves the craft by its steering, held inside the level's rectangle
  void rotate();
  void donus(int valu);
  void solsag(int miktarim);
  void ilerigeri(int deger);
  void fire();
  void gameover();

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
  float mainmenutime = 0;
  bool timeleftcontrol = true;
  Ref<SceneObject> ucakkamerasi;
  float ucakRotUstAlt = 0;
  float ucakRotSagSol = 0;
  // Rig position minus craft position, taken once in start(); it is never rotated with the craft.
  vec3 kameralararasimesafe{0, 0, 0};
  Ref<TextLabel> info;
  Ref<TextLabel> bilgi;
  Ref<TextLabel> gameovertext;
  // A scene value above 120 holds back the fuel drain until the clock has run down to 120.
  float timeLeft = 120;
  bool gameovercontrol = false;
  bool restartcontrol = false;
  Ref<SceneObject> Randomgoktasi;
  Ref<goktasi_control> erisimtemas;
  Ref<goktasi_hareket> erisimgoktasihizi;
  Ref<SceneObject> bar;
  Ref<barscript> fuelerisim;
  Ref<SceneObject> menu;
  Ref<menucontrol> menuerisim;
  Ref<SceneObject> pause;
  Ref<pauseislemi> pauseerisim;
  Ref<SceneObject> kamera;
  Ref<cameracontrol> kameraerisim;
  Ref<SceneObject> Bulletbar;
  Ref<bulletbarscript> bulleterisim;
  Ref<SceneObject> roketkontrol;
  Ref<rocket_control> erisimroket;
  Ref<SceneObject> reklam;
  Ref<reklamlar> reklamerisim;
  Ref<SceneObject> sol;
  Ref<SceneObject> sag;
  Ref<SceneObject> yukari;
  Ref<SceneObject> asagi;
  Ref<SceneObject> ates;
  Template bullet;
  TransformRef exitofbullet;
  Template explosion;
  Ref<AudioSource> ses;
  Ref<TextLabel> roketdepo;
  RayHit hit;

 private:
  void show_timed_hint();
  void place_rig();
  bool all_enemies_down() const;
};

}  // namespace game
