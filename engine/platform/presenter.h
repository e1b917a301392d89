#pragma once
// The player's side of the window loop, in one place: the devices' input into the world
// (PlayerInput), 60 world frames a second whatever the display (FramePacer), the curtain
// between scenes that keeps a scene's last picture up when the game itself moves on
// (SceneCurtain), the sounds and music that answer what happens (Feedback), and the HUD.
//
// A pass of the window loop:
//   presenter.take(window.poll());
//   for (int n = presenter.frames_due(now); n > 0; --n) {
//     presenter.before_step(now); world.step(presenter.frame_seconds()); presenter.after_step(now);
//   }
//   renderer.draw(presenter.picture(now), w, h); hud.begin_frame(in); presenter.draw_hud(hud, now); ...
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/platform/feedback.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/hud.h"
#include "engine/platform/hud_scene.h"
#include "engine/platform/player_input.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_curtain.h"
#include "engine/platform/window.h"

namespace sf::platform {

struct PresenterOptions {
  // Paced: frames run on the wall clock, 60 a second, and scene changes the game makes
  // hold their last picture. Unpaced (screenshots, scripted runs): one frame per pass,
  // no holding, so a run is the same frame for frame as without a window.
  bool paced = true;
};

class Presenter {
 public:
  using Picture = std::function<RenderFrame(const World&)>;
  Presenter(World& world, const nlohmann::json& settings, Picture picture, PresenterOptions options = {});
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The sound the game and its answers play through (the world's sound sources too);
  // nullptr for silence.
  void set_audio(Audio* audio);
  // Something covers the game (an advert): the player's input reaches nothing and the
  // game's sound is silent until it goes.
  void set_blocked(bool blocked);
  // The player closed the advert (its CLOSE or SKIP, Escape, B or Back): the sound comes
  // back at once and the close clicks as every other button does.
  void advert_closed();
  // The curtain is moving: the screen changes even when no world frame runs.
  bool animating(double now) const { return options_.paced && curtain_.active(now); }
  PlayerInput& input() { return input_; }
  const PlayerInput& input() const { return input_; }

  // A pass's events; they wait (merged) for the next world frame. Returns what the pass
  // asks of the window (fullscreen, overlay); silences the sound while out of sight and
  // looks for a new sound device when one came or went.
  WindowRequests take(const InputEvents& in);
  // World frames to run now: 0 while the last picture of a scene holds or none is due.
  int frames_due(double now);
  // Seconds to wait before the next frame is due.
  double wait(double now) const;
  double frame_seconds() const { return pacer_.frame_seconds(); }

  void before_step(double now);
  void after_step(double now);

  // What to draw: the held picture of the old scene, or the world as it is.
  const RenderFrame& picture(double now);
  // The HUD (held, or the world's with its controls), then the curtain's veil.
  void draw_hud(Hud& hud, double now);
  bool holding(double now) const { return options_.paced && curtain_.showing_old(now); }
  const std::vector<HudItem>& held_hud() const { return held_hud_; }

 private:
  // The player's settings from the stored preferences: pads, look, volumes.
  void apply_player_settings();

  World& world_;
  PlayerSettingKeys player_keys_;
  Picture make_picture_;
  PresenterOptions options_;
  PlayerInput input_;
  Feedback feedback_;
  SceneCurtain curtain_;
  FramePacer pacer_;
  Audio* audio_ = nullptr;
  bool blocked_ = false, blocked_before_ = false;  // an advert covers this frame, the frame before
  int frames_in_scene_ = 0;  // world frames the scene has run before this one

  InputEvents pending_;
  bool have_pending_ = false;
  bool scene_changed_ = false;
  RenderFrame live_picture_, held_picture_;
  std::vector<HudItem> held_hud_;
};

// Adds a later pass's events to those waiting: edges in order, the latest states.
void merge_input(InputEvents& into, const InputEvents& later);

}  // namespace sf::platform
