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
  c.field("bulletenemy", &controlofjet::bulletenemy);
  c.field("exitofbulletenemy", &controlofjet::exitofbulletenemy);
  c.own("firetime", &controlofjet::firetime);
});
}  // namespace

}  // namespace game
