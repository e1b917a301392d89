#pragma once
// The names content may use for art the engine does not own: meshes, sound clips, skies
// and materials. The game registers its names here (no GL or audio device needed), and
// loading refuses a name that nobody registered, naming the file, the place and the names
// that exist, rather than drawing nothing or playing silence.
#include <array>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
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

// Named things of one kind of art (how each mesh, sky or clip is made), registered at
// start-up next to the art and looked up by the programs that make it. Registering one
// registers its name for the content check too (in the game's shared names, or in names
// of one's own). Safe to use from several threads.
template <class Recipe>
class AssetLibrary {
 public:
  explicit AssetLibrary(AssetKind kind, AssetNames& names = AssetNames::instance()) : kind_(kind), names_(names) {}

  void add(std::string name, Recipe recipe) {
    names_.add(kind_, name);
    const std::lock_guard lock(guard_);
    items_[std::move(name)] = std::move(recipe);
  }
  // Calls `use(recipe)` under the library's lock and returns what it returns; `absent`
  // when nothing of that name is registered.
  template <class Use, class Result = std::invoke_result_t<Use, Recipe&>>
  Result with(std::string_view name, Use use, std::type_identity_t<Result> absent = {}) {
    const std::lock_guard lock(guard_);
    const auto it = items_.find(name);
    return it == items_.end() ? absent : use(it->second);
  }
  bool has(std::string_view name) const {
    const std::lock_guard lock(guard_);
    return items_.find(name) != items_.end();
  }
  // Calls `use(name, recipe)` for each, in name order, under the lock.
  template <class Use>
  void each(Use use) const {
    const std::lock_guard lock(guard_);
    for (const auto& [name, recipe] : items_) use(name, recipe);
  }
  std::vector<std::string> names() const {  // sorted
    const std::lock_guard lock(guard_);
    std::vector<std::string> out;
    for (const auto& [name, _] : items_) out.push_back(name);
    return out;
  }

 private:
  AssetKind kind_;
  AssetNames& names_;
  mutable std::mutex guard_;
  std::map<std::string, Recipe, std::less<>> items_;
};

// Registers names at start-up, next to the art they name:
// `const sf::AssetRegistration meshes(sf::AssetKind::Mesh, {"crate", "barrel"});`
struct AssetRegistration {
  AssetRegistration(AssetKind kind, std::initializer_list<std::string_view> names) {
    AssetNames::instance().add(kind, names);
  }
};

}  // namespace sf
