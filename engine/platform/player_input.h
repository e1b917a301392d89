#pragma once
// From the player's devices to the game, once a frame before the world steps: keys by
// their position on the keyboard, the mouse, fingers and the gamepad become the named
// axes and buttons of the content's input map, the keys the behaviours read, and the
// on-screen controls.
//
// Every edge of the frame counts: a key, click or tap that goes down and up between two
// frames acts for one frame. Pads are held while touched, by a touch that began while the
// pad was on screen. Buttons act the way phone buttons do: a press that began on a button
// fires it when it is released on it; a press that began before the button appeared never
// does. With two or more buttons on screen (a menu, a panel) the arrows, Tab and the
// D-pad move a visible focus and Enter or the gamepad's A fires it (Left / Right on a row
// with a button bound to that key, a setting's ◀ ▶ or a toggle, work it); Escape, the gamepad's
// B and the phone's Back button work the control bound to "Escape" (back on a panel,
// pause in a level). A disabled control (a value's ▶ at its most) answers none of them.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/window_settings.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/window.h"

namespace sf::platform {

// What the frame asked of the window rather than of the game.
struct WindowRequests {
  bool toggle_fullscreen = false;  // F11, Alt+Enter
  bool toggle_overlay = false;     // F3
  bool mute = false;    // the player looked away: the level paused (if it ran), silence
  bool unmute = false;  // back again; the level stays paused until the player resumes
  bool close_advert = false;  // Escape, or the gamepad's B or Back: an advert's CLOSE / SKIP
};

// Told every input the player gives the game, as the game receives it (a recording of
// the session replays it).
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void axis(const std::string& name, float value) = 0;
  virtual void button(const std::string& name, bool held) = 0;
  virtual void mouse(int index, bool held) = 0;
  virtual void key(const std::string& name, bool held) = 0;
  virtual void control(const std::string& path, bool held) = 0;  // a button's firing is a press and a release
};

// Where the touch pads sit: the player's pad size and hand (buttons keep their place).
struct PadLayout {
  // 1: as the scene lays them out. On a screen where the least size the player can choose
  // would make a pad less than kMinPadPoints across, the least size gives that floor (never
  // past 1) and the sizes above it are spread evenly from there to the most, so every step
  // of the setting still shows: see PlayerInput::pad_scale().
  float pad_scale = 1;
  bool mirrored = false;  // left-handed: the two sides' pads change sides
  float least = PlayerSettingKeys::kPadLeast / 100.0f;  // the range the player chooses pad_scale in
  float most = PlayerSettingKeys::kPadMost / 100.0f;
};

class PlayerInput {
 public:
  // The least a pad measures each way, in window points (CSS pixels in a browser): what a
  // fingertip hits without catching its neighbour.
  static constexpr float kMinPadPoints = 44;

  // Takes the content's input map (no axis or button is fed until then). Throws LoadError
  // for a key or gamepad name the window does not know.
  void bind(const WindowSettings& settings);

  // One frame of the devices into the world; call before the world steps.
  WindowRequests feed(World& world, const InputEvents& in);
  // The window's own shortcuts among a pass's key edges.
  static WindowRequests requests_in(const InputEvents& in);
  void set_recorder(InputRecorder* recorder) { recorder_ = recorder; }

  // While held off (a fade between screens) nothing reaches the game: held controls let
  // go, axes read 0, and no button fires. Presses made meanwhile stay dead afterwards.
  void set_held_off(bool off) { held_off_ = off; }
  bool held_off() const { return held_off_; }
  // A button fired in the last feed (the scene change that follows was asked for).
  bool fired_button() const { return fired_this_frame_; }

  // The pause a lost focus asks for: works the visible pause control (the button the
  // gamepad's Start works) when the level is running; true when it did.
  bool pause_if_running(World& world);

  // Controls (by object path) that scripts hold whatever the devices say.
  std::set<std::string> held_by_script;

  // The player's settings: the pads' size and hand, and look axes turned over.
  void set_layout(const PadLayout& layout) { layout_ = layout; }
  const PadLayout& layout() const { return layout_; }
  // The pads' size as drawn on the last screen fed: the player's where the least size the
  // player can choose keeps every pad a fingertip across; otherwise the player's range
  // mapped evenly onto the floor that does up to the most (the default grows with it).
  float pad_scale() const;
  void set_invert_look(bool on) { invert_look_ = on; }
  // A GUI widget (a behaviour's button or slider) holds the pointer: a finger on it is
  // the widget's, not a drag of the view.
  void set_gui_holds_pointer(bool held) { gui_holds_pointer_ = held; }
  // Where a control is on screen (0..1): a pad as the layout puts it, a button as laid out.
  glm::vec4 rect_of(const Control& c) const;

