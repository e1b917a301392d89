/*
 * Removes objects from the world: a lines trigger destroys whatever exits it, while a
 * deleteexplosion object schedules its own removal as it starts.
 */
#include "game/hits/cleanup.h"

#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "engine/core/world.h"

namespace game {

void lines::on_trigger_exit(Collider& other) { world().destroy(other.object()); }

void deleteexplosion::start() { world().destroy(object(), kLifetime); }

namespace {
const sf::Registration<lines> reg_lines([](auto&) {});
const sf::Registration<deleteexplosion> reg_deleteexplosion([](auto&) {});
}  // namespace

}  // namespace game
