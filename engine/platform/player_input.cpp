/*
 * Turns one frame of keyboard, pointer and gamepad input into presses and holds on the world's
 * controls, and into the world's named axes, buttons and mouse buttons. feed runs the steps in a
 * fixed order: visible controls are refreshed, key edges noted, buttons fired, pads held, and the
 * axes written last because they add in what the held pads gave. Between frames a control is
 * remembered by a number made from its handle, and frame_ stamps when it appeared and when
 * something was pressed, so the two can be compared. bind must run first for the named axes and
 * buttons to exist.
 */
#include "engine/platform/player_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/content/codecs.h"
#include "engine/platform/hud.h"
#include "engine/platform/hud_layout.h"

namespace sf::platform {
namespace {

// Generation in the high half, index in the low: generation 2, index 5 gives 0x200000005. A slot
// reused under a new generation therefore gets a new key. The callers use 0 for "no control", so
// no live control may have both parts zero.
std::uint64_t key_of(const Control& c) {
  const Handle h = c.handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

// Names are looked up in SDL once and then served from the map. A name SDL does not know is
// remembered too, as SDL_SCANCODE_UNKNOWN. The map is shared and has no lock, so calls must come
// from one thread.
int scancode_of(const std::string& name) {
  static std::map<std::string, int, std::less<>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, SDL_GetScancodeFromName(name.c_str())).first;
  return it->second;
}

// r holds x, y, width and height as fractions of the screen; x and y are in the same units as
// screen.
bool inside(glm::vec4 r, glm::vec2 screen, float x, float y) {
  return hud_rect({r.x, r.y}, {r.z, r.w}, screen).contains({x, y});
}

// Android's back button arrives as AC_BACK and is treated like Escape.
bool is_back_key(int scancode) { return scancode == SDL_SCANCODE_ESCAPE || scancode == SDL_SCANCODE_AC_BACK; }
bool is_enter_key(int scancode) { return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER; }

// The gamepad names controls are bound with, for the buttons that have one.
const char* pad_button_name(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "a";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rb";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    // Callers rule out the empty name before comparing; otherwise a control with no gamepad
    // binding would answer to each button that has no name here.
    default: return "";
  }
}

// The gamepad names controls and buttons are bound with: the buttons above and the
// directions of the left stick.
constexpr const char* kPadNames[] = {"a", "lb", "rb", "start", "lx-", "lx+", "ly-", "ly+"};

bool is_pad_name(const std::string& g) {
  return std::find(std::begin(kPadNames), std::end(kPadNames), g) != std::end(kPadNames);
}

// The list quoted in the error bind throws for a wrong gamepad name.
std::string pad_names() {
  std::string list;
  for (const char* n : kPadNames) list.append(list.empty() ? "" : ", ").append(n);
  return list;
}

// Answers for the buttons as well as the stick. A direction counts as held only beyond 0.45: a
// pad_lx of 0.5 holds "lx+", 0.4 holds neither side.
bool stick_held(const InputEvents& in, const std::string& g) {
  constexpr float kDead = 0.45f;
  if (g == "lx-") return in.pad_lx < -kDead;
  if (g == "lx+") return in.pad_lx > kDead;
  if (g == "ly-") return in.pad_ly > kDead;  // SDL's y grows downwards: "down" on the stick
  if (g == "ly+") return in.pad_ly < -kDead;
  if (g == "a") return in.pad_a;
  if (g == "lb") return in.pad_lb;
  if (g == "rb") return in.pad_rb;
  if (g == "start") return in.pad_start;
  return false;
}

// The raw reading, with no dead zone and SDL's sign for y (down is positive). An unknown stick
// name reads 0.
float stick_reading(const InputEvents& in, const std::string& stick) {
  if (stick == "lx") return in.pad_lx;
  if (stick == "ly") return in.pad_ly;
  if (stick == "rx") return in.pad_rx;
  if (stick == "ry") return in.pad_ry;
  return 0;
}

}  // namespace

// Bindings name a key by its place on a US keyboard; this gives what the player's own layout has
// there. On a French layout the position "Q" is labelled "A". The position name is returned when
// SDL has no better answer.
std::string PlayerInput::key_label(const std::string& position_name) {
  const int sc = scancode_of(position_name);
  if (sc == SDL_SCANCODE_UNKNOWN) return position_name;
  const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
  const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : "";
  return name && *name ? std::string(name) : position_name;
}

