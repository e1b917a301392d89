#pragma once
// How each sound clip is made, by name. The game registers its clips (mono samples in
// [-1, 1], made in code at the rate the sound device asks for); the window's audio makes
// them all when it starts. Registering a clip registers its name for the content check
// too. Nothing here needs a sound device, so headless programs share the same list.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_names.h"

namespace sf {

using ClipMaker = std::function<std::vector<float>(int sample_rate)>;

struct ClipRecipe {
  ClipMaker make;
  bool loops = false;  // music: played round and round rather than once
};

class SoundLibrary : public AssetLibrary<ClipRecipe> {
 public:
  static SoundLibrary& instance();
  // The recipe of that name, or null; recipes stay where they are once registered.
  const ClipRecipe* find(std::string_view name) {
    return with(name, [](const ClipRecipe& r) { return &r; }, nullptr);
  }

 private:
  SoundLibrary() : AssetLibrary(AssetKind::Clip) {}
};

// `const sf::ClipRegistration shot("shot", {make_shot});` next to the clip's recipe.
struct ClipRegistration {
  ClipRegistration(std::string name, ClipRecipe recipe);
};

}  // namespace sf
