#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core (or ES 3.0) context, the
// raw input of each frame, and read-back of what was drawn for screenshots.
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct _SDL_GameController;

namespace sf::platform {

struct WindowConfig {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool resizable = true;
  // No display needed: SDL's "offscreen" driver with Mesa's software GL over EGL, or a
  // hidden window when that driver is unavailable (e.g. under Xvfb).
  bool offscreen = false;
  std::string title = "skyfront";
};

struct InputEvents {
  bool quit = false;
  std::vector<int> keys_down, keys_up;  // SDL keycodes that went down / up this frame
  // Every key edge of the frame in the order it happened (auto-repeats left out), by
  // position on the keyboard (SDL scancode) with the layout's keycode beside it, so a tap
  // shorter than a frame still shows as a down and an up.
  struct KeyEdge {
    int scancode;
    int keycode;
    bool down;
    std::uint16_t modifiers;  // SDL_Keymod at the time of the edge
  };
  std::vector<KeyEdge> key_edges;
  // The mouse (id 0) and each finger (id 1, 2, ...) share one pointer list.
  struct Pointer {
    int id;
    float x, y;  // pixels, origin top-left
    bool down, pressed, released;
  };
  std::vector<Pointer> pointers;
  // Every press and release of a pointer this frame, in order, where it happened.
  struct PointerEdge {
    int id;
    float x, y;
    bool down;
  };
  std::vector<PointerEdge> pointer_edges;
  float mouse_dx = 0, mouse_dy = 0;
  bool mouse_right_held = false;
  // First gamepad: sticks in -1..1 (y down positive, as SDL reports), A fires,
  // shoulders turn.
  float pad_lx = 0, pad_ly = 0, pad_rx = 0, pad_ry = 0;
  bool pad_a = false, pad_lb = false, pad_rb = false, pad_start = false;
  // Every gamepad button edge this frame (SDL_GameControllerButton values), in order.
  struct PadEdge {
    int button;
    bool down;
  };
  std::vector<PadEdge> pad_edges;
  bool pad_connected = false;
  // The window lost the player's attention (focus, minimised, the app sent to the
  // background) or got it back this frame.
  bool focus_lost = false, focus_gained = false;
  bool audio_devices_changed = false;  // a sound device came or went
  int width = 0, height = 0;  // drawable size
  // Drawable pixels to a window point (a CSS pixel in a browser): 3 on a phone at 3x, 2 in
  // a browser whose buffer is capped at 2x, 1 on most desktops.
  glm::vec2 points_to_pixels{1, 1};
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  bool open(const WindowConfig& config, std::string* error);
  InputEvents poll();
  void swap();
  // Desktop fullscreen on or off (F11 / Alt+Enter); false when the platform refused.
  bool set_fullscreen(bool on);
  bool fullscreen() const;
  // Reads the frame just drawn (before swap), top row first, RGBA8.
  bool read_pixels(std::vector<std::uint8_t>& rgba, int& w, int& h);

  bool is_open() const { return window_ != nullptr; }
  bool is_gles() const { return gles_; }
  SDL_Window* sdl_window() const { return window_; }
  void* gl_context() const { return context_; }
  // Which SDL video driver ended up serving the window ("offscreen", "x11", ...).
  const std::string& video_driver() const { return video_driver_; }
  void drawable_size(int& w, int& h) const;

 private:
  struct Finger {
    std::int64_t sdl_id;
    int id;
    float x, y;
    bool down, pressed, released;
  };
  bool try_open(const WindowConfig& config, const char* driver, std::string* error);
  void close();
  void handle_event(const void* sdl_event, InputEvents& in);
  void read_gamepad(InputEvents& in);
  int free_finger_id() const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  _SDL_GameController* pad_ = nullptr;
  bool gles_ = false;
  bool video_up_ = false;
  std::string video_driver_;
  InputEvents::Pointer mouse_{0, 0, 0, false, false, false};
  std::vector<Finger> fingers_;
  glm::vec2 points_to_pixels_{1, 1};  // mouse positions: window points to drawable pixels
};

// Writes RGBA8 pixels (top row first) as a PNG.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h);

}  // namespace sf::platform
