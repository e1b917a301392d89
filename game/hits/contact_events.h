#pragma once
// What asteroids, jets of the jet spawner, supply rockets and bursting objects do when
// something enters their trigger: explosions, removals, the fuel and ammunition bonuses
// and the end of the game.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class barscript;
class bulletbarscript;
class goktasi_control;
class jetcontrol;
class kontrolwar;
class rocket_control;

// On asteroids: a player bullet trades the asteroid for fuel, the craft dies on it.
class contact_event : public Behaviour {
  SF_BEHAVIOUR(contact_event)
 public:
  void start() override;
  void on_trigger_enter(Collider& other) override;

  Template explosion;
  Template playerexplosion;
  Ref<SceneObject> bar;
  Ref<barscript> barerisim;
  Ref<SceneObject> Randomgoktasi;
  Ref<goktasi_control> erisim;
  Ref<SceneObject> player;
  Ref<kontrolwar> playererisim;
};

// Bursts on anything but the land; the craft touching it gets a second explosion.
class contact_event_fuel : public Behaviour {
  SF_BEHAVIOUR(contact_event_fuel)
 public:
  void on_trigger_enter(Collider& other) override;

  Template explosion;
};

// On the jet spawner's jets: they take down whatever they touch, and touching the craft
// ends the spawner's game rather than the craft's.
class contact_event_jet : public Behaviour {
  SF_BEHAVIOUR(contact_event_jet)
 public:
  void start() override;
  void on_trigger_enter(Collider& other) override;

  Template explosion;
  Template playerexplosion;
  Ref<SceneObject> jetenemy;
  Ref<jetcontrol> erisimjet;
};

// On supply rockets: anything but the land pops them; the craft also collects ammunition.
class contactrocket : public Behaviour {
  SF_BEHAVIOUR(contactrocket)
 public:
  void start() override;
  void on_trigger_enter(Collider& other) override;

  Template explosion;
  Ref<SceneObject> roketkontrol;
  Ref<rocket_control> roketerisim;
  Ref<SceneObject> Bulletbar;
  Ref<bulletbarscript> bulleterisim2;
};

}  // namespace game
