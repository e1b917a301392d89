/*
 * Keeps a recipe per mesh name and builds each level of detail the first time it is asked for.
 * Both finders go through made, which runs the maker and caches its result.
 */
#include "engine/art/mesh_library.h"

#include <memory>

#include "engine/content/asset_names.h"

namespace sf::art {
namespace {

struct Entry {
  MeshRecipe recipe;
  // Made on first use: index 0 the mesh itself, then its far stand-ins.
  std::vector<std::unique_ptr<MeshData>> made;
};

AssetLibrary<Entry>& library() {
  static AssetLibrary<Entry> lib(AssetKind::Mesh);
  return lib;
}

const MeshData* made(std::string_view name, std::size_t level) {
  return library().with(name, [level](Entry& e) -> const MeshData* {
    const MeshMaker* maker = level == 0 ? &e.recipe.make : (level <= e.recipe.far.size() ? &e.recipe.far[level - 1] : nullptr);
    if (!maker || !*maker) return nullptr;
    if (e.made.size() <= level) e.made.resize(level + 1);
    // The maker runs under the library's lock, so it must not look up or register meshes itself.
    if (!e.made[level]) e.made[level] = std::make_unique<MeshData>((*maker)());
    return e.made[level].get();
  });
}

}  // namespace

void add_mesh(std::string name, MeshRecipe recipe) { library().add(std::move(name), Entry{std::move(recipe), {}}); }

const MeshData* find_mesh(std::string_view name) { return made(name, 0); }

const MeshData* find_far_mesh(std::string_view name, int level) {
  if (level < 1) return nullptr;
  return made(name, static_cast<std::size_t>(level));
}

std::vector<std::string> mesh_names() { return library().names(); }

}  // namespace sf::art
