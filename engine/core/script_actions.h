#pragma once
// Scripted input: the kinds of entry a runner script can hold. Each kind is checked when the
// script is read and applied at the start of its frame. Every layer adds the kinds it owns:
// devices, on-screen controls and the GUI here, behaviour calls in the runtime, advert
// events in the advertising layer.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gui.h"

namespace sf {

class World;

// The GUI of headless runs: buttons report a press when the script names their caption,
// sliders take the values the script gives them.
class ScriptedGui : public Gui {
 public:
  bool button(Rect r, std::string_view caption) override;
  void label(Rect, std::string_view) override {}
  float horizontal_slider(Rect, float value, float, float) override;
  void draw_texture(Rect, std::string_view) override {}
  glm::vec2 screen_size() const override { return size; }
  // Presses the button of that caption in this frame's pass, for the script step `step`
  // names ("s.json: entry 3").
  void press(std::string caption) { pressed_.emplace(std::move(caption), step); }
  // The `index`-th slider drawn in this frame's pass (from 0) returns `value`.
  void set_slider(int index, float value) { sliders_[index] = value; }
  // Ends the frame's pass: a press no button of the pass showed is said through `warn` (a
  // caption may be on the screen only at times, so it is no error).
  void end_frame();
  glm::vec2 size{1280, 720};
  std::string step;  // the script step being applied, named when its press finds no button
  std::function<void(std::string_view)> warn;

 private:
  std::map<std::string, std::string, std::less<>> pressed_;  // caption, the step that pressed it
  std::set<std::string, std::less<>> shown_;
  std::map<int, float> sliders_;
  int sliders_drawn_ = 0;
};

struct ScriptAction {
  std::string key;  // the entry's action key: "key", "axis", "ad", ...
  // What is wrong with an entry holding this key, or empty when it is fine.
  std::function<std::string(const nlohmann::json& entry)> check;
  std::function<void(World&, ScriptedGui&, const nlohmann::json& entry)> apply;
};

class ScriptActions {
 public:
  void add(ScriptAction action);  // a second kind with the same key replaces the first
  const ScriptAction* find(std::string_view key) const;
  const std::vector<ScriptAction>& all() const { return actions_; }

 private:
  std::vector<ScriptAction> actions_;
};

// The entries of devices, on-screen controls and the GUI:
//   {"key": "R"} (down for one frame), {"key": "R", "held": true|false},
//   {"axis": "Sideways", "value": 1}, {"button": "Shoot", "held": true},
//   {"mouse": 1, "held": true}, {"control": "Controls/Fire", "held": true},
//   {"gui": "Skybox 3"}, {"slider": 0, "value": 90}, {"screen": [1280, 720]}.
void add_input_actions(ScriptActions& actions);

// The key names the keyboard has (the window layer's: the names its recordings hold). Once
// set, a script's "key" entry naming any other is refused as the script is read; a build
// without a keyboard takes every name.
void set_key_names(std::function<bool(std::string_view name)> is_key_name);

}  // namespace sf
