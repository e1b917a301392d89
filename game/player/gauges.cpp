/*
 * Holds fuel and rounds as plain numbers that the crafts change directly, and draws each as the x
 * scale of its bar. Each update draws first and clamps to 0..100 afterwards, so a value may stray
 * outside that range between updates. Empty fuel stops the craft and calls its game over from
 * here, while empty ammunition only fails the check in the gun's own code.
 */
#include "game/player/gauges.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/world/names.h"

namespace game {

namespace {

constexpr float kFull = 100;

// The bar shows the value as it stands before this frame's clamp, so an overshoot is
// visible for one frame.
void show_on_bar(Ref<SceneObject>& bar, float value) { bar->transform().set_local_scale({value / kFull, 1, 1}); }

}  // namespace

void barscript::start() {
  // Set before the look-ups, so a start cut short by a missing object still leaves a full tank.
  fuel = kFull;
  player = world().find_with_tag(tags::Player);
  erisimplayer = player->get<kontrolwar>();
  Randomgoktasi = world().find_with_tag(tags::rastgele);
  erisimtemas = Randomgoktasi->get<goktasi_control>();
}

void barscript::update() {
  show_on_bar(Fuelbar, fuel);
  if (fuel <= 0) {
    fuel = 0;
    // Repeated every frame while empty: the craft's game over decides when to leave.
    if (erisimplayer.alive()) {
      // Nothing here gives the speed back if fuel is gained later.
      erisimplayer->ucakhizi = 0;
      erisimplayer->gameover();
      erisimplayer->gameovercontrol = true;
    }
  }
  // The arcade bonus of 25 on 90 gives 115: drawn at scale 1.15, then cut to 100.
  if (fuel >= kFull) fuel = kFull;
}

void bulletbarscript::start() { bullet = kFull; }

void bulletbarscript::update() {
  show_on_bar(Bulletbar, bullet);
  // A shot costs 2 and needs only more than 0, so firing at 1 leaves -1, which returns to 0 here.
  if (bullet <= 0)
    bullet = 0;
  else if (bullet >= kFull)
    bullet = kFull;
}

namespace {
const sf::Registration<barscript> reg_fuel([](auto& c) {
  c.meaning("the fuel gauge: holds the fuel, shows it by stretching its bar, and ends the game when it is empty");
  c.field("Fuelbar", &barscript::Fuelbar, "the bar object, stretched along x to fuel / 100");
  c.field("fuel", &barscript::fuel,
          "fuel left, 0 to 100, full at start; at 0 the craft stops and its game over is called every frame");
  c.own("player", &barscript::player, "the player's craft (tag \"Player\"), found at start");
  c.own("erisimplayer", &barscript::erisimplayer, "its kontrolwar, stopped when the fuel runs out");
  c.own("Randomgoktasi", &barscript::Randomgoktasi, "the asteroid spawner (tag \"rastgele\"), found at start");
  c.own("erisimtemas", &barscript::erisimtemas, "its goktasi_control");
});
const sf::Registration<bulletbarscript> reg_ammo([](auto& c) {
  c.meaning("the ammunition gauge: holds the rounds left and shows them by stretching its bar");
  c.field("Bulletbar", &bulletbarscript::Bulletbar, "the bar object, stretched along x to rounds / 100");
  c.field("bullet", &bulletbarscript::bullet, "rounds left, 0 to 100, full at start; a shot costs 2");
});
}  // namespace

}  // namespace game
