/*
 * Ties a stored scene name to an operation that loads it.
 */
#include "game/menus/sahnesecici.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

// The name is read at each call, not cached.
void sahnesecici::yukle() { world().load_scene(sahne); }

namespace {
const sf::Registration<sahnesecici> reg([](auto& c) {
  c.field("sahne", &sahnesecici::sahne);
  c.op("yukle", &sahnesecici::yukle);
});
}  // namespace

}  // namespace game
