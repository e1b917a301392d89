#pragma once
// The game runs 60 frames a second whatever the display refreshes at: several amounts
// (the fuel drain among them) are per frame, so a 144 Hz screen must not play faster than
// a 60 Hz one. The window asks how many frames are due at each pass of its loop, runs
// that many, and waits when none is; a long stall drops the backlog rather than racing.
//
// A pass up to a quarter of a frame early still gets its frame. A browser calls the game
// once per display refresh, each call a little early or late, and the game cannot wait
// there for its beat: counted strictly, a pass a hair early would get no frame and the next
// one two, and a 60 Hz display would stutter. A quarter keeps passes clear of the frame
// boundaries at 60 and 120 Hz and at least 1.4 ms clear of them at 90 and 144 Hz.
#include <algorithm>
#include <cmath>

namespace sf::platform {

class FramePacer {
 public:
  explicit FramePacer(double frame_seconds = 1.0 / 60.0, int most_at_once = 4)
      : step_(frame_seconds), most_(std::max(1, most_at_once)) {}

  // Frames due at `now` (seconds on any steady clock) since the last call.
  int due(double now) {
    if (!started_) {
      origin_ = now;
      started_ = true;
    }
    // Counted in whole frames from the start, so rounding never drifts the beat.
    const auto by_now = static_cast<long long>(std::floor((now - origin_) / step_ + kEarly + 1e-6)) + 1;
    long long n = by_now - done_;
    if (n > most_) {  // a stall: keep up, don't race
      done_ = by_now - most_;
      n = most_;
    }
    if (n <= 0) return 0;
    done_ += n;
    return static_cast<int>(n);
  }
  // Seconds until the next frame is due (0 when one is due now).
  double wait(double now) const {
    return started_ ? std::max(0.0, origin_ + (static_cast<double>(done_) - kEarly) * step_ - now) : 0.0;
  }
  double frame_seconds() const { return step_; }

 private:
  static constexpr double kEarly = 0.25;  // of a frame
  double step_;
  int most_;
  double origin_ = 0;
  bool started_ = false;
  long long done_ = 0;
};

}  // namespace sf::platform