// Replaces each {key:NAME} with the label of that key. An opening without a closing brace ends the
// loop, and the rest of the text is copied as it stands.
std::string PlayerInput::with_key_names(std::string_view text) {
  std::string out;
  constexpr std::string_view open = "{key:";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find(open, at);
    // With no opening found, end becomes npos as well, so the one test below covers both a missing
    // opening and a missing brace.
    const std::size_t end = start == std::string_view::npos ? start : text.find('}', start);
    if (end == std::string_view::npos) break;
    out.append(text.substr(at, start - at));
    // In "Hit {key:A}!" start is 4 and end is 10, so the name begins at 9 and is 10 - 4 - 5 = 1
    // long; the search goes on at 11.
    out.append(key_label(std::string(text.substr(start + open.size(), end - start - open.size()))));
    at = end + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

// The tapped set catches a key that went down and up again within one frame: it still counts as
// active for that frame.
bool PlayerInput::key_active(int scancode) const {
  return held_keys_.count(scancode) > 0 || tapped_keys_.count(scancode) > 0;
}

bool PlayerInput::pad_button_active(const InputEvents& in, const std::string& name) const {
  if (name.empty()) return false;
  if (name == "a" && nav_active_) return false;  // A works the focus on a menu
  if (stick_held(in, name)) return true;
  // A press and release inside one frame may leave the held flags off, but the press is still in
  // pad_tapped_.
  for (int b : pad_tapped_)
    if (name == pad_button_name(b)) return true;
  return false;
}

// Rebuilds the map of visible controls, carrying over the frame each one appeared, and drops the
// focus and the flash stamps of those that have gone. It also decides whether menu navigation is
// on.
void PlayerInput::refresh_visible(World& world) {
  std::map<std::uint64_t, Seen> now;
  bool changed = false;
  for (const Ref<Control>& r : world.live_controls()) {
    const Control* c = r.get();
    if (!c || !c->visible) continue;
    const std::uint64_t k = key_of(*c);
    const auto before = visible_.find(k);
    changed = changed || before == visible_.end();
    now.emplace(k, Seen{before == visible_.end() ? frame_ : before->second.since, r});
  }
  // Nothing new and the same count means the same set. Going from A, B to A, C is caught by
  // changed, and from A, B to A by the size; either way the remembered paths are looked up afresh.
  if (changed || now.size() != visible_.size()) at_path_.clear();
  visible_ = std::move(now);
  measure_clusters(world);
  std::erase_if(fired_at_, [&](const auto& f) { return !visible_.count(f.first); });
  if (focus_ && !visible_.count(focus_)) focus_ = 0;
  int buttons = 0;
  for (const auto& [k, seen] : visible_)
    if (seen.control.get() && seen.control.get()->is_button()) ++buttons;
  // With a single button showing, the arrows and A stay with the game. Disabled buttons count here
  // too.
  nav_active_ = buttons >= 2;
  if (!nav_active_) focus_ = 0;
}

std::vector<Control*> PlayerInput::buttons_in_order() const {
  std::vector<Control*> out;
  for (const auto& [k, seen] : visible_)
    if (Control* c = seen.control.get(); c && c->is_button()) out.push_back(c);
  // Reading order: top to bottom, then left to right.
  std::sort(out.begin(), out.end(), [](const Control* a, const Control* b) {
    // Tops no more than 0.01 of the screen height apart count as one row: buttons at 0.500 and
    // 0.505 are ordered by x.
    if (std::abs(a->rect.y - b->rect.y) > 0.01f) return a->rect.y < b->rect.y;
    return a->rect.x < b->rect.x;
  });
  return out;
}

// Returns the topmost visible control under the point, or null. With buttons set, pads are looked
// through. Disabled controls are found as well, so a disabled button still covers what lies
// beneath it.
Control* PlayerInput::control_at(float x, float y, bool buttons) const {
  Control* found = nullptr;
  int found_index = -1;
  // Later controls draw over earlier ones; the one on top takes the press.
  for (const auto& [k, seen] : visible_) {
    Control* c = seen.control.get();
    if (!c || (buttons && !c->is_button()) || !inside(rect_of(*c), screen_, x, y)) continue;
    // visible_ is sorted by generation first, so its order says nothing about which control is on
    // top; the handle's index decides.
    const int index = static_cast<int>(c->handle().index);
    if (index > found_index) found = c, found_index = index;
  }
  return found;
}

// Moves the focus by step through the buttons in reading order, wrapping at both ends. With no
// focus yet it picks a starting button instead of stepping.
void PlayerInput::move_focus(int step) {
  const auto order = buttons_in_order();
  if (order.empty()) return;
  int at = -1;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (key_of(*order[i]) == focus_) at = static_cast<int>(i);
  const int n = static_cast<int>(order.size());
  if (at < 0) {
    // The first step lands on the buttons that came last (the panel just opened, not the
    // II it covers): on the first of them going down, the last going up.
    int newest = 0;
    // The lookup cannot fail, since order was built from visible_. If three buttons appeared at
    // frames 1, 9 and 9, going down starts on the second and going up on the third.
    for (const Control* c : order) newest = std::max(newest, visible_.at(key_of(*c)).since);
    for (int i = 0; i < n; ++i) {
      const int k = step > 0 ? i : n - 1 - i;
      if (visible_.at(key_of(*order[static_cast<std::size_t>(k)])).since == newest) {
        at = k;
        break;
      }
    }
  } else {
    // The second remainder is for negative steps: with n = 3, stepping -1 from 0 gives -1, then 2.
    at = ((at + step) % n + n) % n;
  }
  focus_ = key_of(*order[static_cast<std::size_t>(at)]);
}

bool PlayerInput::fire(World& world, Control& c) {
  // One button a frame: what it shows must be seen before anything else is pressed. A
  // disabled one does nothing at all: no call, no light, no click.
  if (held_off_ || fired_this_frame_ || c.disabled) return false;
  // All the bookkeeping that reads c comes before the binding runs, because the binding may change
  // which panels are up.
  fired_this_frame_ = true;
  fired_at_[key_of(c)] = frame_;
  if (recorder_) {
    // A button has no hold, so its press is recorded as a press and release together.
    recorder_->control(c.object().path(), true);
    recorder_->control(c.object().path(), false);
  }
  world.call_binding(c.on_press);
  return true;
}

// This and the next two functions tell the recorder before the world. Writing to world.input()
// directly would leave the value out of the recording.
void PlayerInput::set_axis(World& world, const std::string& name, float value) {
  if (recorder_) recorder_->axis(name, value);
  world.input().set_axis(name, value);
}

void PlayerInput::set_button(World& world, const std::string& name, bool held) {
  if (recorder_) recorder_->button(name, held);
  world.input().set_button(name, held);
}

void PlayerInput::set_mouse(World& world, int index, bool held) {
  if (recorder_) recorder_->mouse(index, held);
  world.input().set_mouse_button(index, held);
}

void PlayerInput::set_control(Control& c, bool held) {
  // Compared before set_held changes it, so a long hold is recorded as one press and one release,
  // not once a frame.
  if (recorder_ && held != c.held()) recorder_->control(c.object().path(), held);
  c.set_held(held);  // the world repeats the hold call each frame while held
}

// Keeps the held and tapped sets and passes named key edges on to the world. It must run before
// anything asks key_active in the same frame.
void PlayerInput::track_keys(World& world, const InputEvents& in) {
  tapped_keys_.clear();
  Input& input = world.input();
  for (const auto& e : in.key_edges) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(e.scancode));
    const bool named = name && *name;
    if (e.down) {
      held_keys_.insert(e.scancode);
      tapped_keys_.insert(e.scancode);
      // While held off, a press is still tracked but the world is not told. Releases below go
      // through regardless, so no key stays down in the world.
      if (held_off_ || !named) continue;
      if (recorder_) recorder_->key(name, true);
      input.press_key(name);
    } else {
      held_keys_.erase(e.scancode);
      if (!named) continue;
      if (recorder_) recorder_->key(name, false);
      input.release_key(name);
    }
  }
  pad_tapped_.clear();
  for (const auto& e : in.pad_edges)
    if (e.down) pad_tapped_.insert(e.button);
}

