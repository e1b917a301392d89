#pragma once
// The immediate-mode GUI that behaviours use in their GUI pass. Coordinates are screen
// pixels with the origin at the top-left corner. The window build implements it on
// Dear ImGui; headless runs use a recording implementation driven by the script.
#include <glm/vec2.hpp>
#include <string_view>

namespace sf {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

class Gui {
 public:
  virtual ~Gui() = default;
  // True in the pass in which the button was pressed.
  virtual bool button(Rect r, std::string_view caption) = 0;
  virtual void label(Rect r, std::string_view text) = 0;
  // Returns the slider's new value.
  virtual float horizontal_slider(Rect r, float value, float lo, float hi) = 0;
  virtual void draw_texture(Rect r, std::string_view texture) = 0;
  virtual glm::vec2 screen_size() const = 0;
};

}  // namespace sf
