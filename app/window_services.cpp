/*
 * Attaches the advertising service to a world, using the advert settings found through the
 * content's directory.
 */
#include "app/app_services.h"

#include "engine/ads/world_glue.h"
#include "engine/core/headless.h"

namespace app {

void attach_services(sf::World& world, const sf::Content& content) {
  sf::ads::attach(world, sf::advert_settings(content.dir()));
}

}  // namespace app
