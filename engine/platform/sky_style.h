#pragma once
// What a sky looks like, resolved from the scene's SkyDesc into the numbers the sky
// shader draws with. Kept apart from GL so the looks can be checked headless.
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

namespace sf::platform {

struct SkyDesc;

struct SkyPlanet {
  glm::vec3 direction{0, 0, 1};
  float angular_radius = 0;  // radians; 0 = none
  glm::vec3 color{1};
  float ring = 0;            // ring tilt strength; 0 = no ring
};

struct SkyStyle {
  bool starry = false;       // false: daytime gradient over a hazy horizon
  glm::vec3 zenith{0.25f, 0.45f, 0.8f};
  glm::vec3 horizon{0.62f, 0.74f, 0.86f};
  glm::vec3 nadir{0.35f, 0.4f, 0.45f};
  float sun_glow = 1;
  float star_density = 0;    // fraction of sky cells that hold a star, 0..1
  float star_brightness = 1;
  glm::vec3 nebula_a{0}, nebula_b{0};
  glm::vec3 nebula_axis{0, 1, 0};  // normal of the nebula band's great circle
  float nebula_strength = 0, nebula_width = 0.3f;
  SkyPlanet planets[2];
};

// "Skybox2_7" -> 7; nullopt for anything that is not one of the eleven skyboxes.
std::optional<int> skybox_number(std::string_view kind);
SkyStyle resolve_sky(const SkyDesc& desc);

}  // namespace sf::platform
