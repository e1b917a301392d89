#include "engine/platform/effects.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/components.h"
#include "engine/core/physics_components.h"

namespace sf::platform {
namespace {

std::uint64_t key_of(const SceneObject& o) {
  const Handle h = o.handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

// Deterministic 0..1 noise of its own: the world's random numbers are never drawn.
float hash01(std::uint32_t n) {
  n = (n << 13U) ^ n;
  n = n * (n * n * 15731U + 789221U) + 1376312589U;
  return static_cast<float>(n & 0x7fffffffU) / static_cast<float>(0x7fffffff);
}

bool is_one_of(const std::string& mesh, const std::vector<std::string>& meshes) {
  return std::find(meshes.begin(), meshes.end(), mesh) != meshes.end();
}

// How far a point is from the surface of an object's collider (0 inside it), roughly:
// in the object's own frame, scaled back to world units.
float distance_to(const SceneObject& o, glm::vec3 p) {
  const Collider* c = o.get<Collider>().get();
  const glm::vec3 size = c->size, center = c->center;
  const Transform& t = o.transform();
  const glm::vec3 scale = glm::max(glm::abs(t.lossy_scale()), glm::vec3(1e-6f));
  const glm::vec3 local = glm::inverse(t.rotation()) * (p - t.position()) / scale - center;
  if (c->shape == ColliderShape::Box) {
    const glm::vec3 outside = glm::max(glm::abs(local) - size * 0.5f, glm::vec3(0));
    return glm::length(outside * scale);
  }
  const float s = std::max({scale.x, scale.y, scale.z});
  const float half = c->shape == ColliderShape::Capsule ? std::max(0.0f, size.y * 0.5f - size.x) : 0.0f;
  glm::vec3 q = local;
  q.y -= glm::clamp(q.y, -half, half);
  return std::max(0.0f, glm::length(q) - size.x) * s;
}

glm::vec3 unit_noise(std::uint32_t seed) {
  const float a = hash01(seed) * 6.2831853f, z = hash01(seed + 1) * 2 - 1;
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(a), z, r * std::sin(a)};
}

}  // namespace

void VisualEffects::start_shake(float strength, double now) {
  // A new shake never weakens one already running.
  const float left = shake_strength_ * std::max(0.0f, 1.0f - static_cast<float>(now - shake_at_) / tuning_.shake_seconds);
  if (strength < left) return;
  shake_strength_ = std::min(1.0f, strength);
  shake_at_ = now;
}

void VisualEffects::add_debris(glm::vec3 at, float size, glm::vec3 tint, std::uint32_t seed, double now) {
  for (int i = 0; i < tuning_.debris_per_explosion; ++i) {
    const std::uint32_t s = seed * 977U + static_cast<std::uint32_t>(i) * 131U;
    Shard d;
    d.position = at;
    d.velocity = unit_noise(s) * size * (1.5f + 2.5f * hash01(s + 7));
    d.axis = unit_noise(s + 11);
    // Every other piece is a glowing ember, the rest dark shards of what burst.
    d.ember = i % 2 == 0;
    d.tint = d.ember ? glm::mix(tint, glm::vec3(1.0f, 0.85f, 0.4f), hash01(s + 3))
                     : glm::mix(glm::vec3(0.22f, 0.2f, 0.18f), tint, 0.3f * hash01(s + 3));
    d.size = size * (0.05f + 0.07f * hash01(s + 5));
    d.born = static_cast<float>(now);
    d.spin = 4 + 8 * hash01(s + 9);
    shards_.push_back(d);
  }
}

void VisualEffects::apply(const World& world, RenderFrame& frame, float screen_height) {
  stats_ = {};
  const double now = world.time_precise();
  // A new scene, the same one loaded again (a restart), or time that went back: nothing
  // carries over (the objects that went with the old scene were not destroyed in play).
  const double scene_time = world.scene_time();
  const bool reloaded = scene_time < last_scene_time_;
  last_scene_time_ = scene_time;
  if (world.scene_name() != scene_ || now < last_time_ || reloaded) {
    scene_ = world.scene_name();
    seen_.clear();
    flash_.clear();
    shards_.clear();
    trail_.clear();
    shake_at_ = -1e9;
    shake_strength_ = 0;
  }
  const float dt = last_time_ < 0 ? 0.0f : static_cast<float>(now - last_time_);
  last_time_ = now;

  // What is alive now, and the craft (where it was last seen, when it is gone).
  std::unordered_map<std::uint64_t, Seen> alive;
  const SceneObject* craft = nullptr;
  std::vector<const SceneObject*> targets;
  bool craft_known = false;
  glm::vec3 craft_at(0);
  for (const auto& [k, was] : seen_)
    if (was.player) {
      craft_known = true;
      craft_at = was.position;
    }
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    const MeshRenderer* m = o->get<MeshRenderer>().get();
    const bool player = !tuning_.names.player_tag.empty() && o->tag() == tuning_.names.player_tag;
    if (player && !craft) craft = o.get();
    if (!m && !player) continue;
    Seen s;
    s.position = o->transform().position();
    s.player = player;
    if (m) {
      s.bullet = is_one_of(m->mesh, tuning_.names.tracer_meshes);
      if (const RigidBody* body = o->get<RigidBody>().get(); body && s.bullet) s.velocity = body->velocity();
      s.burst = m->burst_life > 0;
      // What a bullet can strike: solid or trigger bodies, not the level's boundary volume.
      if (!s.bullet && !s.burst && !player && o->get<Collider>().get()) targets.push_back(o.get());
    }
    if (s.bullet || s.burst || s.player) alive.emplace(key_of(*o), s);
    // A burst seen for the first time: an explosion has just gone off.
    if (s.burst && !seen_.count(key_of(*o)) && dt > 0) {
      const glm::vec3 size = o->transform().lossy_scale() * m->scale;
      const float radius = std::max({size.x, size.y, size.z});
      add_debris(s.position, radius, m->tint, o->handle().index, now);
      if (craft_known) {
        const float d = glm::distance(craft_at, s.position);
        if (d < tuning_.shake_range) start_shake(0.6f * (1 - d / tuning_.shake_range), now);
      }
    }
  }
  // The craft that was here and is gone: its own destruction, the hardest shake.
  for (const auto& [k, was] : seen_) {
    if (was.player && !alive.count(k)) start_shake(1.0f, now);
    // A bullet gone since the last frame struck whatever it was touching.
    if (was.bullet && !alive.count(k)) {
      const SceneObject* struck = nullptr;
      float best = 1e30f;
      for (const SceneObject* t : targets) {
        const float d = distance_to(*t, was.position);
        if (d < best) {
          best = d;
          struck = t;
        }
      }
      if (struck && best < 150) flash_[key_of(*struck)] = now;
    }
  }
  seen_ = std::move(alive);

