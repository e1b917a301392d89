#pragma once
// The game's low-poly models, generated in code. Every mesh is flat shaded: each
// triangle carries its own normal and colour, so the renderer needs no textures.
//
// Axes: +X right, +Y up, +Z forward (noses point along +Z). Native sizes, in world
// units (1 unit = 1 m), which the model matrix scales to taste:
//   craft        player jet, 20 long (z -10..10), wingspan 18
//   jet          enemy jet, 18 long, wingspan 14, dark grey with red
//   fighter      stubby enemy fighter, 14 long, wingspan 12
//   spaceship    chunky transport with side pods, 30 long
//   starship     capital ship, 120 long
//   asteroid, asteroid2, asteroid3   irregular rocks, about 1 across (radius ~0.5)
//   rocket       supply rocket, 8 long (z -4..4), fins 2.4 across
//   bullet, enemy_bullet   glowing bolts, 4 long, 0.5 thick (emissive)
//   explosion    spiky fireball with shards, radius ~1 (emissive; scale up, fade alpha)
//   cube         1 x 1 x 1 centred;  sphere  diameter 1;  plane  1 x 1 in XZ facing +Y
//   terrain      x,z in [-0.5, 0.5], heights y in [0, 0.06]; valley floor down the
//                middle along Z, ridges rising to both sides
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sf::platform {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec3 color;
  float glow = 0;  // 1: lit from within (engine exhausts), whatever the sun does
};

struct MeshData {
  std::vector<MeshVertex> vertices;  // three per triangle, counter-clockwise seen from outside
  glm::vec3 bounds_min{0}, bounds_max{0};
  bool emissive = false;  // glows: unlit, and fog bites less
  bool closed = true;     // a watertight solid (the plane and terrain are not)
  float shine = 0;        // strength of the sun's glint: painted metal 1, rock and ground 0
};

// Null for unknown names (and for "boundary", which is never drawn).
const MeshData* find_mesh(std::string_view name);
// Coarser versions for far away (level 1) and very far (level 2), or null when the
// mesh has none.
const MeshData* find_far_mesh(std::string_view name, int level);
std::vector<std::string> mesh_names();

}  // namespace sf::platform
