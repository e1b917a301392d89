#pragma once
// Resources loaded by path at run time: materials (the skyboxes among them) with float
// properties, and textures named for the GUI.
#include <map>
#include <string>

#include "engine/core/ref.h"

namespace sf {

class Material : public Tracked {
 public:
  static constexpr std::string_view class_name = "material";
  std::string path;  // resource path, e.g. "skies/dusk"
  std::string sky;   // for skybox materials: the sky the renderer draws
  void set_float(const std::string& name, float v) { floats_[name] = v; }
  float get_float(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
  }
  const std::map<std::string, float>& floats() const { return floats_; }

 private:
  std::map<std::string, float> floats_;
};

// A texture named in content; the window layer draws it with the GUI.
struct TextureRef {
  std::string name;
};

}  // namespace sf
