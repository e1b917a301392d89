#include "engine/platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/gl.h"
#include "engine/platform/hud_layout.h"

namespace sf::platform {
namespace {

// SDL axes run from -32768 to 32767, so the far negative end divides to slightly below -1;
// stick_axis clamps that away.
constexpr float kStickRange = 32767.0f;
constexpr float kStickDeadZone = 0.12f;

// The dead zone cuts without rescaling: a raw 3000 is about 0.09 and reads 0, while a raw 4000 is
// about 0.122 and passes unchanged, so the value jumps at the edge instead of growing from 0.
float stick_axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  const float v = std::clamp(SDL_GameControllerGetAxis(pad, axis) / kStickRange, -1.0f, 1.0f);
  return std::abs(v) < kStickDeadZone ? 0.0f : v;
}

bool pad_button(SDL_GameController* pad, SDL_GameControllerButton b) {
  return SDL_GameControllerGetButton(pad, b) != 0;
}

// SDL applies these attributes to windows and contexts made afterwards, so this runs before
// SDL_CreateWindow. The reset drops whatever the previous attempt asked for. True asks for ES 3.0,
// false for core 3.3.
void request_context(bool gles) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// libwayland prints an error when it is asked to connect with no compositor it could reach
// (no WAYLAND_SOCKET, no absolute WAYLAND_DISPLAY, no XDG_RUNTIME_DIR to find one in).
bool wayland_reachable() {
  if (std::getenv("WAYLAND_SOCKET")) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An absolute WAYLAND_DISPLAY is a socket path by itself. Any other name is looked up in
  // XDG_RUNTIME_DIR, and libwayland falls back to a default name there, so the runtime directory
  // is enough even with WAYLAND_DISPLAY unset.
  return (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

// The drivers a player's window may open on, in SDL's order: real displays only (SDL's
// offscreen and dummy drivers would run a game nobody can see), and Wayland only when a
// compositor can be reached.
std::string display_drivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !wayland_reachable()) continue;
    // SDL takes a comma-separated list and tries the names in turn, for example "x11,wayland".
    // When the filters leave nothing the list is empty, and open reports that without starting SDL
    // video.
    list += (list.empty() ? "" : ",") + name;
  }
  return list;
}

}  // namespace

Window::~Window() { close(); }

void Window::close() {
  if (pad_) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) {
    SDL_DestroyWindow(window_);
    // What the window queued and nobody read (its own hiding as it went, keys, taps) is
    // for no one now: SDL's queue lives on while the sound keeps SDL's events up, and a
    // window opened later (its ids start again at 1) would take it as its own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  window_ = nullptr;
  if (video_up_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  video_up_ = false;
}

// An already open window is closed first. In the offscreen case both attempts write to the same
// error string, so it can hold the first attempt's text even when the second succeeds: read it
// only after a false result.
bool Window::open(const WindowConfig& config, std::string* error) {
  close();
  // Touch is handled as pointers of its own; SDL's mouse<->touch mirroring would
  // report every tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!config.offscreen) {
    if (std::getenv("SDL_VIDEODRIVER")) return try_open(config, nullptr, error);
    const std::string drivers = display_drivers();
    // Starts with the same words try_open uses when SDL video fails to start, so an empty driver
    // list and a failed start both reach the friendlier text below. A context failure begins
    // differently and is passed on as it is. The prefix here, in the check and in try_open must
    // stay the same.
    std::string why = "SDL video init: no display driver";
    if (!drivers.empty() && try_open(config, drivers.c_str(), &why)) return true;
    if (why.rfind("SDL video init", 0) == 0)
      why = "no display to open it on (neither DISPLAY nor WAYLAND_DISPLAY reaches one)";
    if (error) *error = why;
    return false;
  }
  // An explicit SDL_VIDEODRIVER from the environment wins; otherwise prefer the
  // display-less driver, then a hidden window on whatever display exists.
  if (std::getenv("SDL_VIDEODRIVER")) return try_open(config, nullptr, error);
  if (try_open(config, "offscreen", error)) return true;
  return try_open(config, nullptr, error);
}

