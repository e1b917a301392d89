#pragma once
// The shipped game in an offscreen window, played the way a player plays it: SDL events
// pushed into the window's real event queue, read back by Window::poll, and turned into
// the game's input by PlayerInput, one 60 Hz frame at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ads/ad_service.h"
#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/core/components.h"
#include "engine/runtime/game.h"
#include "engine/core/world.h"
#include "engine/platform/player_input.h"
#include "engine/platform/presenter.h"
#include "engine/platform/window.h"

namespace sf::platform::test {

class PlayerHarness {
 public:
  static constexpr int kWidth = 1280, kHeight = 720;
  int width = kWidth, height = kHeight;  // the window's size; set before open()

  // False (with the reason in `why`) when no window can be opened here.
  bool open(std::string* why) {
    ads::AdService::instance().start_session({});
    content_ = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
    input.bind(read_window_settings(content_->settings(), content_->dir() + "/settings.json"));
    world_ = std::make_unique<World>(*content_, prefs_);
    world_->set_gui(&gui_);
    world_->trace().add_sink([this](const nlohmann::json& e) { events.push_back(e); });
    ads::attach(*world_, advert_settings(content_->dir()));
    WindowConfig cfg;
    cfg.width = width;
    cfg.height = height;
    cfg.offscreen = true;
    if (!window_.open(cfg, why)) return false;
    window_.poll();  // whatever the driver queued on creation
    world_->load_scene_now(0);
    return true;
  }
  ~PlayerHarness() {
    presenter.reset();  // it lets go of the world's hooks, so it goes before the world
    ads::AdService::instance().start_session({});
    if (joystick_) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
      SDL_JoystickClose(joystick_);
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

  // One frame: the events pushed so far reach the game, then the world steps.
  InputEvents frame() {
    InputEvents in = window_.poll();
    last_requests = input.feed(*world_, in);
    world_->step(1.0 / 60.0);
    gui_.end_frame();
    return in;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The window loop's way instead: a pass of the display at `now` (seconds), through a
  // Presenter (made on first use, paced on the wall clock it is given). Returns the world
  // frames it ran.
  int pass(double now) {
    if (!presenter) {
      presenter = std::make_unique<Presenter>(*world_, content_->settings(), [](const World& w) {
        RenderFrame f;
        for (const auto& o : w.objects())
          if (o->active_in_hierarchy()) f.items.push_back({o->name()});
        return f;
      });
    }
    last_requests = presenter->take(window_.poll());
    const int n = presenter->frames_due(now);
    for (int i = 0; i < n; ++i) {
      presenter->set_blocked(ads::AdService::instance().showing().active);
      presenter->before_step(now);
      world_->step(presenter->frame_seconds());
      gui_.end_frame();
      presenter->after_step(now);
    }
    return n;
  }
  std::unique_ptr<Presenter> presenter;
  // One pass of a 60 Hz display on the harness's own clock.
  int tick() { return pass(clock += 1.0 / 60); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  double clock = 0;
  // Frames until no advert covers the screen (the interstitial of every second visit).
  void past_adverts() {
    for (int i = 0; i < 600 && ads::AdService::instance().showing().active; ++i) {
      if (i > 150) ads::AdService::instance().skip_or_close();
      frame();
    }
  }

  // ---- devices
  static void mouse(bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    SDL_PushEvent(&e);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) const {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / static_cast<float>(width);
    e.tfinger.y = y / static_cast<float>(height);
    SDL_PushEvent(&e);
  }
  // A key by its position, with the key the layout puts there.
  static void key(bool down, SDL_Scancode position, SDL_Keycode layout_key = SDLK_UNKNOWN, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = position;
    e.key.keysym.sym = layout_key != SDLK_UNKNOWN ? layout_key : SDL_GetKeyFromScancode(position);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void key_tap(SDL_Scancode position) {
    key(true, position);
    key(false, position);
  }
  static void pad(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    SDL_PushEvent(&e);
  }
  static void pad_tap(SDL_GameControllerButton button) {
    pad(button, true);
    pad(button, false);
  }
  // A gamepad SDL sees as a real one (a virtual joystick with a controller mapping): its
  // sticks and buttons reach the window through SDL's own controller events. False where
  // SDL cannot attach one.
  bool attach_gamepad() {
    // The offscreen window never has the focus SDL wants before it passes a pad on.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return false;
    joystick_ = SDL_JoystickOpen(index);
    for (int i = 0; i < 3; ++i) window_.poll();  // the window opens it as its gamepad
    return joystick_ != nullptr && window_.poll().pad_connected;
  }
  void pad_stick(SDL_GameControllerAxis axis, float value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value * 32767));
  }
  void pad_hold(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }

  static void mouse_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  static void window_event(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&e);
  }

  // The centre of a control (by object path) in window pixels, or a point at (fx, fy)
  // within its rectangle.
  glm::vec2 point_on(const std::string& path, float fx = 0.5f, float fy = 0.5f) {
    const Control& c = control(path);
    const glm::vec4 r = presenter ? presenter->input().rect_of(c) : c.rect;  // where the player sees it
    return {(r.x + r.z * fx) * static_cast<float>(width), (r.y + r.w * fy) * static_cast<float>(height)};
  }
  // A click that goes down and up between two frames.
  void click(const std::string& path, float fx = 0.5f, float fy = 0.5f) {
    const glm::vec2 p = point_on(path, fx, fy);
    mouse(true, p.x, p.y);
    mouse(false, p.x, p.y);
    frame();
  }

  // ---- what the player sees
  Control& control(const std::string& path) {
    Ref<SceneObject> o = world_->find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    Ref<Control> c = o->get<Control>();
    if (!c) throw std::runtime_error("no control on " + path);
    return *c;
  }
  bool shown(const std::string& path) {
    Ref<SceneObject> o = world_->find_path(path);
    return o && o->active_in_hierarchy();
  }
  int count(const std::string& event, const std::string& key = "", const std::string& value = "") const {
    int n = 0;
    for (const auto& e : events)
      if (e.value("event", "") == event && (key.empty() || e.value(key, "") == value)) ++n;
    return n;
  }

  World& world() { return *world_; }
  Prefs& prefs() { return prefs_; }
  PlayerInput input;
  WindowRequests last_requests;
  std::vector<nlohmann::json> events;

 private:
  std::unique_ptr<Content> content_;
  Prefs prefs_;
  ScriptedGui gui_;
  std::unique_ptr<World> world_;
  Window window_;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace sf::platform::test
