#include "app/app_services.h"

namespace app {

void attach_services(sf::World& world, const sf::Content& content) {
  (void)world;
  (void)content;
}

}  // namespace app
