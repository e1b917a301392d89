/*
 * Keeps clip recipes by name in one process-wide map, built on first use so that static
 * ClipRegistration objects can fill it in whatever order they run.
 */
#include "engine/content/sound_library.h"

#include "engine/content/asset_names.h"

namespace sf {

SoundLibrary& SoundLibrary::instance() {
  static SoundLibrary library;
  return library;
}

void SoundLibrary::add(std::string name, ClipRecipe recipe) {
  // Comes first because the next line moves `name` away.
  AssetNames::instance().add(AssetKind::Clip, name);
  clips_[std::move(name)] = std::move(recipe);
}

const ClipRecipe* SoundLibrary::find(std::string_view name) const {
  const auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

ClipRegistration::ClipRegistration(std::string name, ClipRecipe recipe) {
  SoundLibrary::instance().add(std::move(name), std::move(recipe));
}

}  // namespace sf
