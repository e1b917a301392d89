#pragma once
// How one scene gives way to the next on screen. A change the player asked for (a button)
// fades the new scene in quickly. A change the game made by itself (a game over
// returning to the menu, a finished level) first keeps the last picture of the old scene
// on screen for a moment, so the player sees GAME OVER or the last hit, then fades out and
// the new scene fades in; the player's input is held off all that while. Presentation
// only: the world is simply not stepped while the old picture holds, so what the game
// does, frame by frame, is the same as without a window.
namespace sf::platform {

class SceneCurtain {
 public:
  struct Timing {
    double hold = 1.6;       // the old picture, as it was
    double fade_out = 0.45;  // the old picture darkening
    double fade_in = 0.45;   // the new scene brightening
    double quick_fade_in = 0.22;
  };
  SceneCurtain() = default;
  explicit SceneCurtain(Timing t) : t_(t) {}

  // Call when a step changed the scene, with the time (seconds on a steady clock).
  void scene_changed(bool asked_by_player, double now) {
    asked_ = asked_by_player;
    since_ = now;
  }
  // The old picture is still up: show it again and do not step the world.
  bool showing_old(double now) const { return active(now) && !asked_ && now - since_ < t_.hold + t_.fade_out; }
  // How dark the screen is, 0..1, drawn over everything.
  float veil(double now) const {
    if (!active(now)) return 0;
    const double t = now - since_;
    if (asked_) return static_cast<float>(0.6 * (1.0 - t / t_.quick_fade_in));
    if (t < t_.hold) return 0;
    if (t < t_.hold + t_.fade_out) return static_cast<float>((t - t_.hold) / t_.fade_out);
    return static_cast<float>(1.0 - (t - t_.hold - t_.fade_out) / t_.fade_in);
  }
  // The player's input reaches nothing while the game changes screens on its own.
  bool input_held_off(double now) const { return active(now) && !asked_; }
  bool active(double now) const {
    if (since_ < 0) return false;
    const double length = asked_ ? t_.quick_fade_in : t_.hold + t_.fade_out + t_.fade_in;
    return now - since_ < length;
  }

 private:
  Timing t_;
  bool asked_ = false;
  double since_ = -1;
};

}  // namespace sf::platform
