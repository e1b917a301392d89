#include "game/player/cameracontrol.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

void cameracontrol::start() { distance = transform().position() - player->transform().position(); }

// After every frame tick, so the camera sees where the craft ended up this frame. Once
// the craft is gone the look-up fails and the camera stays where it was.
void cameracontrol::late_update() { transform().set_position(distance + player->transform().position()); }

namespace {
const sf::Registration<cameracontrol> reg([](auto& c) {
  c.meaning("keeps the camera at the offset it had from the craft at start, after every frame, never turning it");
  c.field("player", &cameracontrol::player, "the craft the camera follows");
  c.own("distance", &cameracontrol::distance, "offset of the camera from the craft, taken at start");
  c.own("hit", &cameracontrol::hit, "unused: the camera casts no ray");
});
}  // namespace

}  // namespace game