bool Window::try_open(const WindowConfig& config, const char* driver, std::string* error) {
  auto fail = [&](const char* what) {
    // SDL's error text is taken before close, whose own SDL calls may replace it.
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    close();
    return false;
  };
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver ? driver : "");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video init");
  video_up_ = true;
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no pads is fine
  // The driver name can be null, which a std::string must not be assigned from.
  video_driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

  // With high DPI allowed, the drawable may have more pixels than the window has points;
  // drawable_size gives the former, and poll scales mouse positions to match.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.offscreen) flags |= SDL_WINDOW_HIDDEN;
  if (config.resizable && !config.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen && !config.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  // SKYFRONT_GL_ES=1 asks for the mobile API first, to try the ES path on a desktop.
#if defined(__EMSCRIPTEN__)
  const bool es_first = true;  // WebGL 2 is OpenGL ES 3.0
#else
  const bool es_first = std::getenv("SKYFRONT_GL_ES") && std::string(std::getenv("SKYFRONT_GL_ES")) == "1";
#endif
  // Tries the preferred API, then the other one: with es_first false that is core 3.3, then ES
  // 3.0. Each round makes its own window because SDL uses the GL attributes when it creates the
  // window.
  for (bool gles : {es_first, !es_first}) {
    request_context(gles);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (context_) {
      gles_ = gles;
      break;
    }
    // A window without a context is dropped here, so the next round starts clean and window_ is
    // never left set when both rounds fail.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!context_) return fail("OpenGL 3.3 / ES 3.0 context");
  SDL_GL_MakeCurrent(window_, context_);
  // Vsync paces the windowed game; offscreen frames should run as fast as they can.
  SDL_GL_SetSwapInterval(config.offscreen ? 0 : 1);
  return true;
}

void Window::drawable_size(int& w, int& h) const {
  // A closed window reports 0 x 0, which read_pixels takes as nothing to read.
  w = h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

// Returns the smallest id from 1 up that no listed finger has; 0 belongs to the mouse. A lifted
// finger keeps its id until the next poll removes it: with 1 and 2 listed and 1 just lifted, a new
// touch in the same frame gets 3, and one in a later frame gets 1.
int Window::free_finger_id() const {
  for (int id = 1;; ++id) {
    const bool used = std::any_of(fingers_.begin(), fingers_.end(),
                                  [id](const Finger& f) { return f.id == id; });
    if (!used) return id;
  }
}

void Window::handle_event(const void* raw, InputEvents& in) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  auto finger = [&](SDL_FingerID fid) {
    return std::find_if(fingers_.begin(), fingers_.end(),
                        [fid](const Finger& f) { return f.sdl_id == fid; });
  };
  switch (e.type) {
    case SDL_QUIT: in.quit = true; break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      in.keys_down.push_back(e.key.keysym.sym);
      in.key_edges.push_back({e.key.keysym.scancode, e.key.keysym.sym, true, e.key.keysym.mod});
      break;
    case SDL_KEYUP:
      in.keys_up.push_back(e.key.keysym.sym);
      in.key_edges.push_back({e.key.keysym.scancode, e.key.keysym.sym, false, e.key.keysym.mod});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: in.focus_lost = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: in.focus_gained = true; break;  // a browser tab the player came back to
        default: break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: in.focus_lost = true; break;
    case SDL_APP_DIDENTERFOREGROUND: in.focus_gained = true; break;
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture) in.audio_devices_changed = true;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      in.pad_edges.push_back({e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN});
      break;
    case SDL_MOUSEMOTION:
      mouse_.x = static_cast<float>(e.motion.x) * points_to_pixels_.x;
      mouse_.y = static_cast<float>(e.motion.y) * points_to_pixels_.y;
      in.mouse_dx += static_cast<float>(e.motion.xrel);
      in.mouse_dy += static_cast<float>(e.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_.x = static_cast<float>(e.button.x) * points_to_pixels_.x;
      mouse_.y = static_cast<float>(e.button.y) * points_to_pixels_.y;
      if (e.button.button == SDL_BUTTON_LEFT) {
        mouse_.down = down;
        (down ? mouse_.pressed : mouse_.released) = true;
        in.pointer_edges.push_back({0, mouse_.x, mouse_.y, down});
      }
      break;
    }
    case SDL_FINGERDOWN:
      fingers_.push_back({e.tfinger.fingerId, free_finger_id(), e.tfinger.x * in.width,
                          e.tfinger.y * in.height, true, true, false});
      in.pointer_edges.push_back({fingers_.back().id, fingers_.back().x, fingers_.back().y, true});
      break;
    case SDL_FINGERMOTION:
      if (auto f = finger(e.tfinger.fingerId); f != fingers_.end()) {
        f->x = e.tfinger.x * in.width;
        f->y = e.tfinger.y * in.height;
      }
      break;
    case SDL_FINGERUP:
      if (auto f = finger(e.tfinger.fingerId); f != fingers_.end()) {
        f->x = e.tfinger.x * in.width;
        f->y = e.tfinger.y * in.height;
        f->down = false;
        f->released = true;
        in.pointer_edges.push_back({f->id, f->x, f->y, false});
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    default: break;
  }
}

void Window::read_gamepad(InputEvents& in) {
  if (!pad_) return;
  in.pad_connected = true;
  in.pad_lx = stick_axis(pad_, SDL_CONTROLLER_AXIS_LEFTX);
  in.pad_ly = stick_axis(pad_, SDL_CONTROLLER_AXIS_LEFTY);
  in.pad_rx = stick_axis(pad_, SDL_CONTROLLER_AXIS_RIGHTX);
  in.pad_ry = stick_axis(pad_, SDL_CONTROLLER_AXIS_RIGHTY);
  // The right trigger counts as A once it passes 16000 of 32767, a little under half way.
  in.pad_a = pad_button(pad_, SDL_CONTROLLER_BUTTON_A) ||
             SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000;
  in.pad_lb = pad_button(pad_, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  in.pad_rb = pad_button(pad_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  in.pad_start = pad_button(pad_, SDL_CONTROLLER_BUTTON_START);
}

InputEvents Window::poll() {
  InputEvents in;
  if (!window_) {
    in.quit = true;
    return in;
  }
  // Fingers lifted last frame are gone now; edges last a single frame.
  std::erase_if(fingers_, [](const Finger& f) { return !f.down; });
  for (Finger& f : fingers_) f.pressed = false;
  mouse_.pressed = mouse_.released = false;

  drawable_size(in.width, in.height);
  // SDL reports the mouse in window points, fingers in 0..1: both become drawable pixels.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  points_to_pixels_ = hud_layout({ww, wh}, {in.width, in.height}).points_to_pixels;
  in.points_to_pixels = points_to_pixels_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(&e, in);
  in.mouse_right_held = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
  read_gamepad(in);

  in.pointers.push_back(mouse_);
  for (const Finger& f : fingers_) in.pointers.push_back({f.id, f.x, f.y, f.down, f.pressed, f.released});
  return in;
}

bool Window::set_fullscreen(bool on) {
  if (!window_) return false;
  return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool Window::fullscreen() const {
  // SDL's desktop-fullscreen value contains the plain fullscreen bit, so this is true for either
  // kind.
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

// Leaves rgba untouched when it returns false, though w and h are already set by then.
bool Window::read_pixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
  drawable_size(w, h);
  if (w <= 0 || h <= 0) return false;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> bottom_up(row * h);
  // GL holds an error until it is read, so one left by earlier drawing would otherwise make this
  // read-back look failed.
  while (glGetError() != GL_NO_ERROR) {
  }  // only the read-back's own errors count here
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(bottom_up.size());
  // GL delivers the bottom row first. At a height of 720, output row 0 comes from row 719 and
  // output row 719 from row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(bottom_up.data() + row * (h - 1 - y), row, rgba.data() + row * y);
  return true;
}

}  // namespace sf::platform
