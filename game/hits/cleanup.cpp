/*
 * Removes objects in two ways: at once when a collider leaves a boundary trigger, or after a fixed
 * delay, requested a single time when the object to be removed starts.
 */
#include "game/hits/cleanup.h"

#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "engine/core/world.h"

namespace game {

void lines::on_trigger_exit(Collider& other) { world().destroy(other.object()); }

void deleteexplosion::start() { world().destroy(object(), kLifetime); }

namespace {
const sf::Registration<lines> reg_lines([](auto& c) {
  c.meaning("the edge of the play area: whatever leaves this trigger volume is removed");
});
const sf::Registration<deleteexplosion> reg_deleteexplosion([](auto& c) {
  c.meaning("removes its explosion three seconds after it appears");
});
}  // namespace

}  // namespace game
