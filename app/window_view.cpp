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

bool key_held(const std::vector<int>& held, SDL_Keycode k) { return std::find(held.begin(), held.end(), k) != held.end(); }

bool any_key_held(const std::vector<int>& held, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    const SDL_Keycode k = SDL_GetKeyFromName(n.c_str());
    if (k != SDLK_UNKNOWN && key_held(held, k)) return true;
  }
  return false;
}

bool gamepad_held(const platform::InputEvents& in, const std::string& g) {
  constexpr float kDead = 0.45f;
  if (g == "lx-") return in.pad_lx < -kDead;
  if (g == "lx+") return in.pad_lx > kDead;
  if (g == "ly-") return in.pad_ly > kDead;  // SDL's y grows downwards: "down" on the stick
  if (g == "ly+") return in.pad_ly < -kDead;
  if (g == "a") return in.pad_a;
  if (g == "lb") return in.pad_lb;
  if (g == "rb") return in.pad_rb;
  if (g == "start") return in.pad_start;
  return false;
}

const Camera* main_camera(const World& world, const SceneObject** owner) {
  const Camera* fallback = nullptr;
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    if (Camera* c = o->get<Camera>().get()) {
      if (o->tag() == "MainCamera") {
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

platform::RenderFrame build_render_frame(const World& world, float aspect) {
  (void)aspect;
  platform::RenderFrame frame;
  const SceneObject* cam_owner = nullptr;
  if (const Camera* cam = main_camera(world, &cam_owner)) {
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
    if (m->burst_life > 0) {
      const float age = static_cast<float>(std::clamp((now - m->created_at) / m->burst_life, 0.0, 1.0));
      scale *= 1.0f + (m->burst_growth - 1.0f) * age;
      alpha = 1.0f - age;
    }
    glm::mat4 model = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    model = glm::scale(model, scale);
    const std::string& mesh =
        m->variants.empty() ? m->mesh : m->variants[o->handle().index % m->variants.size()];
    frame.items.push_back({mesh, model, m->tint, alpha, m->emissive});
  }
  return frame;
}

void draw_hud(const World& world, platform::Hud& hud, glm::vec2 screen) {
  const float px = screen.y / 720.0f;
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    if (const Gauge* g = o->get<Gauge>().get()) {
      hud.bar({g->rect.x, g->rect.y}, {g->rect.z, g->rect.w}, o->transform().local_scale().x, g->color, g->caption);
      continue;
    }
    if (const TextLabel* l = o->get<TextLabel>().get(); l && !l->text().empty())
      hud.text(l->text(), l->anchor, l->size * px, l->color);
  }
}

void drive_controls(World& world, platform::Hud* hud, const platform::InputEvents& in,
                    const std::vector<int>& held_keys, const std::set<std::string>& held_by_script,
                    Recording* recording) {
  for (auto& rc : world.live_controls()) {
    Control* c = rc.get();
    if (!c) continue;
    bool held = false;
    if (c->visible && hud) held = hud->touch_pad(c->object().path(), {c->rect.x, c->rect.y}, {c->rect.z, c->rect.w}, c->caption);
    held = held || any_key_held(held_keys, c->keys) || (!c->gamepad.empty() && gamepad_held(in, c->gamepad)) ||
           held_by_script.count(c->object().path()) > 0;
    if (recording && held != c->held()) recording->control(c->object().path(), held);
    c->set_held(held);  // the world repeats the hold call each frame while held
  }
}

namespace {

// The world's input, also written to the recording when there is one.
struct InputFeed {
  Input& input;
  Recording* recording;
  void axis(const std::string& name, float v) {
    if (recording) recording->axis(name, v);
    input.set_axis(name, v);
  }
  void button(const std::string& name, bool held) {
    if (recording) recording->button(name, held);
    input.set_button(name, held);
  }
  void mouse(int index, bool held) {
    if (recording) recording->mouse(index, held);
    input.set_mouse_button(index, held);
  }
  void key(const std::string& name, bool held) {
    if (recording) recording->key(name, held);
    if (held) input.press_key(name);
    else input.release_key(name);
  }
};

}  // namespace

void map_input(World& world, const platform::InputEvents& in, const std::vector<int>& held, Recording* recording) {
  auto k = [&](SDL_Keycode a, SDL_Keycode b) { return key_held(held, a) || key_held(held, b) ? 1.0f : 0.0f; };
  InputFeed input{world.input(), recording};
  input.axis("Horizontal", std::clamp(k(SDLK_RIGHT, SDLK_d) - k(SDLK_LEFT, SDLK_a) + in.pad_lx, -1.0f, 1.0f));
  input.axis("Vertical", std::clamp(k(SDLK_UP, SDLK_w) - k(SDLK_DOWN, SDLK_s) - in.pad_ly, -1.0f, 1.0f));
  input.axis("Yaw", std::clamp(k(SDLK_e, SDLK_e) - k(SDLK_q, SDLK_q) + in.pad_rx, -1.0f, 1.0f));
  input.axis("Mouse X", in.mouse_dx * 0.1f);
  input.axis("Mouse Y", -in.mouse_dy * 0.1f);
  bool mouse_left = false;
  for (const auto& p : in.pointers)
    if (p.id == 0 && p.down) mouse_left = true;
  input.button("Fire1", key_held(held, SDLK_SPACE) || key_held(held, SDLK_LCTRL) || in.pad_a || mouse_left);
  input.mouse(0, mouse_left);
  input.mouse(1, in.mouse_right_held);
  for (int key : in.keys_down) {
    const char* name = SDL_GetKeyName(key);
    if (name && *name) input.key(name, true);
  }
  for (int key : in.keys_up) {
    const char* name = SDL_GetKeyName(key);
    if (name && *name) input.key(name, false);
  }
}

bool draw_advert_overlay(platform::Hud& hud, glm::vec2 screen) {
  auto& ads = sf::ads::AdService::instance();
  const auto s = ads.showing();
  if (!s.active) return false;
  // The HUD draws on the background list: the veil goes there too, over the level's HUD
  // and controls and under the advert's own text.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->AddRectFilled({0, 0}, {screen.x, screen.y}, IM_COL32(8, 10, 24, 235));
  hud.text(s.rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT", {0.5f, 0.3f}, screen.y * 0.07f, {1, 0.85f, 0.3f, 1});
  const double left = std::max(0.0, s.duration - s.elapsed);
  char line[96];
  std::snprintf(line, sizeof line, s.rewarded ? "Watch to the end for your joker: %.0f s" : "Closes in %.0f s", left + 0.49);
  hud.text(line, {0.5f, 0.45f}, screen.y * 0.04f, {1, 1, 1, 1});
  hud.bar({0.3f, 0.55f}, {0.4f, 0.03f}, s.duration > 0 ? static_cast<float>(s.elapsed / s.duration) : 1.0f,
          {1, 0.8f, 0.2f, 1}, "");
  if (s.can_skip || s.rewarded) {
    const char* caption = s.rewarded ? "CLOSE (no joker)" : "SKIP";
    if (hud.touch_pad("advert-close", {0.74f, 0.06f}, {0.23f, 0.1f}, caption)) {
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
  const int index = sliders_drawn_++;
  const float moved = inner_.horizontal_slider(r, value, lo, hi);
  if (moved != value && recording_) recording_->slider(index, moved);
  return moved;
}

}  // namespace app
