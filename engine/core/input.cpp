/*
 * Looks up input state by name, reading 0 or not held for names never set.
 */
#include "engine/core/input.h"

namespace sf {

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::button(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second;
}

bool Input::key_down(std::string_view name) const { return down_keys_.count(name) > 0; }
bool Input::mouse_button(int index) const { return index >= 0 && index < 8 && mouse_[index]; }

// A repeat press while the key is held must not count as going down again.
void Input::press_key(std::string_view name) {
  if (!held_keys_.count(name)) down_keys_.emplace(name);
  held_keys_.emplace(name);
}

}  // namespace sf
