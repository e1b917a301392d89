#pragma once
// The names content may use for art the engine does not own: meshes, sound clips, skies
// and materials. The game registers its names here (no GL or audio device needed), and
// loading refuses a name that nobody registered, naming the file, the place and the names
// that exist, rather than drawing nothing or playing silence.
#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sf {

enum class AssetKind { Mesh, Clip, Sky, Material };
inline constexpr int kAssetKinds = 4;

// "mesh", "clip", "sky", "material".
std::string_view asset_kind_name(AssetKind kind);

class AssetNames {
 public:
  // The names every program of the game shares; filled by registration in game/.
  static AssetNames& instance();

  void add(AssetKind kind, std::string name);  // registering a name twice is harmless
  void add(AssetKind kind, std::initializer_list<std::string_view> names);
  bool has(AssetKind kind, std::string_view name) const;
  std::vector<std::string> names(AssetKind kind) const;  // sorted

  // Throws LoadError "<where>: unknown mesh "crat" (meshes: barrel, crate, ...)".
  void check(AssetKind kind, std::string_view name, const std::string& where) const;

 private:
  std::array<std::set<std::string, std::less<>>, kAssetKinds> names_;
};

// Registers names at start-up, next to the art they name:
// `const sf::AssetRegistration meshes(sf::AssetKind::Mesh, {"crate", "barrel"});`
struct AssetRegistration {
  AssetRegistration(AssetKind kind, std::initializer_list<std::string_view> names) {
    AssetNames::instance().add(kind, names);
  }
};

}  // namespace sf
