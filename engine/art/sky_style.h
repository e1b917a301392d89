#pragma once
// Skies by name. The game registers how each of its skies looks, as the numbers the sky
// shader draws with; a camera names its sky and the renderer draws whatever is
// registered. Nothing here needs GL, so headless programs check the same names.
#include <glm/vec3.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sf::art {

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

// A sky's look from the scene's fog colour (a daylight sky melts into its haze).
using SkyMaker = std::function<SkyStyle(glm::vec3 fog_color)>;

// Registers the sky and its name for the content check.
void add_sky(std::string name, SkyMaker maker);
bool has_sky(std::string_view name);
std::vector<std::string> sky_names();
// The registered sky of that name; for any other name, haze_sky.
SkyStyle resolve_sky(std::string_view name, glm::vec3 fog_color);
// A daylight gradient: the fog colour at the horizon under a deeper, bluer zenith.
SkyStyle haze_sky(glm::vec3 fog_color);

// `const sf::art::SkyRegistration dusk("dusk", make_dusk);` next to the sky's look.
struct SkyRegistration {
  SkyRegistration(std::string name, SkyMaker maker) { add_sky(std::move(name), std::move(maker)); }
};

}  // namespace sf::art
