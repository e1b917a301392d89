#pragma once
// What the window adds to the picture so that hits and kills read: explosions held to a
// size that never blinds, a flash on an object a bullet struck, a short shake of the
// camera on a kill near the craft and a harder one when the craft itself goes, debris
// flung from every explosion, the craft's engine flame and a faint trail behind it, and
// bullets drawn as tracers a few pixels wide whatever their distance.
//
// Presentation only: the world is read, never changed, and everything here keeps its own
// state (headless runs, dumps and traces are the same with or without it). Its clock is
// the world's game time, so a paused game holds its effects still.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/content/window_settings.h"
#include "engine/core/world.h"
#include "engine/platform/renderer.h"

namespace sf::platform {

struct EffectsTuning {
  // Which meshes and tag the effects look for and draw with (the content's settings).
  EffectNames names;
  // An explosion's radius on screen is held to this share of the screen's height.
  float explosion_max_screen = 0.18f;
  // A kill closer than this to the craft shakes the camera, harder the closer it is.
  float shake_range = 2500;
  float shake_seconds = 0.45f;
  float shake_degrees = 1.2f;        // at full strength: the craft's own destruction
  float flash_seconds = 0.14f;
  int debris_per_explosion = 10;
  float debris_seconds = 1.1f;
  float tracer_min_pixels = 4;      // bullets are at least this wide on a 720-pixel screen
  float tracer_stretch_seconds = 1.0f / 15;  // a tracer's streak: its flight over this long
  float trail_seconds = 0.9f;
};

class VisualEffects {
 public:
  explicit VisualEffects(EffectsTuning tuning = {}) : tuning_(tuning) {}

  // Reads the world as it is now (call once per drawn frame, after the world's frames)
  // and adds the effects to `frame`, which build_render_frame made from the same world.
  // `screen_height` in pixels.
  void apply(const World& world, RenderFrame& frame, float screen_height);

  // What the last apply() saw and did, for tests and the frame overlay.
  struct Stats {
    int explosions_capped = 0;
    int flashing = 0;
    int debris = 0;
    int tracers = 0;
    float shake = 0;  // 0..1
    bool flame = false;
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Seen {
    glm::vec3 position{0}, velocity{0};
    bool bullet = false, burst = false, player = false;
  };
  struct Shard {
    glm::vec3 position, velocity, axis, tint;
    float size, born, spin;
    bool ember;
  };
  struct TrailPoint {
    glm::vec3 position;
    float at;
  };

  void start_shake(float strength, double now);
  void add_debris(glm::vec3 at, float size, glm::vec3 tint, std::uint32_t seed, double now);

  EffectsTuning tuning_;
  Stats stats_;
  std::string scene_;
  double last_time_ = -1, last_scene_time_ = -1;
  std::unordered_map<std::uint64_t, Seen> seen_;     // last apply(): bullets, bursts, the craft
  std::unordered_map<std::uint64_t, double> flash_;  // object -> when it was struck
  std::vector<Shard> shards_;
  std::vector<TrailPoint> trail_;
  float trail_width_ = 1;
  double shake_at_ = -1e9;
  float shake_strength_ = 0;
};

}  // namespace sf::platform
