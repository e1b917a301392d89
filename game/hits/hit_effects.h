#pragma once
// The small effects every hit rule is made of.
#include <string_view>

#include "engine/core/physics_components.h"
#include "engine/core/world.h"

namespace game {

inline bool tagged(const sf::Collider& other, std::string_view tag) { return other.object().tag() == tag; }

// Explosions take the place and facing of what blew up; a destroyed object can still be
// read until the end of the frame, so this works after the destroy request too.
inline void create_at(sf::World& world, const sf::Template& what, const sf::SceneObject& where) {
  world.instantiate(what, where.transform().position(), where.transform().rotation());
}

}  // namespace game
