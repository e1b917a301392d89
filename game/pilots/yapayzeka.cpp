#include "game/pilots/yapayzeka.h"

#include <glm/geometric.hpp>

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

namespace {
constexpr float kRetreatBand = 50;  // closer than this: back away
constexpr float kFireBand = 30;     // closer than this: stand and fire
constexpr float kRetreatSpeed = -50;
constexpr float kShotInterval = 0.5f;
}  // namespace

// A vanished target stops the gunner at the first read of it: no move, turn or shot.
void yapayzeka::update() {
  const vec3 target = karakter->position();
  const vec3 here = transform().position();
  // Facing a point at the gunner's own height turns it about the vertical only.
  poz = {target.x, here.y, target.z};
  mesafe = glm::distance(here, target);
  choose_mode();
  if (mesafe < kFireBand) {
    yurume = false;
    ates = true;
  } else if (yurume) {
    retreat();
  }
  if (ates) fire();
}

// At exactly 50 neither band applies, so the flags carry over from the last frame.
void yapayzeka::choose_mode() {
  if (mesafe < kRetreatBand) {
    yurume = true;
    ates = false;
  }
  if (mesafe > kRetreatBand) {
    yurume = false;
    ates = false;
  }
}

// A negative step moves away from the target along the line through both, height
// included: a target overhead drives the gunner down.
void yapayzeka::retreat() {
  hiz = kRetreatSpeed;
  transform().set_position(move_towards(transform().position(), karakter->position(), hiz * world().delta_time()));
  transform().look_at(poz, kWorldUp);
}

// The game clock stands still while paused, so a paused gunner fires once at most.
void yapayzeka::fire() {
  transform().look_at(poz, kWorldUp);
  if (world().time() > firetime) {
    firetime = world().time() + kShotInterval;
    world().instantiate(bulletenemy, exitofbulletenemy->position(), kIdentity);
  }
}

namespace {
const sf::Registration<yapayzeka> reg([](auto& c) {
  c.meaning("a ground gunner: far off it waits, within 50 units of its target it backs away facing it, and "
            "within 30 it stands, faces it and fires every half second");
  c.own("hiz", &yapayzeka::hiz, "speed, units a second; -50 (away from the target) once it has backed away");
  c.own("mesafe", &yapayzeka::mesafe, "distance to the target this frame, units");
  c.own("shoottime", &yapayzeka::shoottime, "unused");
  c.own("firerate", &yapayzeka::firerate, "unused");
  c.field("yurume", &yapayzeka::yurume, "true while it backs away (within 50 units, not within 30)");
  c.field("ates", &yapayzeka::ates, "true while it stands and fires (within 30 units)");
  c.field("karakter", &yapayzeka::karakter, "the target it keeps its distance from and fires at");
  c.own("poz", &yapayzeka::poz, "the point it faces: the target at the gunner's own height");
  c.field("bulletenemy", &yapayzeka::bulletenemy, "template of the round it fires");
  c.field("exitofbulletenemy", &yapayzeka::exitofbulletenemy, "the muzzle the rounds appear at");
  c.own("firetime", &yapayzeka::firetime, "game time, s, before which it does not fire again");
});
}  // namespace

}  // namespace game
