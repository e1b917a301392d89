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
      erisimplayer->ucakhizi = 0;
      erisimplayer->gameover();
      erisimplayer->gameovercontrol = true;
    }
  }
  if (fuel >= kFull) fuel = kFull;
}

void bulletbarscript::start() { bullet = kFull; }

void bulletbarscript::update() {
  show_on_bar(Bulletbar, bullet);
  if (bullet <= 0)
    bullet = 0;
  else if (bullet >= kFull)
    bullet = kFull;
}

namespace {
const sf::Registration<barscript> reg_fuel([](auto& c) {
  c.field("Fuelbar", &barscript::Fuelbar);
  c.field("fuel", &barscript::fuel);
  c.own("player", &barscript::player);
  c.own("erisimplayer", &barscript::erisimplayer);
  c.own("Randomgoktasi", &barscript::Randomgoktasi);
  c.own("erisimtemas", &barscript::erisimtemas);
});
const sf::Registration<bulletbarscript> reg_ammo([](auto& c) {
  c.field("Bulletbar", &bulletbarscript::Bulletbar);
  c.field("bullet", &bulletbarscript::bullet);
});
}  // namespace

}  // namespace game