// Fires buttons. A pointer fires on release, over the same button it went down on; keys and the
// gamepad fire on the press. At most one button fires, because fire refuses a second in the frame.
void PlayerInput::work_buttons(World& world, const InputEvents& in) {
  // Pointers, edge by edge.
  for (const auto& e : in.pointer_edges) {
    PointerState& p = pointers_[e.id];
    p.x = e.x;
    p.y = e.y;
    if (e.down) {
      p.down = true;
      p.pressed_frame = frame_;
      // A pointer that went down while input was held off stays dead until its next press, even if
      // the hold-off ends first.
      p.dead = held_off_;
      Control* under = held_off_ ? nullptr : control_at(e.x, e.y, false);
      p.on_control = under != nullptr;
      p.captured = under && under->is_button() ? key_of(*under) : 0;
      focus_ = 0;  // a pointer player does not need the focus ring
      continue;
    }
    const std::uint64_t captured = std::exchange(p.captured, 0);
    p.down = false;
    if (!captured || p.dead) continue;
    const auto it = visible_.find(captured);
    Control* c = it == visible_.end() ? nullptr : it->second.control.get();
    // Sliding off the button before letting go cancels the press, and so does another button now
    // lying on top.
    if (c && inside(rect_of(*c), screen_, e.x, e.y) && control_at(e.x, e.y, true) == c) fire(world, *c);
  }
  for (const auto& p : in.pointers) {
    PointerState& s = pointers_[p.id];
    s.x = p.x;
    s.y = p.y;
    s.down = p.down;
  }
  if (held_off_) {
    // Dropping the captures keeps a release after the hold-off from firing a button pressed before
    // it.
    for (auto& [id, p] : pointers_) p.captured = 0;
    return;
  }

  // Keys and gamepad buttons: a button fires on the press.
  auto fire_bound = [&](auto&& bound) {
    for (const Ref<Control>& r : world.live_controls())
      if (Control* c = r.get(); c && c->is_button() && !c->disabled && bound(*c)) {
        fire(world, *c);
        return;
      }
  };
  auto fire_focus = [&]() -> bool {
    if (!focus_) return false;
    const auto it = visible_.find(focus_);
    if (Control* c = it == visible_.end() ? nullptr : it->second.control.get()) fire(world, *c);
    // True even if fire refused: with a focus set, Enter or A is used up and does not go on to a
    // button bound to that key.
    return true;
  };
  auto fire_keyed = [&](int scancode) {
    fire_bound([&](const Control& c) {
      return std::any_of(c.keys.begin(), c.keys.end(), [&](const std::string& k) {
        const int sc = scancode_of(k);
        return sc == scancode || (is_back_key(scancode) && is_back_key(sc));
      });
    });
  };
  // Left / Right on a setting's row (a button there answers to that key: a value's ◀ and
  // ▶, or a toggle) change the setting; the focus stays on the row, on the button fired.
  // At the value's limit that button is disabled: the key is taken and nothing moves.
  auto step_focused_row = [&](const char* direction) -> bool {
    const auto it = focus_ ? visible_.find(focus_) : visible_.end();
    const Control* focused = it == visible_.end() ? nullptr : it->second.control.get();
    if (!focused) return false;
    for (const auto& [k, seen] : visible_) {
      Control* c = seen.control.get();
      if (!c || !c->is_button() || std::abs(c->rect.y - focused->rect.y) > 0.01f ||
          std::find(c->keys.begin(), c->keys.end(), direction) == c->keys.end())
        continue;
      if (c->disabled) return true;
      focus_ = k;
      fire(world, *c);
      return true;
    }
    return false;
  };
  for (const auto& e : in.key_edges) {
    if (!e.down) continue;
    const bool alt = (e.modifiers & KMOD_ALT) != 0;
    const bool shift = (e.modifiers & KMOD_SHIFT) != 0;
    if (nav_active_) {
      // The continues belong to the edge loop, so a navigation key moves the focus and does not
      // also fire a button bound to it.
      switch (e.scancode) {
        case SDL_SCANCODE_UP: move_focus(-1); continue;
        case SDL_SCANCODE_LEFT:
          if (!step_focused_row("Left")) move_focus(-1);
          continue;
        case SDL_SCANCODE_DOWN: move_focus(1); continue;
        case SDL_SCANCODE_RIGHT:
          if (!step_focused_row("Right")) move_focus(1);
          continue;
        case SDL_SCANCODE_TAB: move_focus(shift ? -1 : 1); continue;
        default: break;
      }
    }
    if (is_enter_key(e.scancode) && alt) continue;  // the fullscreen shortcut
    if (is_enter_key(e.scancode) && fire_focus()) continue;
    fire_keyed(e.scancode);
  }
  for (const auto& e : in.pad_edges) {
    if (!e.down) continue;
    if (nav_active_) {
      switch (e.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: move_focus(-1); continue;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          if (!step_focused_row("Left")) move_focus(-1);
          continue;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: move_focus(1); continue;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          if (!step_focused_row("Right")) move_focus(1);
          continue;
        case SDL_CONTROLLER_BUTTON_A:
          // With nothing focused, the first A only shows the focus; the next one presses.
          if (!fire_focus()) move_focus(1);
          continue;
        default: break;
      }
    }
    if (e.button == SDL_CONTROLLER_BUTTON_B || e.button == SDL_CONTROLLER_BUTTON_BACK) {
      // B and Back act as Escape, so they reach the buttons bound to that key.
      fire_keyed(SDL_SCANCODE_ESCAPE);
      continue;
    }
    const std::string name = pad_button_name(e.button);
    if (!name.empty()) fire_bound([&](const Control& c) { return c.gamepad == name; });
  }
}

