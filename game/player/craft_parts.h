#pragma once
// What the two player crafts (kontrolwar in the levels, kontrolwar2 in the arcade) do
// alike: the look-ups of the asteroid field, the gauges and the supply spawner, and the
// gun. Each craft keeps its own fields under its own registration; these read them by name.
#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/movers.h"
#include "game/waves/spawners.h"
#include "game/world/names.h"

namespace game::craft {

inline constexpr float kFireCooldown = 0.5f;
inline constexpr float kShotCost = 2;

// Each look-up keeps what it finds; a missing object with a behaviour to ask for ends the
// look-up there and leaves the later references empty.
template <class Craft>
void find_asteroid_field(Craft& c) {
  c.Randomgoktasi = c.world().find_with_tag(tags::rastgele);
  c.erisimtemas = c.Randomgoktasi->template get<goktasi_control>();
  c.erisimgoktasihizi = c.Randomgoktasi->template get<goktasi_hareket>();
}

// The fuel and ammunition gauges, then the supply spawner, in that order.
template <class Craft>
void find_gauges_and_supplies(Craft& c) {
  c.bar = c.world().find_with_tag(tags::fuelbar);
  c.fuelerisim = c.bar->template get<barscript>();
  c.Bulletbar = c.world().find_with_tag(tags::bulletbar);
  c.bulleterisim = c.Bulletbar->template get<bulletbarscript>();
  c.roketkontrol = c.world().find_with_tag(tags::roketkontrol);
  c.erisimroket = c.roketkontrol->template get<rocket_control>();
}

// One shot from the muzzle, at most every kFireCooldown seconds and only while the
// ammunition gauge shows rounds; each shot costs kShotCost and plays the craft's sound.
template <class Craft>
void fire(Craft& c) {
  if (!(c.world().time() > c.firetime && c.bulleterisim->bullet > 0)) return;
  c.firetime = c.world().time() + kFireCooldown;
  c.world().instantiate(c.bullet, c.exitofbullet->position());
  c.bulleterisim->bullet -= kShotCost;
  c.ses->play();
}

}  // namespace game::craft
