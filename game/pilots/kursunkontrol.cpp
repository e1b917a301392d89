#include "game/pilots/kursunkontrol.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/player/kontrolwar.h"
#include "game/world/names.h"

namespace game {

void kursunkontrol::start() {
  player = world().find_with_tag(tags::Player);
  erisimplayer = player->get<kontrolwar>();
  fizik = object().get<RigidBody>();
  // The muzzle's heading, taken as a local direction of the bullet; created without a
  // rotation, the bullet keeps it unchanged.
  const vec3 v = transform().transform_direction(erisimplayer->exitofbullet->forward());
  fizik->set_velocity(v * kursunhizi);
}

namespace {
const sf::Registration<kursunkontrol> reg([](auto& c) {
  c.meaning("the player's bullet: launched once at start along the muzzle's forward direction, then left to the "
            "physics and the contact rules");
  c.own("fizik", &kursunkontrol::fizik, "the bullet's rigid body, given its speed at start");
  c.field("kursunhizi", &kursunkontrol::kursunhizi, "launch speed, units a second");
  c.own("player", &kursunkontrol::player, "the player's craft (tag \"Player\"), found at start");
  c.own("erisimplayer", &kursunkontrol::erisimplayer, "its kontrolwar, whose muzzle gives the direction");
});
}  // namespace

}  // namespace game
