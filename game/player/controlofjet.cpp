#include "game/player/controlofjet.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

namespace {
// A stream of rounds, one every tenth of a second, with nothing to run out of.
constexpr float kFireInterval = 0.1f;
}  // namespace

void controlofjet::start() {}

void controlofjet::update() {
  if (!world().input().button("Fire1") || world().time() <= firetime) return;
  firetime = world().time() + kFireInterval;
  world().instantiate(bulletenemy, exitofbulletenemy->position());
}

namespace {
const sf::Registration<controlofjet> reg([](auto& c) {
  c.meaning("a gun that fires a round every tenth of a second while \"Fire1\" is held, with no ammunition to run out");
  c.field("bulletenemy", &controlofjet::bulletenemy, "template of the round it fires");
  c.field("exitofbulletenemy", &controlofjet::exitofbulletenemy, "the muzzle the rounds appear at");
  c.own("firetime", &controlofjet::firetime, "game time, s, before which it does not fire again");
});
}  // namespace

}  // namespace game