// Works out afresh whether each pad is held, from pointers, keys, gamepad and scripts, and gathers
// what the held pads feed to axes and buttons for map_axes. Only pointers need the pad to be
// visible.
void PlayerInput::work_pads(World& world, const InputEvents& in) {
  pad_axes_.clear();
  pad_buttons_.clear();
  for (const Ref<Control>& r : world.live_controls()) {
    Control* c = r.get();
    if (!c || c->is_button()) continue;
    bool held = false;
    if (!held_off_) {
      if (c->visible) {
        const auto seen = visible_.find(key_of(*c));
        const int since = seen == visible_.end() ? frame_ : seen->second.since;
        for (const auto& [id, p] : pointers_)
          if ((p.down || p.pressed_frame == frame_) && !p.dead && p.pressed_frame >= since &&
              inside(rect_of(*c), screen_, p.x, p.y))
            held = true;
      }
      held = held || std::any_of(c->keys.begin(), c->keys.end(), [&](const std::string& k) { return key_active(scancode_of(k)); });
      held = held || pad_button_active(in, c->gamepad) || held_by_script.count(c->object().path()) > 0;
      held = held && !c->disabled;
    }
    set_control(*c, held);
    if (!c->held()) continue;
    ever_held_.insert(key_of(*c));
    // Pads on one axis add up, so holding -1 and +1 together gives 0.
    if (!c->axis.empty()) pad_axes_[c->axis] += c->axis_value;
    if (!c->button.empty()) pad_buttons_.insert(c->button);
  }
}

