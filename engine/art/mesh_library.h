#pragma once
// Meshes by name. The game registers how each of its models is made; the renderer draws
// whatever is registered and the content check knows the names. Nothing here needs GL,
// so headless programs register and check the same names.
//
// Every mesh is flat shaded: each triangle carries its own normal and colour, so the
// renderer needs no textures. Axes: +X right, +Y up, +Z forward (noses point along +Z);
// 1 unit = 1 m, and the model matrix scales a mesh to taste.
#include <glm/vec3.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sf::art {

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
  bool closed = true;     // a watertight solid (a flat sheet or an open height field is not)
  // Ground: a surface over the whole of its bounds' x-z rectangle, one height at each point,
  // facing +Y and seen only from above. The renderer leaves out its undersides and, while the
  // eye is above it, the sky where it certainly hides it.
  bool height_field = false;
  float shine = 0;        // strength of the sun's glint: painted metal 1, rock and ground 0
  // Where each patch of a big mesh begins, in triangles (empty: the renderer cuts it
  // itself). A mesh and its coarse stand-ins with as many patches, each covering the
  // same part of the model, are drawn patch by patch at the detail each one's distance
  // asks for.
  std::vector<std::uint32_t> chunk_starts = {};
};

using MeshMaker = std::function<MeshData()>;

struct MeshRecipe {
  MeshMaker make;
  // Coarser stand-ins for far away and very far, for meshes drawn by the thousand;
  // the renderer swaps to them once the mesh is a few dozen pixels across.
  std::vector<MeshMaker> far = {};
};

// Registers the mesh and its name for the content check.
void add_mesh(std::string name, MeshRecipe recipe);
// The mesh, made once on first use; null for a name nobody registered.
const MeshData* find_mesh(std::string_view name);
// Its coarse (level 1) or coarsest (level 2) stand-in, or null when it has none.
const MeshData* find_far_mesh(std::string_view name, int level);
std::vector<std::string> mesh_names();

// `const sf::art::MeshRegistration crate("crate", {make_crate});` next to the model.
struct MeshRegistration {
  MeshRegistration(std::string name, MeshRecipe recipe) { add_mesh(std::move(name), std::move(recipe)); }
};

}  // namespace sf::art
