#pragma once
// The engine's plain components: text labels, audio sources, meshes, cameras and
// on-screen controls. They carry data; the window layer draws and plays them.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/world_math.h"

namespace sf {

class TextLabel : public Component {
 public:
  static constexpr std::string_view class_name = "text label";
  std::string_view kind() const override { return "label"; }
  void dump(nlohmann::json& out) const override;

  const std::string& text() const { return text_; }
  void set_text(std::string text);

  // Placement on screen: anchor in 0..1 of the screen, text height in points of a
  // 720-pixel-high screen, colour.
  glm::vec2 anchor{0.5f, 0.5f};
  float size = 32;
  glm::vec4 color{1, 1, 1, 1};
  float wrap = 0;  // line width in 0..1 of the screen's width; 0: the room around the anchor
  std::string sound;  // a clip the window plays when the text changes to something
  // A hint the window shows only for the first `hide_after` seconds of the scene's time
  // (0: always) and only until the control at `hide_once_held` (a path) is first held.
  float hide_after = 0;
  std::string hide_once_held;

 private:
  std::string text_;
};

class AudioSource : public Component {
 public:
  static constexpr std::string_view class_name = "audio source";
  std::string_view kind() const override { return "audio"; }
  void dump(nlohmann::json& out) const override;
  // Plays the clip from its start.
  void play();
  void on_attach() override;
  std::string clip;
  float volume = 1;
  bool play_on_start = false;  // explosions sound the moment they appear
  int plays = 0;
};

class MeshRenderer : public Component {
 public:
  std::string_view kind() const override { return "mesh"; }
  void dump(nlohmann::json& out) const override;
  std::string mesh;
  // Look-alikes drawn in its place, one per object, so a field of rocks is not all one rock.
  std::vector<std::string> variants;
  vec3 tint{1, 1, 1};
  vec3 scale{1, 1, 1};  // mesh scale on top of the object's scale
  bool emissive = false;
  void on_attach() override;
  // Short-lived bursts grow and fade over their life (seconds); 0 means a solid mesh.
  float burst_life = 0;
  float burst_growth = 1;
  double created_at = 0;
};

// A HUD gauge: the window layer draws a bar filled to this object's x scale.
class Gauge : public Component {
 public:
  std::string_view kind() const override { return "gauge"; }
  void dump(nlohmann::json& out) const override;
  std::string caption;
  glm::vec4 rect{0.02f, 0.04f, 0.22f, 0.035f};  // x, y, width, height in 0..1 of the screen
  glm::vec4 color{0.3f, 0.8f, 0.4f, 0.9f};
  // What the window makes of it: below `warn_below` (0..1) the bar blinks and `warn_clip`
  // sounds now and then; a rise of at least `rise_by` in one frame plays `rise_clip`.
  float warn_below = 0;
  std::string warn_clip;
  float rise_by = 0;
  std::string rise_clip;
  // A gauge that shows how far an object has come instead: the position of the object
  // tagged `track_tag` along `track_axis` (0 x, 1 y, 2 z) from `track_from` to `track_to`.
  std::string track_tag;
  int track_axis = 2;
  float track_from = 0, track_to = 1;
};

// A flat panel on the HUD: behind a panel's text and buttons, or over the whole screen to
// dim the scene behind a panel. Drawn in object order with labels, gauges and controls.
class Backdrop : public Component {
 public:
  std::string_view kind() const override { return "backdrop"; }
  void dump(nlohmann::json& out) const override;
  glm::vec4 rect{0, 0, 1, 1};  // x, y, width, height in 0..1 of the screen
  glm::vec4 color{0, 0, 0, 0.5f};
  float corner = 0;  // corner rounding, in 0..1 of the screen's height
};

class Camera : public Component {
 public:
  std::string_view kind() const override { return "camera"; }
  void dump(nlohmann::json& out) const override;
  float fov = 60;
  float near_plane = 5;
  float far_plane = 150000;
  std::string sky;  // a sky the game registered; empty: a haze gradient over the fog colour
  vec3 fog_color{0.62f, 0.74f, 0.86f};
  float fog_start = 8000, fog_end = 110000;
};

// A call of a behaviour's bound operation, named in scene content.
// A call's arguments, a JSON list. Most calls take none: those hold nothing (a JSON list
// is a heap block even when empty, and every control carries three calls, copied into
// every instance) and read as one shared empty list.
class CallArgs {
 public:
  CallArgs() = default;
  CallArgs(nlohmann::json list) : list_(std::move(list)) {}
  const nlohmann::json& list() const { return list_.is_null() ? none() : list_; }
  operator const nlohmann::json&() const { return list(); }
  std::size_t size() const { return list_.size(); }  // 0 for null
  friend bool operator==(const CallArgs& a, const nlohmann::json& b) { return a.list() == b; }

 private:
  static const nlohmann::json& none() {
    static const nlohmann::json empty = nlohmann::json::array();
    return empty;
  }
  nlohmann::json list_;  // null for no arguments
};

struct OpBinding {
  std::string tag;     // target found by tag when the call is made...
  std::string object;  // ...or by object path
  std::string behaviour;
  std::string op;
  CallArgs args;
  // The operation it calls, found when the content was compiled (null for a call made
  // up at run time, which is looked up by name).
  const struct BehaviourClass* cls = nullptr;
  const struct OpInfo* op_info = nullptr;
  // Further calls made after this one, in order (content writes a list of calls).
  std::vector<OpBinding> then;
  bool empty() const { return op.empty(); }
};

// An on-screen control (touch pad or button) with what it calls when pressed, while
// held and when released, and the keys and gamepad inputs that work it too.
// A control with only a press call is a button: the window fires it when a press that
// began on it is released on it. Any other control is a pad, held while touched.
// A pad may also feed a named axis or button of the input while held, for behaviours
// that read the input rather than take calls.
class Control : public Component {
 public:
  std::string_view kind() const override { return "control"; }
  void dump(nlohmann::json& out) const override;

  std::string caption;
  glm::vec4 rect{0, 0, 0.1f, 0.1f};  // x, y, width, height in 0..1 of the screen
  std::vector<std::string> keys;     // "Left", "A", "Space", ...
  std::string gamepad;               // "lx-", "lx+", "ly-", "ly+", "a", "lb", "rb", "start"
  OpBinding on_press, on_hold, on_release;
  bool visible = true;
  // A control that can do nothing now (a value's ◀ at its least): it shows dimmed and
  // takes no press from any device until it is enabled again; letting go always works.
  bool disabled = false;
  std::string axis;       // "Sideways", ... : gets axis_value added while held
  float axis_value = 0;
  std::string button;     // "Shoot", ... : held while the pad is

  bool is_button() const { return on_hold.empty() && on_release.empty() && axis.empty() && button.empty(); }

  bool held() const { return held_; }
  // Drive the control: the world's bound-operation guard runs the calls.
  void set_held(bool held);
  void tick_hold();
  void on_attach() override;
  void on_detach() override;

 private:
  bool held_ = false;
};

}  // namespace sf