  const CameraView& cam = frame.camera;
  const float tan_half = std::tan(glm::radians(cam.fov_deg) / 2);
  const glm::vec3 forward = cam.forward();
  const float pixels_per_unit_at_1 = screen_height / 2 / tan_half;

  // Explosions, tracers and flashes on what the world drew.
  for (DrawItem& item : frame.items) {
    const glm::vec3 at(item.model[3]);
    const float depth = std::max(1.0f, glm::dot(at - cam.position, forward));
    if (!tuning_.names.explosion_mesh.empty() && item.mesh == tuning_.names.explosion_mesh) {
      const float radius = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                     glm::length(glm::vec3(item.model[2]))});
      const float share = radius / (depth * tan_half) / 2;  // of the screen's height
      if (share > tuning_.explosion_max_screen) {
        const float k = tuning_.explosion_max_screen / share;
        item.model = glm::translate(glm::mat4(1), at) * glm::scale(glm::mat4(1), glm::vec3(k)) *
                     glm::translate(glm::mat4(1), -at) * item.model;
        ++stats_.explosions_capped;
      }
    } else if (is_one_of(item.mesh, tuning_.names.tracer_meshes)) {
      // At least a few pixels wide, and drawn out along its flight into a streak.
      const float thick = std::max(glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])));
      const float wanted = tuning_.tracer_min_pixels * (screen_height / 720.0f) * depth / pixels_per_unit_at_1 / 0.5f;
      const float widen = std::max(1.0f, wanted / std::max(1e-3f, thick));
      // The bolt is 4 of its units long.
      const float length = glm::length(glm::vec3(item.model[2])) * 4;
      auto it = seen_.find(item.source);
      const float speed = it != seen_.end() ? glm::length(it->second.velocity) : 0.0f;
      const float lengthen = std::max(widen, speed * tuning_.tracer_stretch_seconds / std::max(1e-3f, length));
      item.model = item.model * glm::scale(glm::mat4(1), glm::vec3(widen, widen, lengthen));
      item.emissive = true;
      ++stats_.tracers;
    }
    if (item.source != 0) {
      auto f = flash_.find(item.source);
      if (f != flash_.end()) {
        const float age = static_cast<float>(now - f->second) / tuning_.flash_seconds;
        if (age >= 1) {
          flash_.erase(f);
        } else {
          const float glow = 1 - age;
          item.tint = glm::mix(item.tint, glm::vec3(2.2f, 2.0f, 1.7f), glow);
          item.emissive = item.emissive || glow > 0.4f;
          ++stats_.flashing;
        }
      }
    }
  }
  // Flashes of objects no longer drawn.
  for (auto it = flash_.begin(); it != flash_.end();)
    it = now - it->second > tuning_.flash_seconds ? flash_.erase(it) : std::next(it);

  // Debris: flung out, slowing, tumbling, fading.
  const float slow = std::exp(-2.5f * dt);
  for (Shard& d : shards_) {
    d.position += d.velocity * dt;
    d.velocity *= slow;
  }
  shards_.erase(std::remove_if(shards_.begin(), shards_.end(),
                               [&](const Shard& d) { return now - d.born >= tuning_.debris_seconds; }),
                shards_.end());
  for (const Shard& d : shards_) {
    const float age = static_cast<float>(now - d.born) / tuning_.debris_seconds;
    const glm::mat4 m = glm::translate(glm::mat4(1), d.position) *
                        glm::mat4_cast(glm::angleAxis(d.spin * age * 3.0f, d.axis)) * glm::scale(glm::mat4(1), glm::vec3(d.size));
    frame.items.push_back({d.ember ? tuning_.names.explosion_mesh : tuning_.names.debris_mesh, m, d.tint, age < 0.5f ? 1.0f : 2 * (1 - age), d.ember});
    ++stats_.debris;
  }

  // The craft's engine flame, and a faint trail of its exhaust.
  if (craft) {
    // The craft's model: its own mesh, or a child's that is turned to face the way it flies.
    const SceneObject* body = craft;
    if (!craft->get<MeshRenderer>())
      for (const Transform* child : craft->transform().children())
        if (child->object().get<MeshRenderer>()) {
          body = &child->object();
          break;
        }
    const Transform& t = body->transform();
    const glm::vec3 back = -t.forward();
    const MeshRenderer* m = body->get<MeshRenderer>().get();
    const glm::vec3 s = t.lossy_scale() * (m ? m->scale : glm::vec3(1));
    const float length = 10.0f * std::abs(s.z);  // the craft is 20 long, nose forward
    const glm::vec3 tail = t.position() + back * length;
    const float flicker = 0.85f + 0.3f * hash01(static_cast<std::uint32_t>(now * 60.0));
    const float w = 1.4f * std::abs(s.x);  // the nozzle's width
    const glm::mat4 flame = glm::translate(glm::mat4(1), tail) * glm::mat4_cast(t.rotation()) *
                            glm::scale(glm::mat4(1), glm::vec3(w, w, 7.0f * std::abs(s.z) * flicker));
    frame.items.push_back({tuning_.names.flame_mesh, flame, {1, 1, 1}, 0.9f, true});
    stats_.flame = true;
    trail_width_ = std::abs(s.x);
    if (trail_.empty() || now - trail_.back().at > 0.04) trail_.push_back({tail, static_cast<float>(now)});
  }
  trail_.erase(std::remove_if(trail_.begin(), trail_.end(),
                              [&](const TrailPoint& p) { return now - p.at > tuning_.trail_seconds; }),
               trail_.end());
  for (const TrailPoint& p : trail_) {
    const float age = static_cast<float>(now - p.at) / tuning_.trail_seconds;
    const float size = trail_width_ * (0.6f + 2.0f * age);
    frame.items.push_back({tuning_.names.trail_mesh, glm::translate(glm::mat4(1), p.position) * glm::scale(glm::mat4(1), glm::vec3(size)),
                           {0.9f, 0.92f, 1.0f}, 0.16f * (1 - age), false});
  }

  // The shake: the camera turned a little, back and forth, dying away.
  const float since = static_cast<float>(now - shake_at_);
  if (since >= 0 && since < tuning_.shake_seconds && shake_strength_ > 0) {
    const float fade = 1 - since / tuning_.shake_seconds;
    const float strength = shake_strength_ * fade * fade;
    const float amp = glm::radians(tuning_.shake_degrees) * strength;
    const float yaw = amp * std::sin(since * 71.0f), pitch = amp * std::sin(since * 53.0f + 1.3f);
    frame.camera.rotation = frame.camera.rotation * glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                            glm::angleAxis(pitch, glm::vec3(1, 0, 0));
    stats_.shake = strength;
  }
}

}  // namespace sf::platform
