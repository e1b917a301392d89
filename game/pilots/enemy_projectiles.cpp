#include "game/pilots/enemy_projectiles.h"

#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

// The direction comes from the pilot's position now, not from the projectile's own:
// the pilot released it from where it stands at most a tick ago. A missing pilot, or a
// player already gone, leaves the projectile unpushed where it was made.
template <class Pilot>
void aimed_projectile<Pilot>::start() {
  pilot = world().find_with_tag(pilot_tag_)->template get<Pilot>();
  fizik = object().template get<RigidBody>();
  fizik->add_force(pilot->direction_to_player() * push_);
}

template class aimed_projectile<fighterzeka1>;
template class aimed_projectile<jetzeka2>;
template class aimed_projectile<spacezeka2>;
template class aimed_projectile<starshipzeka>;

namespace {

template <class B>
void describe_projectile(ClassBuilder<B>& c) {
  const std::string tag(B::pilot_tag);
  c.meaning("an enemy projectile: at start it takes one push toward the player from the pilot tagged \"" + tag +
            "\", then flies on under the physics without homing");
  c.template own<decltype(B::pilot)>(tag, &B::pilot, "the pilot that fired it, found at start by its tag");
  c.template own<decltype(B::fizik)>("fizik", &B::fizik, "the projectile's rigid body, pushed once at start");
}

#define SKYFRONT_REGISTER_PROJECTILE(NAME, TAG, PILOT, PUSH) \
  const sf::Registration<NAME> reg_##NAME(describe_projectile<NAME>);
SKYFRONT_ENEMY_PROJECTILES(SKYFRONT_REGISTER_PROJECTILE)
#undef SKYFRONT_REGISTER_PROJECTILE

}  // namespace

}  // namespace game
