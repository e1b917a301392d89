#pragma once
// Spawners that release enemy jets and supply rockets from templates in timed waves, and
// the space-war group created every frame.
#include <cstddef>
#include <vector>

#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"
#include "engine/core/components.h"

namespace game {

using namespace sf;

class bulletbarscript;

// What the three jet spawners share: the wait before the first wave and between waves,
// the flag that stops the waves once the current one is out, and the flag raised when
// they have stopped after it.
class jet_wave_spawner : public Behaviour {
 public:
  float baslangicbekle = 0;
  float dongubekle = 0;
  bool gameovercontrol = false;
  bool restartcontrol = false;
};

class enemycontrol : public jet_wave_spawner {
  SF_BEHAVIOUR(enemycontrol)
 public:
  void start() override;
  Template karsijet;
};

class jetcontrol : public jet_wave_spawner {
  SF_BEHAVIOUR(jetcontrol)
 public:
  void start() override;
  void gameover();
  Template jet;
  Ref<TextLabel> gameovertext;
};

class karsijetcontrol : public jet_wave_spawner {
  SF_BEHAVIOUR(karsijetcontrol)
 public:
  void start() override;
  void update() override;
  void gameover();
  Template karsijet;
};

class rocket_control : public Behaviour {
  SF_BEHAVIOUR(rocket_control)
 public:
  void start() override;
  void enhancebullet(int incomebullet);
  Template roket;
  vec3 pozisyon{0, 0, 0};
  float baslangicbekle = 0;
  bool gameovercontrol = false;
  int bullet = 100;
  Ref<SceneObject> Bulletbar;
  Ref<bulletbarscript> bulleterisim3;
};

class spacewarcontrol : public Behaviour {
  SF_BEHAVIOUR(spacewarcontrol)
 public:
  void update() override;
  void gameover();
  Template spacewar;
  Template spacewar2;
  Template spacewar3;
  Template spacewar4;
  Template spacewar5;
  bool gameovercontrol = false;
  bool restartcontrol = false;

  // A new group is held back while this many craft of earlier groups are still flying, so
  // that a scene holding this spawner cannot grow without limit.
  static constexpr std::size_t kMaxAliveCraft = 200;
  std::size_t alive_craft() const;

 private:
  void forget_destroyed_craft();
  void create_craft(const Template& which, vec3 where);
  std::vector<Ref<SceneObject>> created_;
};

}  // namespace game
