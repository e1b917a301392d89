#pragma once
// The game in a window (or offscreen, for screenshots): the same Game, content, behaviours
// and frame as the headless runner, with the platform layer on top (SDL2 window and input,
// renderer, HUD, audio).
//
// The frame loop is split in two so that a browser can drive it: `start` opens everything
// and returns the loop as one object on the heap that owns all it uses; `one_frame` runs
// one frame. The desktop calls `one_frame` until it returns false; the web build hands the
// object to emscripten_set_main_loop_arg, whose unwind leaves nothing on the stack.
#include <glm/vec4.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "engine/runtime/command_line.h"

namespace sf {
class Control;
class World;
namespace platform {
class Audio;
}
}

namespace app {

class WindowGame {
 public:
  // Opens the game and its window; null (with `status` set and the reason written to
  // `err`) when it cannot start.
  static std::unique_ptr<WindowGame> start(const sf::CommandLine& command_line, int& status, std::ostream& out,
                                           std::ostream& err);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // Runs one frame; false when the run is over (quit, its last frame, its screenshot, or
  // a failure). Then `finish` writes what the run leaves behind.
  bool one_frame();
  // How long the desktop may sleep before the next world frame is due.
  double seconds_to_next_frame() const;
  // The clock the pacer reads, in seconds (default: the steady clock since start). A browser
  // gives the time of the display frame it is drawing, so that the beat follows the display
  // rather than the moment the browser got round to calling the game.
  void set_clock(std::function<double()> seconds);
  // Writes the dump, the trace's end and the recording; returns the exit status.
  int finish();
  long long frames_run() const;
  // What tools and the page read between frames.
  const sf::World& world() const;
  // Where a control is drawn, 0..1 of the screen: a pad as the player's size and hand
  // put it (and as the screen's size floors it), a button where the scene has it.
  glm::vec4 drawn_rect(const sf::Control& control) const;
  void last_frame_times(float& sim_ms, float& draw_ms) const;
  // The game's sound (silent until the first frame is drawn), for tests to listen to.
  sf::platform::Audio& audio();

 private:
  struct State;
  explicit WindowGame(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// The desktop loop: start, then one frame until the run is over; returns the exit status.
int run_window(const sf::CommandLine& command_line, std::ostream& out, std::ostream& err);

}  // namespace app
