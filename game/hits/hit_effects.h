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

// A hit both sides lose: what came in goes, then the hit object, and `explosion` goes off
// where `where` was (the hit object's place unless told otherwise).
inline void destroy_both_and_explode(sf::Behaviour& hit, sf::Collider& other, const sf::Template& explosion,
                                     const sf::SceneObject& where) {
  hit.world().destroy(other.object());
  hit.world().destroy(hit.object());
  create_at(hit.world(), explosion, where);
}
inline void destroy_both_and_explode(sf::Behaviour& hit, sf::Collider& other, const sf::Template& explosion) {
  destroy_both_and_explode(hit, other, explosion, hit.object());
}

}  // namespace game
