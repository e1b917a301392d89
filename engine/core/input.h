#pragma once
// The game's view of input: named axes, buttons and keys. The window layer maps devices
// onto it; headless runs set it from the script.
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sf {

class Input {
 public:
  float axis(std::string_view name) const;
  bool button(std::string_view name) const;         // held
  bool key_down(std::string_view name) const;       // went down this frame
  bool mouse_button(int index) const;               // 0 primary, 1 secondary

  void set_axis(std::string_view name, float value) { axes_[std::string(name)] = value; }
  void set_button(std::string_view name, bool held) { buttons_[std::string(name)] = held; }
  void press_key(std::string_view name);             // down this frame, held until released
  void tap_key(std::string_view name) { down_keys_.emplace(name); }  // down this frame, not held
  void release_key(std::string_view name) { held_keys_.erase(std::string(name)); }
  void set_mouse_button(int index, bool held) { mouse_[index & 7] = held; }
  // Called by the world at the end of each frame: "went down" lasts one frame.
  void end_frame() { down_keys_.clear(); }

 private:
  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, bool, std::less<>> buttons_;
  std::set<std::string, std::less<>> down_keys_, held_keys_;
  bool mouse_[8] = {};
};

}  // namespace sf