void PlayerInput::track_sky_drag() {
  // Fingers are pointers 1, 2, ...; the mouse is 0. Only a lone finger drags: two are
  // flying and firing.
  sky_drag_ = false;
  sky_drag_moved_ = {0, 0};
  const PointerState* lone = nullptr;
  int fingers = 0;
  for (const auto& [id, p] : pointers_)
    if (id != 0 && p.down) {
      ++fingers;
      lone = &p;
    }
  // The count is tested first because lone is null when no finger is down.
  if (fingers != 1 || lone->on_control || lone->dead || held_off_ || gui_holds_pointer_) return;
  sky_drag_ = true;
  // Skipped on the frame of the press, when was_x and was_y still belong to the pointer's earlier
  // position. The result is in points: 30 pixels at 3 pixels a point is a move of 10.
  if (lone->pressed_frame < frame_) sky_drag_moved_ = glm::vec2(lone->x - lone->was_x, lone->y - lone->was_y) / points_to_pixels_;
}

// An axis bound to the mouse returns its movement unclamped and ignores keys, stick and pads.
// Other axes sum those three and stay within -1 to 1.
float PlayerInput::axis_value(const Axis& a, const InputEvents& in) const {
  const AxisBinding& b = a.binding;
  const float turn = b.look && invert_look_ ? -1.0f : 1.0f;  // the player's invert-look setting
  if (b.mouse == "x") return (in.mouse_dx + sky_drag_moved_.x) * b.scale * turn;
  if (b.mouse == "y") return (in.mouse_dy + sky_drag_moved_.y) * b.scale * turn;
  auto any = [&](const std::vector<int>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](int sc) { return key_active(sc); }) ? 1.0f : 0.0f;
  };
  float v = any(a.positive) - any(a.negative);
  if (!b.stick.empty()) v += stick_reading(in, b.stick) * b.scale;
  const auto pad = pad_axes_.find(b.name);
  // Clamped after the sum, so a key (1) with the stick at 0.6 still gives 1. Inverting comes last
  // and only flips the sign.
  return std::clamp(v + (pad == pad_axes_.end() ? 0.0f : pad->second), -1.0f, 1.0f) * turn;
}