  ControlLook look(const Control& c) const;
  // Frames a button fired by a key or the gamepad shows pressed.
  static constexpr int kFlashFrames = 8;
  // The control at `path` has been held (by any device) since it appeared.
  bool was_held(const World& world, const std::string& path) const;
  // The control at `path` (a hint's pad), or null. Found once, not among every object each
  // frame: looked for again when the one found is gone or moved, and all of them whenever
  // the controls on screen change (a scene or a panel comes or goes).
  const Control* control_at_path(const World& world, const std::string& path) const;
  // Draws every visible control of the world with its look.
  void draw_controls(World& world, Hud& hud) const;

  // The name of the key at a keyboard position in the player's layout ("Z" for the key
  // where QWERTY has W on an AZERTY keyboard); the position's own name without a layout.
  static std::string key_label(const std::string& position_name);
  // A text with every "{key:NAME}" replaced by that key's label in the player's layout,
  // so a controls table names the keys the player really presses.
  static std::string with_key_names(std::string_view text);

 private:
  struct PointerState {
    bool down = false;
    int pressed_frame = -1;  // the frame its current (or last) press began
    float x = 0, y = 0;
    std::uint64_t captured = 0;  // the button the press began on
    bool on_control = false;     // the press began on a control (so it is not a shot)
    float was_x = 0, was_y = 0;  // where it was at the feed before
    bool dead = false;           // began while input was held off: works nothing
  };
  struct Seen {
    int since;
    Ref<Control> control;
  };
  struct Axis {
    AxisBinding binding;
    std::vector<int> positive, negative;  // scancodes
  };
  struct Button {
    ButtonBinding binding;
    std::vector<int> keys;
  };
  void refresh_visible(World& world);
  static bool left_side(const Control& c) { return c.rect.x + c.rect.z * 0.5f < 0.5f; }
  glm::vec4 scaled_rect(const Control& c) const;
  void measure_clusters(World& world);
  void track_keys(World& world, const InputEvents& in);
  void work_buttons(World& world, const InputEvents& in);
  void work_pads(World& world, const InputEvents& in);
  void map_axes(World& world, const InputEvents& in);
  float axis_value(const Axis& a, const InputEvents& in) const;
  bool button_held(const Button& b, const InputEvents& in, bool pointer) const;
  void move_focus(int step);
  bool fire(World& world, Control& c);
  std::vector<Control*> buttons_in_order() const;
  Control* control_at(float x, float y, bool buttons) const;
  bool key_active(int scancode) const;
  bool pad_button_active(const InputEvents& in, const std::string& name) const;

  void set_axis(World& world, const std::string& name, float value);
  void set_button(World& world, const std::string& name, bool held);
  void set_mouse(World& world, int index, bool held);
  void set_control(Control& c, bool held);

  std::vector<Axis> axes_;
  std::vector<Button> buttons_;
  InputRecorder* recorder_ = nullptr;
  int frame_ = 0;
  bool held_off_ = false;
  bool fired_this_frame_ = false;
  glm::vec2 screen_{1, 1};
  glm::vec2 points_to_pixels_{1, 1};
  bool screen_known_ = false;  // the window told its size (a test's empty frame does not)
  float least_pad_scale_ = 0;  // the smallest size that keeps every visible pad a fingertip across
  std::set<int> held_keys_, tapped_keys_;  // scancodes; tapped: went down this frame
  std::set<int> pad_tapped_;               // gamepad buttons that went down this frame
  std::map<int, PointerState> pointers_;
  std::map<std::string, float> pad_axes_;  // what held pads add to the named axes
  std::set<std::string> pad_buttons_;      // and the named buttons they hold
  std::map<std::uint64_t, Seen> visible_;  // visible controls by handle, and since when
  std::uint64_t focus_ = 0;
  std::set<std::uint64_t> ever_held_;
  bool nav_active_ = false;
  PadLayout layout_;
  // Left-handed: how far each pad that shares a row with another moves (the row moves as
  // a block, keeping its order); every other pad is reflected on its own.
  std::map<std::uint64_t, float> row_shift_;
  bool invert_look_ = false;
  bool gui_holds_pointer_ = false;
  // One finger dragged on the open view, off every control and GUI widget: held as the
  // secondary mouse button is, its movement in points read as the mouse's.
  bool sky_drag_ = false;
  glm::vec2 sky_drag_moved_{0, 0};
  void track_sky_drag();
  std::map<std::uint64_t, int> fired_at_;  // buttons by handle: the frame each last fired
  struct Found {
    bool found = false;
    Ref<Control> control;
  };
  mutable std::map<std::string, Found, std::less<>> at_path_;  // control_at_path's finds
};

}  // namespace sf::platform
