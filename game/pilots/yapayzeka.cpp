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
  c.own("hiz", &yapayzeka::hiz);
  c.own("mesafe", &yapayzeka::mesafe);
  c.own("shoottime", &yapayzeka::shoottime);
  c.own("firerate", &yapayzeka::firerate);
  c.field("yurume", &yapayzeka::yurume);
  c.field("ates", &yapayzeka::ates);
  c.field("karakter", &yapayzeka::karakter);
  c.own("poz", &yapayzeka::poz);
  c.field("bulletenemy", &yapayzeka::bulletenemy);
  c.field("exitofbulletenemy", &yapayzeka::exitofbulletenemy);
  c.own("firetime", &yapayzeka::firetime);
});
}  // namespace

}  // namespace game