bool PlayerInput::button_held(const Button& b, const InputEvents& in, bool pointer) const {
  return std::any_of(b.keys.begin(), b.keys.end(), [&](int sc) { return key_active(sc); }) ||
         pad_button_active(in, b.binding.gamepad) || (b.binding.pointer && pointer) ||
         pad_buttons_.count(b.binding.name) > 0;
}

void PlayerInput::map_axes(World& world, const InputEvents& in) {
  if (held_off_) {
    // Zeros are written out, since merely returning would leave the world with the values of the
    // last frame before the hold-off.
    for (const Axis& a : axes_) set_axis(world, a.binding.name, 0);
    for (const Button& b : buttons_) set_button(world, b.binding.name, false);
    set_mouse(world, 0, false);
    set_mouse(world, 1, false);
    return;
  }
  for (const Axis& a : axes_) set_axis(world, a.binding.name, axis_value(a, in));
  bool mouse_left = false;
  // The left button counts for the game only if its press began off every control, so clicking a
  // button or pad does not also act as a mouse press.
  if (const auto m = pointers_.find(0); m != pointers_.end())
    mouse_left = (m->second.down || m->second.pressed_frame == frame_) && !m->second.on_control && !m->second.dead;
  for (const Button& b : buttons_) set_button(world, b.binding.name, button_held(b, in, mouse_left));
  set_mouse(world, 0, mouse_left);
  // A lone finger dragging the sky looks to the world like the right mouse button held.
  set_mouse(world, 1, in.mouse_right_held || sky_drag_);
}

// Resolves key names to scancodes once, so that each frame compares numbers. An unknown name
// throws LoadError with its place, such as "settings.json: /input/axes/0/positive/1"; entries
// before it have by then been added.
void PlayerInput::bind(const WindowSettings& settings) {
  axes_.clear();
  buttons_.clear();
  auto scancodes = [](const std::vector<std::string>& names, const std::string& where) {
    std::vector<int> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int sc = scancode_of(names[i]);
      if (sc == SDL_SCANCODE_UNKNOWN)
        throw LoadError(where + "/" + std::to_string(i) + ": \"" + names[i] + "\" is not a key name (keys are named by position as on a US keyboard: \"A\", \"Space\", \"Left Ctrl\", \"Right\")");
      out.push_back(sc);
    }
    return out;
  };
  for (std::size_t i = 0; i < settings.axes.size(); ++i) {
    const AxisBinding& b = settings.axes[i];
    const std::string where = "settings.json: /input/axes/" + std::to_string(i);
    axes_.push_back({b, scancodes(b.positive, where + "/positive"), scancodes(b.negative, where + "/negative")});
  }
  for (std::size_t i = 0; i < settings.buttons.size(); ++i) {
    const ButtonBinding& b = settings.buttons[i];
    const std::string where = "settings.json: /input/buttons/" + std::to_string(i);
    if (!b.gamepad.empty() && !is_pad_name(b.gamepad))
      throw LoadError(where + "/gamepad: \"" + b.gamepad + "\" is not a gamepad name (" + pad_names() + ")");
    buttons_.push_back({b, scancodes(b.keys, where + "/keys")});
  }
}

// Collects what is asked of the window rather than the world. It does not look at the hold-off,
// and Escape noted here still goes on to the buttons.
WindowRequests PlayerInput::requests_in(const InputEvents& in) {
  WindowRequests requests;
  for (const auto& e : in.key_edges) {
    if (!e.down) continue;
    if (e.scancode == SDL_SCANCODE_F11 || (is_enter_key(e.scancode) && (e.modifiers & KMOD_ALT)))
      requests.toggle_fullscreen = true;
    if (e.scancode == SDL_SCANCODE_F3) requests.toggle_overlay = true;
    if (e.scancode == SDL_SCANCODE_ESCAPE) requests.close_advert = true;
  }
  for (const auto& e : in.pad_edges)
    if (e.down && (e.button == SDL_CONTROLLER_BUTTON_B || e.button == SDL_CONTROLLER_BUTTON_BACK)) requests.close_advert = true;
  return requests;
}

