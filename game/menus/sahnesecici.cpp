/*
 * Lets scene data choose which scene a button opens, by pairing one registered name with one
 * operation.
 */
#include "game/menus/sahnesecici.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

// Reads sahne at each call, so the latest name counts.
void sahnesecici::yukle() { world().load_scene(sahne); }

namespace {
const sf::Registration<sahnesecici> reg([](auto& c) {
  c.meaning("a button's way into a scene by name");
  c.field("sahne", &sahnesecici::sahne, "the name of the scene yukle loads");
  c.op("yukle", &sahnesecici::yukle, "loads the scene named by sahne");
});
}  // namespace

}  // namespace game
