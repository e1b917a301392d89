#pragma once
// The hit rule every enemy craft carries: the craft dies touching it, a player bullet
// scores a kill. Each kind of enemy carries its own named class so that scenes can tell
// them apart; the rule itself is written once.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class goktasi_control;
class kontrolwar;

class enemy_hit_rule : public Behaviour {
 public:
  void start() override;
  void on_trigger_enter(Collider& other) override;

  Template jetexplosion;
  Ref<SceneObject> Randomgoktasi;
  Ref<goktasi_control> erisim;
  Ref<SceneObject> player;
  Ref<kontrolwar> erisimplayer;
};

class contactevent_spacewar : public enemy_hit_rule {
  SF_BEHAVIOUR(contactevent_spacewar)
};

class contactevent_starship : public enemy_hit_rule {
  SF_BEHAVIOUR(contactevent_starship)
};

class enemycontactevent : public enemy_hit_rule {
  SF_BEHAVIOUR(enemycontactevent)
};

class fightercontactevent : public enemy_hit_rule {
  SF_BEHAVIOUR(fightercontactevent)
};

}  // namespace game
