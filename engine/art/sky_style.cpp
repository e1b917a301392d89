#include "engine/art/sky_style.h"

#include <glm/common.hpp>

#include "engine/content/asset_names.h"

namespace sf::art {
namespace {

AssetLibrary<SkyMaker>& library() {
  static AssetLibrary<SkyMaker> lib(AssetKind::Sky);
  return lib;
}

}  // namespace

void add_sky(std::string name, SkyMaker maker) { library().add(std::move(name), std::move(maker)); }

bool has_sky(std::string_view name) { return library().has(name); }

std::vector<std::string> sky_names() { return library().names(); }

SkyStyle resolve_sky(std::string_view name, glm::vec3 fog_color) {
  // Made outside the library's lock: a sky's maker may take its time.
  const SkyMaker maker = library().with(name, [](const SkyMaker& m) { return m; });
  return maker ? maker(fog_color) : haze_sky(fog_color);
}

// White fog gives a zenith of about (0.45, 0.58, 0.86) and a nadir of 0.82 grey.
SkyStyle haze_sky(glm::vec3 fog_color) {
  SkyStyle s;
  s.horizon = fog_color;
  // A deeper, bluer take on the haze, so any fog colour gets a sky.
  s.zenith = glm::mix(fog_color, glm::vec3(0.16f, 0.36f, 0.78f), 0.65f);
  s.nadir = fog_color * 0.82f;
  s.sun_glow = 1;
  return s;
}

}  // namespace sf::art