WindowRequests PlayerInput::feed(World& world, const InputEvents& in) {
  // Advanced before anything else, as the stamps set below are compared with it.
  ++frame_;
  fired_this_frame_ = false;
  // At least 1 each way, so later arithmetic has a real size to work with; screen_known_ remembers
  // whether the size was genuine.
  screen_ = {std::max(1, in.width), std::max(1, in.height)};
  points_to_pixels_ = glm::max(in.points_to_pixels, glm::vec2(1e-3f));
  screen_known_ = in.width > 0 && in.height > 0;
  WindowRequests requests = requests_in(in);
  refresh_visible(world);
  if (in.focus_lost) {
    pause_if_running(world);
    requests.mute = true;
  }
  if (in.focus_gained) requests.unmute = true;
  track_keys(world, in);
  // The old positions must be saved before work_buttons overwrites them, or the sky drag would
  // measure no movement.
  for (auto& [id, p] : pointers_) {
    p.was_x = p.x;
    p.was_y = p.y;
  }
  work_buttons(world, in);
  track_sky_drag();
  refresh_visible(world);  // a button may have shown or hidden a panel
  work_pads(world, in);
  map_axes(world, in);
  return requests;
}

// Presses the visible, enabled button bound to "start". Returns false when time already stands
// still, when there is no such button, or when fire refuses because input is held off.
bool PlayerInput::pause_if_running(World& world) {
  if (world.time_scale() <= 0) return false;  // already paused: a second press would resume
  for (const Ref<Control>& r : world.live_controls())
    if (Control* c = r.get(); c && c->visible && !c->disabled && c->is_button() && c->gamepad == "start") {
      fired_this_frame_ = false;  // the pause goes through whatever else happened this frame
      return fire(world, *c);
    }
  return false;
}

// At scale 2, a left pad at (0.1, 0.8) sized 0.1 by 0.1 becomes 0.2 by 0.2 at (0.2, 0.6): its
// distances from the lower left corner double with it. Limiting the size to 1 keeps the upper
// bound of the clamp from going negative.
glm::vec4 PlayerInput::scaled_rect(const Control& c) const {
  // Pads grow or shrink with their cluster, away from the lower corner of their side of
  // the screen, so neighbours keep their gaps.
  const float s = pad_scale();
  const glm::vec2 corner{left_side(c) ? 0.0f : 1.0f, 1.0f};
  const glm::vec2 size = glm::min(glm::vec2(c.rect.z, c.rect.w) * s, glm::vec2(1));
  const glm::vec2 at = glm::clamp(corner + (glm::vec2(c.rect.x, c.rect.y) - corner) * s, glm::vec2(0), glm::vec2(1) - size);
  return {at.x, at.y, size.x, size.y};
}

float PlayerInput::pad_scale() const {
  // The floor scales every pad alike, so the clusters keep their shapes and gaps. Taking
  // only the sizes under it up to it would leave the lower end of the setting doing
  // nothing on a phone; instead its least gives the floor and the rest spread above it.
  const float chosen = std::clamp(layout_.pad_scale, 0.25f, 4.0f);
  const float floor = std::min(least_pad_scale_, 1.0f);
  const float least = layout_.least, most = layout_.most;
  if (floor <= least || most <= least || chosen < least || chosen > most) return std::max(chosen, floor);
  // With a setting range of 0.5 to 2 and a floor of 0.8, a choice of 0.5 gives 0.8, 1 gives 1.2
  // and 2 stays 2.
  return floor + (chosen - least) * (std::max(most, floor) - floor) / (most - least);
}

// Where a control really is on the screen. Hit tests and drawing both go through here, so pads are
// pressed where they are seen. Buttons keep their own rectangle.
glm::vec4 PlayerInput::rect_of(const Control& c) const {
  if (c.is_button() || (pad_scale() == 1 && !layout_.mirrored)) return c.rect;
  glm::vec4 r = scaled_rect(c);
  if (!layout_.mirrored) return r;
  // The left hand: each side's pads go to the other side mirrored, so FIRE keeps the outer
  // lower corner under the thumb; pads side by side on one row move as a block instead,
  // keeping their order (◀ stays left of ▶).
  if (const auto row = row_shift_.find(key_of(c)); row != row_shift_.end()) r.x += row->second;
  else r.x = 1 - r.x - r.z;
  return r;
}

