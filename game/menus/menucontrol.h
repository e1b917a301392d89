#pragma once
// The main menu: counts menu visits for the interstitial, resumes the stored level after
// a joker, picks the panel to show, and carries the menu's buttons.
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class reklamlar;
class pripol;

class menucontrol : public Behaviour {
  SF_BEHAVIOUR(menucontrol)
 public:
  void start() override;
  void Playgame();
  void joker();
  void openprivacy();
  void closeprivacy();
  void Exit();

  Ref<SceneObject> reklam;
  Ref<reklamlar> reklamerisim;
  Ref<SceneObject> privacy;
  Ref<pripol> privacyerisim;
  int kayitlilevel = 0;
  int reklamsayaci = 0;
  int jokersayac = 0;
  Ref<SceneObject> privacypanel;
  Ref<SceneObject> panel1;
  Ref<SceneObject> panel2;
  Ref<SceneObject> panel3;
};

class pripol : public Behaviour {
  SF_BEHAVIOUR(pripol)
 public:
  void start() override;
  void privacyactive();
  void cikis();
  Ref<SceneObject> panel1;
  Ref<SceneObject> panel2;
  Ref<SceneObject> panel3;
};

}  // namespace game
