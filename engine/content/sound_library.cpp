/*
 * Creates the one clip library on first use, so clips registered during static initialisation can
 * come in any order.
 */
#include "engine/content/sound_library.h"

namespace sf {

SoundLibrary& SoundLibrary::instance() {
  static SoundLibrary library;
  return library;
}

ClipRegistration::ClipRegistration(std::string name, ClipRecipe recipe) {
  SoundLibrary::instance().add(std::move(name), std::move(recipe));
}

}  // namespace sf
