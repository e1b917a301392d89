#pragma once
// How each sound clip is made, by name. The game registers its clips (mono samples in
// [-1, 1], made in code at the rate the sound device asks for); the window's audio makes
// them all when it starts. Registering a clip registers its name for the content check
// too. Nothing here needs a sound device, so headless programs share the same list.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sf {

using ClipMaker = std::function<std::vector<float>(int sample_rate)>;

struct ClipRecipe {
  ClipMaker make;
  bool loops = false;  // music: played round and round rather than once
};

class SoundLibrary {
 public:
  static SoundLibrary& instance();
  void add(std::string name, ClipRecipe recipe);
  const ClipRecipe* find(std::string_view name) const;
  const std::map<std::string, ClipRecipe, std::less<>>& clips() const { return clips_; }

 private:
  std::map<std::string, ClipRecipe, std::less<>> clips_;
};

// `const sf::ClipRegistration shot("shot", {make_shot});` next to the clip's recipe.
struct ClipRegistration {
  ClipRegistration(std::string name, ClipRecipe recipe);
};

}  // namespace sf