// Sets the least pad scale and the sideways shift of each row. The scale must come first, because
// scaled_rect in the second loop depends on it.
void PlayerInput::measure_clusters(World& world) {
  row_shift_.clear();
  std::vector<const Control*> pads;
  for (const Ref<Control>& ref : world.live_controls())
    if (const Control* c = ref.get(); c && c->visible && !c->is_button()) pads.push_back(c);
  // The pads' size first: the smallest of them a fingertip across on this screen.
  least_pad_scale_ = 0;
  const glm::vec2 points = screen_ / points_to_pixels_;
  for (const Control* c : pads) {
    if (!screen_known_) break;
    // A pad 0.1 by 0.2 on a screen of 800 by 400 points is 80 across; if the minimum were 40
    // points it would ask for a scale of 0.5. The largest such demand wins.
    const float across = std::min(c->rect.z * points.x, c->rect.w * points.y);
    if (across > 0) least_pad_scale_ = std::max(least_pad_scale_, kMinPadPoints / across);
  }
  for (const Control* c : pads) {
    auto same_row = [&](const Control* o) {
      return left_side(*o) == left_side(*c) && std::abs(o->rect.y - c->rect.y) < 1e-4f && std::abs(o->rect.w - c->rect.w) < 1e-4f;
    };
    float from = 1, to = 0;
    int members = 0;
    for (const Control* o : pads)
      if (same_row(o)) {
        const glm::vec4 r = scaled_rect(*o);
        from = std::min(from, r.x);
        to = std::max(to, r.x + r.z);
        ++members;
      }
    // c counts itself, so 2 means it has a neighbour. A row spanning 0.1 to 0.35 shifts by (1 -
    // 0.35) - 0.1 = 0.55 to 0.65 to 0.9: the same margin on the other side, in the same order.
    if (members >= 2) row_shift_[key_of(*c)] = (1 - to) - from;
  }
}

// Tied to the control, not the path: a new control at the same path starts as not held.
bool PlayerInput::was_held(const World& world, const std::string& path) const {
  const Control* c = control_at_path(world, path);
  return c && ever_held_.count(key_of(*c)) > 0;
}

// Looks a path up through a cache. A hit is checked on each use, as the control may have gone or
// moved; a miss is kept too and answers null until refresh_visible clears the cache.
const Control* PlayerInput::control_at_path(const World& world, const std::string& path) const {
  auto it = at_path_.find(path);
  if (it != at_path_.end() && it->second.found) {
    const Control* c = it->second.control.get();
    if (!c || !c->object().has_path(path)) it = at_path_.end();  // gone, or moved away
  }
  if (it == at_path_.end()) {
    const Ref<SceneObject> o = world.find_path(path);
    const Ref<Control> c = o ? o->get<Control>() : Ref<Control>{};
    it = at_path_.insert_or_assign(path, Found{c.alive(), c}).first;
  }
  return it->second.control.get();
}

ControlLook PlayerInput::look(const Control& c) const {
  ControlLook look;
  look.button = c.is_button();
  look.focused = focus_ != 0 && focus_ == key_of(c);
  look.disabled = c.disabled;
  if (look.disabled) return look;  // never lit: pressing it does nothing
  if (!look.button) {
    look.held = c.held();
    return look;
  }
  // A pressed button is lit only while the pointer that took it is still over it, matching where a
  // release would count.
  for (const auto& [id, p] : pointers_)
    if (p.down && p.captured == key_of(c) && inside(rect_of(c), screen_, p.x, p.y)) look.held = true;
  // A button fired by a key or the gamepad lights up for a moment, as a pressed one does.
  if (const auto it = fired_at_.find(key_of(c)); it != fired_at_.end() && frame_ - it->second < kFlashFrames) look.held = true;
  return look;
}

// Hands each visible control to the HUD with the rectangle from rect_of and the state from look;
// it changes nothing here.
void PlayerInput::draw_controls(World& world, Hud& hud) const {
  for (const Ref<Control>& r : world.live_controls()) {
    const Control* c = r.get();
    if (!c || !c->visible) continue;
    const glm::vec4 at = rect_of(*c);
    hud.control({at.x, at.y}, {at.z, at.w}, c->caption, look(*c));
  }
}

}  // namespace sf::platform
