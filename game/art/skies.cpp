// The game's skies, registered by name: "planet", a daylight gradient over the level's
// haze; "space", stars and two distant planets; and eleven skyboxes, "Skybox2_1" to
// "Skybox2_11", each its own starscape.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <string>

#include "engine/art/sky_style.h"

namespace game {
namespace {

using glm::vec3;
using sf::art::SkyRegistration;
using sf::art::SkyStyle;

// The ints become floats before the division, so no channel is cut to 0: rgb(255, 0, 51) gives (1,
// 0, 0.2).
vec3 rgb(int r, int g, int b) { return vec3(r, g, b) / 255.0f; }

SkyStyle space_sky(vec3 fog_color) {
  SkyStyle s;
  s.starry = true;
  s.zenith = rgb(3, 4, 12);
  // Only 8% of the fog colour is blended in, so even white fog keeps the horizon dark: red goes
  // from 8/255, about 0.03, to about 0.11.
  s.horizon = glm::mix(rgb(8, 10, 24), fog_color, 0.08f);
  s.nadir = rgb(2, 2, 8);
  s.sun_glow = 0.6f;
  s.star_density = 0.5f;
  s.nebula_a = rgb(60, 40, 120);
  s.nebula_b = rgb(30, 90, 140);
  s.nebula_axis = glm::normalize(vec3(0.3f, 1.0f, 0.2f));
  s.nebula_strength = 0.35f;
  s.nebula_width = 0.25f;
  s.planets[0] = {glm::normalize(vec3(0.5f, 0.25f, 0.8f)), 0.11f, rgb(200, 130, 90), 0.0f};
  s.planets[1] = {glm::normalize(vec3(-0.7f, 0.45f, 0.4f)), 0.06f, rgb(140, 180, 230), 1.0f};
  return s;
}

// Eleven skyboxes, each its own place in the galaxy: hue, star count, nebula band
// and planets all differ so a level change is felt at a glance.
struct SkyboxLook {
  // Rows of the table below fill these fields by position, so a reorder here must be repeated in
  // all of them; swapping two fields of the same type would still compile.
  vec3 zenith, horizon, nadir, neb_a, neb_b, neb_axis;
  float stars, neb_strength, neb_width;
  float planet_radius;
  vec3 planet_color;
  float ring;
};

// Row i holds the look of "Skybox2_(i+1)". A row left out would be zero-filled, and its zero
// nebula axis could not be normalized.
const SkyboxLook kSkyboxes[11] = {
    {rgb(4, 6, 20), rgb(20, 30, 70), rgb(2, 3, 10), rgb(70, 90, 200), rgb(150, 60, 180), {0.2f, 1, 0.3f}, 0.55f, 0.45f, 0.22f, 0.10f, rgb(210, 170, 120), 0},
    {rgb(18, 4, 8), rgb(80, 20, 24), rgb(8, 2, 4), rgb(220, 70, 40), rgb(250, 170, 60), {0.8f, 0.4f, 0.1f}, 0.35f, 0.6f, 0.3f, 0.18f, rgb(230, 120, 70), 0},
    {rgb(2, 14, 14), rgb(10, 60, 60), rgb(1, 6, 6), rgb(40, 200, 170), rgb(30, 90, 160), {-0.3f, 1, 0.6f}, 0.5f, 0.5f, 0.2f, 0.07f, rgb(120, 220, 200), 1},
    {rgb(0, 0, 2), rgb(4, 4, 10), rgb(0, 0, 1), rgb(40, 40, 60), rgb(20, 20, 30), {0, 1, 0}, 0.95f, 0.08f, 0.1f, 0.0f, vec3(0), 0},
    {rgb(20, 8, 30), rgb(90, 40, 110), rgb(10, 4, 14), rgb(200, 80, 220), rgb(255, 140, 200), {0.5f, 0.6f, -0.6f}, 0.4f, 0.7f, 0.35f, 0.12f, rgb(250, 200, 240), 1},
    {rgb(8, 14, 4), rgb(40, 70, 20), rgb(3, 6, 2), rgb(140, 200, 60), rgb(220, 230, 90), {1, 0.2f, 0.4f}, 0.3f, 0.5f, 0.25f, 0.25f, rgb(150, 190, 90), 0},
    {rgb(24, 16, 4), rgb(110, 80, 30), rgb(10, 8, 2), rgb(250, 200, 90), rgb(240, 120, 40), {-0.6f, 0.5f, 0.6f}, 0.25f, 0.55f, 0.4f, 0.05f, rgb(255, 230, 180), 0},
    {rgb(4, 8, 28), rgb(40, 80, 160), rgb(2, 4, 14), rgb(120, 180, 255), rgb(230, 240, 255), {0.1f, 0.3f, 1}, 0.7f, 0.35f, 0.15f, 0.14f, rgb(110, 140, 230), 1},
    {rgb(14, 2, 18), rgb(50, 8, 40), rgb(6, 1, 8), rgb(255, 40, 120), rgb(120, 20, 200), {0.7f, 1, -0.2f}, 0.45f, 0.8f, 0.28f, 0.0f, vec3(0), 0},
    {rgb(10, 10, 10), rgb(44, 44, 48), rgb(4, 4, 4), rgb(160, 160, 170), rgb(90, 100, 120), {-1, 0.3f, 0.1f}, 0.6f, 0.3f, 0.5f, 0.2f, rgb(190, 190, 200), 1},
    {rgb(2, 10, 30), rgb(0, 120, 150), rgb(1, 4, 12), rgb(0, 255, 200), rgb(60, 120, 255), {0.2f, 0.9f, 0.9f}, 0.8f, 0.65f, 0.18f, 0.09f, rgb(255, 160, 90), 0},
};

// Takes the number in the sky's name, which must be 1 to 11 because it indexes the table
// unchecked.
SkyStyle skybox_sky(int n) {
  const SkyboxLook& l = kSkyboxes[n - 1];
  SkyStyle s;
  s.starry = true;
  s.zenith = l.zenith;
  s.horizon = l.horizon;
  s.nadir = l.nadir;
  s.sun_glow = 0.5f;
  s.star_density = l.stars;
  // Brightness rises with density: 0.25 stars give 0.825, 0.95 give 1.175.
  s.star_brightness = 0.7f + 0.5f * l.stars;
  s.nebula_a = l.neb_a;
  s.nebula_b = l.neb_b;
  // The table's axes are not unit length; only their direction counts.
  s.nebula_axis = glm::normalize(l.neb_axis);
  s.nebula_strength = l.neb_strength;
  s.nebula_width = l.neb_width;
  // Planets sit at different bearings per skybox.
  const float bearing = 0.57f * static_cast<float>(n);
  // The bearing is in radians from +Z towards +X, and eleven steps of 0.57 make 6.27, just short
  // of a full turn, so no two skies share one. Height cycles through four values: n = 1 gives
  // (0.54, 0.25, 0.84) before normalizing, n = 4 drops back to 0.2.
  s.planets[0] = {glm::normalize(vec3(std::sin(bearing), 0.2f + 0.05f * static_cast<float>(n % 4), std::cos(bearing))),
                  l.planet_radius, l.planet_color, l.ring};
  return s;
}

const SkyRegistration kPlanet("planet", sf::art::haze_sky);
const SkyRegistration kSpace("space", space_sky);

// The flag exists so that its initializer runs the loop during static initialization.
const bool kSkyboxesRegistered = [] {
  // Each lambda copies n, since it runs after the loop variable has gone, and ignores the fog
  // colour that "space" mixes in.
  for (int n = 1; n <= 11; ++n) sf::art::add_sky("Skybox2_" + std::to_string(n), [n](vec3) { return skybox_sky(n); });
  return true;
}();

}  // namespace
}  // namespace game
