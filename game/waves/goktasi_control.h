#pragma once
// The asteroid field and the kill score: waves of asteroids from the far end of the level
// until the player's game is over, and the "ENEMY : score/required" text.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"
#include "engine/core/components.h"

namespace game {

using namespace sf;

class kontrolwar;
class barscript;

class goktasi_control : public Behaviour {
  SF_BEHAVIOUR(goktasi_control)
 public:
  void start() override;
  void enhancescore(int gelenscore);
  std::string score_text() const;

  Template goktasi;
  Ref<SceneObject> player;
  Ref<kontrolwar> playererisim;
  Ref<SceneObject> bar;
  Ref<barscript> barerisim;
  float length = 0;
  float baslangicbekle = 0;
  float dongubekle = 0;
  int score = 0;
  int dusmanucaksayisi = 0;
  Ref<TextLabel> metin;

 private:
  Sequence asteroid_waves();
  int released_in_wave_ = 0;  // asteroids the running wave has let out so far
};

}  // namespace game
