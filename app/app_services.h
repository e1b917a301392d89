#pragma once
// The services a run of the game attaches to its world besides the window: the
// advertising network with the content's settings.
#include "engine/content/content.h"
#include "engine/core/world.h"

namespace app {
void attach_services(sf::World& world, const sf::Content& content);
}
