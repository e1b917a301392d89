/*
 * Holds one sorted set of registered names per asset kind and checks content against them.
 * Registration fills the shared instance, and check() throws a LoadError listing the known names
 * when a lookup fails. There is no locking here.
 */
#include "engine/content/asset_names.h"

#include "engine/content/codecs.h"

namespace sf {

namespace {
// Both tables are indexed by the enum's value, so their order must follow AssetKind; a new kind
// needs an entry in each and a larger kAssetKinds.
constexpr std::array<std::string_view, kAssetKinds> kKindNames = {"mesh", "clip", "sky", "material"};
constexpr std::array<std::string_view, kAssetKinds> kKindPlurals = {"meshes", "clips", "skies", "materials"};
std::size_t index_of(AssetKind kind) { return static_cast<std::size_t>(kind); }
}  // namespace

std::string_view asset_kind_name(AssetKind kind) { return kKindNames[index_of(kind)]; }

// Created on first use, so static registration objects can call it in whatever order they are
// initialised.
AssetNames& AssetNames::instance() {
  static AssetNames names;
  return names;
}

void AssetNames::add(AssetKind kind, std::string name) { names_[index_of(kind)].insert(std::move(name)); }

void AssetNames::add(AssetKind kind, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) add(kind, std::string(n));
}

bool AssetNames::has(AssetKind kind, std::string_view name) const {
  const auto& set = names_[index_of(kind)];
  return set.find(name) != set.end();
}

std::vector<std::string> AssetNames::names(AssetKind kind) const {
  const auto& set = names_[index_of(kind)];
  return {set.begin(), set.end()};
}

void AssetNames::check(AssetKind kind, std::string_view name, const std::string& where) const {
  if (has(kind, name)) return;
  std::string list;
  // The set is sorted, so the message lists names alphabetically.
  for (const auto& n : names_[index_of(kind)]) list += (list.empty() ? "" : ", ") + n;
  if (list.empty()) list = "none registered";
  throw LoadError(where + ": unknown " + std::string(asset_kind_name(kind)) + " \"" + std::string(name) + "\" (" +
                  std::string(kKindPlurals[index_of(kind)]) + ": " + list + ")");
}

}  // namespace sf
