#pragma once
// What the two player crafts (kontrolwar in the levels, kontrolwar2 in the arcade) do
// alike: the look-ups of the asteroid field, the gauges and the supply spawner, and the
// gun. Each craft keeps its own fields under its own registration; these read them by name.
#include "engine/content/registry.h"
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

// The fields the look-ups and the gun above fill and read, registered with their meanings
// here once; each craft calls these where the fields stand in its own order.
template <class Craft>
void describe_asteroid_field(ClassBuilder<Craft>& c) {
  c.own("Randomgoktasi", &Craft::Randomgoktasi, "the asteroid spawner (tag \"rastgele\"), found at start");
  c.own("erisimtemas", &Craft::erisimtemas, "its goktasi_control: the kill score and the kills the level needs");
  c.own("erisimgoktasihizi", &Craft::erisimgoktasihizi, "its goktasi_hareket, if it has one");
  c.own("bar", &Craft::bar, "the fuel gauge (tag \"fuelbar\"), found at start");
  c.own("fuelerisim", &Craft::fuelerisim, "its barscript, which holds the fuel");
}

template <class Craft>
void describe_ammunition_and_supplies(ClassBuilder<Craft>& c) {
  c.own("Bulletbar", &Craft::Bulletbar, "the ammunition gauge (tag \"bulletbar\"), found at start");
  c.own("bulleterisim", &Craft::bulleterisim, "its bulletbarscript, which holds the rounds left");
  c.own("roketkontrol", &Craft::roketkontrol, "the supply rocket spawner (tag \"roketkontrol\"), found at start");
  c.own("erisimroket", &Craft::erisimroket, "its rocket_control");
}

template <class Craft>
void describe_gun(ClassBuilder<Craft>& c) {
  c.field("bullet", &Craft::bullet, "template of the bullet the gun fires");
  c.field("exitofbullet", &Craft::exitofbullet, "the muzzle: bullets appear at it and fly along its forward direction");
  c.field("explosion", &Craft::explosion, "template created where the craft is destroyed");
  c.own("ses", &Craft::ses, "the craft's audio source, played at every shot");
  c.field("roketdepo", &Craft::roketdepo, "unused label");
}

// The rectangle of the level the craft is held in.
template <class Craft>
void describe_bounds(ClassBuilder<Craft>& c) {
  c.field("minX", &Craft::minX, "west edge of the rectangle the craft is held in, world x");
  c.field("maxX", &Craft::maxX, "east edge of that rectangle, world x");
  c.field("minZ", &Craft::minZ, "near edge of that rectangle, world z");
  c.field("maxZ", &Craft::maxZ, "far edge of that rectangle, world z");
}

}  // namespace game::craft
