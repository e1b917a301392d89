/*
 * Maps sky names to functions that turn a fog colour into a full sky style. resolve_sky() looks
 * the name up and falls back to haze_sky(), so a caller gets a style even for an unknown name. A
 * mutex guards the map.
 */
#include "engine/art/sky_style.h"

#include <glm/common.hpp>

#include <map>
#include <mutex>

#include "engine/content/asset_names.h"

namespace sf::art {
namespace {

struct Library {
  std::mutex guard;
  std::map<std::string, SkyMaker, std::less<>> skies;
};

// Built on first call, so sky registrations made during static initialisation find it ready.
Library& library() {
  static Library lib;
  return lib;
}

}  // namespace

void add_sky(std::string name, SkyMaker maker) {
  AssetNames::instance().add(AssetKind::Sky, name);
  Library& lib = library();
  const std::lock_guard lock(lib.guard);
  lib.skies[std::move(name)] = std::move(maker);
}

bool has_sky(std::string_view name) {
  Library& lib = library();
  const std::lock_guard lock(lib.guard);
  return lib.skies.find(name) != lib.skies.end();
}

std::vector<std::string> sky_names() {
  Library& lib = library();
  const std::lock_guard lock(lib.guard);
  std::vector<std::string> names;
  for (const auto& [name, maker] : lib.skies) names.push_back(name);
  return names;
}

SkyStyle resolve_sky(std::string_view name, glm::vec3 fog_color) {
  // The maker is copied out and called after the lock is released, so it may use this library
  // itself.
  SkyMaker maker;
  {
    Library& lib = library();
    const std::lock_guard lock(lib.guard);
    if (const auto it = lib.skies.find(name); it != lib.skies.end()) maker = it->second;
  }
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
