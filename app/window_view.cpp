/*
 * Turns the state of the world into what the window shows, and notes the player's GUI actions for
 * a recording. The frame loop asks for a render frame after the world's steps, then draws the
 * advert overlay over the HUD within the same HUD frame. The GUI wrapper works earlier, during the
 * steps: behaviours draw through it, and its slider count must be reset after each step.
 */
#include "app/window_view.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/ads/ad_service.h"
#include "engine/core/components.h"

namespace app {

using namespace sf;

namespace {

// The active camera tagged `tag`, else the first active camera.
const Camera* main_camera(const World& world, const std::string& tag, const SceneObject** owner) {
  // The owner is written along with the fallback, and overwritten if a tagged camera turns up
  // later; with no camera at all it stays as the caller set it.
  const Camera* fallback = nullptr;
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    if (Camera* c = o->get<Camera>().get()) {
      if (!tag.empty() && o->tag() == tag) {
        *owner = o.get();
        return c;
      }
      if (!fallback) {
        fallback = c;
        *owner = o.get();
      }
    }
  }
  return fallback;
}

}  // namespace

platform::RenderFrame build_render_frame(const World& world, const std::string& camera_tag) {
  platform::RenderFrame frame;
  const SceneObject* cam_owner = nullptr;
  if (const Camera* cam = main_camera(world, camera_tag, &cam_owner)) {
    frame.camera.position = cam_owner->transform().position();
    frame.camera.rotation = cam_owner->transform().rotation();
    frame.camera.fov_deg = cam->fov;
    frame.camera.near_plane = cam->near_plane;
    frame.camera.far_plane = cam->far_plane;
    frame.sky.kind = cam->sky;
    frame.sky.fog_color = cam->fog_color;
    frame.sky.fog_start = cam->fog_start;
    frame.sky.fog_end = cam->fog_end;
  }
  // A scene skybox (set by a behaviour) replaces the camera's sky.
  if (Ref<Material> sky = world.skybox(); sky && !sky->sky.empty()) {
    // Only the kind and rotation change here: the fog stays the camera's.
    frame.sky.kind = sky->sky;
    frame.sky.rotation_deg = sky->get_float("_Rotation");
  }
  const double now = world.time_precise();
  frame.items.reserve(world.objects().size());
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    const MeshRenderer* m = o->get<MeshRenderer>().get();
    if (!m) continue;
    const Transform& t = o->transform();
    glm::vec3 scale = t.lossy_scale() * m->scale;
    float alpha = 1;
    // A burst grows and fades with age: with life 0.5, growth 3 and 0.25 s gone, age is 0.5, the
    // scale doubles and alpha is 0.5.
    if (m->burst_life > 0) {
      const float age = static_cast<float>(std::clamp((now - m->created_at) / m->burst_life, 0.0, 1.0));
      scale *= 1.0f + (m->burst_growth - 1.0f) * age;
      alpha = 1.0f - age;
    }
    glm::mat4 model = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    model = glm::scale(model, scale);
    // Chosen by handle, not at random, so an object keeps its mesh from frame to frame: index 7 of
    // 3 variants gives variant 1.
    const std::string& mesh =
        m->variants.empty() ? m->mesh : m->variants[o->handle().index % m->variants.size()];
    const Handle h = o->handle();
    // Generation in the high 32 bits, index in the low: handles sharing an index but not a
    // generation get different ids.
    frame.items.push_back({mesh, model, m->tint, alpha, m->emissive, (std::uint64_t{h.generation} << 32) | h.index});
  }
  return frame;
}

bool draw_advert_overlay(platform::Hud& hud, glm::vec2 screen, bool close_asked) {
  auto& ads = sf::ads::AdService::instance();
  const auto s = ads.showing();
  if (!s.active) {
    // A video asked for that could not be shown: the player is told, under the menu's buttons.
    if (const std::string notice = ads.notice(); !notice.empty())
      hud.text(notice, {0.5f, 0.92f}, screen.y * 0.05f, {1, 0.85f, 0.3f, 1});
    return false;
  }
  // The HUD draws on the background list: the veil goes there too, over the level's HUD
  // and controls and under the advert's own text.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->AddRectFilled({0, 0}, {screen.x, screen.y}, IM_COL32(8, 10, 24, 235));
  hud.text(s.rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT", {0.5f, 0.3f}, screen.y * 0.07f, {1, 0.85f, 0.3f, 1});
  const double left = std::max(0.0, s.duration - s.elapsed);
  char line[96];
  // Adding 0.49 makes the rounding go up: 4.2 s left prints 5, while 4.0 prints 4.
  std::snprintf(line, sizeof line, s.rewarded ? "Watch to the end for your joker: %.0f s" : "Closes in %.0f s", left + 0.49);
  hud.text(line, {0.5f, 0.45f}, screen.y * 0.04f, {1, 1, 1, 1});
  hud.bar({0.3f, 0.55f}, {0.4f, 0.03f}, s.duration > 0 ? static_cast<float>(s.elapsed / s.duration) : 1.0f,
          {1, 0.8f, 0.2f, 1}, "");
  // A rewarded advert can be closed at any time, at the cost of the joker; otherwise close_asked
  // is ignored until skipping is allowed.
  if (s.can_skip || s.rewarded) {
    const char* caption = s.rewarded ? "CLOSE (no joker)" : "SKIP";
    if (hud.touch_pad("advert-close", {kAdvertCloseRect.x, kAdvertCloseRect.y}, {kAdvertCloseRect.z, kAdvertCloseRect.w}, caption) ||
        close_asked) {
      ads.skip_or_close();
      return true;
    }
  }
  return false;
}

bool RecordingGui::button(Rect r, std::string_view caption) {
  const bool pressed = inner_.button(r, caption);
  if (pressed && recording_) recording_->gui_press(std::string(caption));
  return pressed;
}

float RecordingGui::horizontal_slider(Rect r, float value, float lo, float hi) {
  // Counted even when the slider does not move, so the index is its place in the step's drawing
  // order.
  const int index = sliders_drawn_++;
  const float moved = inner_.horizontal_slider(r, value, lo, hi);
  if (moved != value && recording_) recording_->slider(index, moved);
  return moved;
}

}  // namespace app
