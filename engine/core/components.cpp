/*
 * Turns component state into JSON for dumps and passes what components do on to the world. Label
 * changes and sounds go out as events; a control's held flag decides whether its press, hold or
 * release calls run. Attaching registers controls, stamps meshes with the world's time and plays
 * sounds marked to start.
 */
#include "engine/core/components.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace sf {

namespace {
nlohmann::json v3(vec3 v) { return {v.x, v.y, v.z}; }
nlohmann::json binding_json(const OpBinding& b) {
  if (b.empty()) return nullptr;
  nlohmann::json j = {{"behaviour", b.behaviour}, {"op", b.op}, {"args", b.args.list()}};
  if (!b.tag.empty()) j["tag"] = b.tag;
  if (!b.object.empty()) j["object"] = b.object;
  if (b.then.empty()) return j;
  // A lone call is dumped as an object, a chain as a list with this call first: two followers give
  // three entries.
  nlohmann::json list = nlohmann::json::array({j});
  for (const OpBinding& next : b.then) list.push_back(binding_json(next));
  return list;
}
}  // namespace

void TextLabel::set_text(std::string text) {
  // Unchanged text sends no event, so a caller may set the same text every frame.
  if (text == text_) return;
  text_ = std::move(text);
  world().emit({{"event", "label"}, {"object", object().path()}, {"text", text_}});
}

void TextLabel::dump(nlohmann::json& out) const {
  out = {{"text", text_}, {"anchor", {anchor.x, anchor.y}}, {"size", size}};
}

void AudioSource::play() {
  // Counted even when no audio sink is set, so dumps show plays in silent runs too.
  ++plays;
  world().emit({{"event", "sound"}, {"object", object().path()}, {"clip", clip}});
  if (world().audio_sink) world().audio_sink(clip, volume);
}

void AudioSource::on_attach() {
  if (play_on_start) play();
}

void AudioSource::dump(nlohmann::json& out) const { out = {{"clip", clip}, {"volume", volume}, {"plays", plays}}; }

void MeshRenderer::dump(nlohmann::json& out) const {
  out = {{"mesh", mesh}, {"tint", v3(tint)}, {"scale", v3(scale)}};
  if (burst_life > 0) out["burst_life"] = burst_life;
}

void MeshRenderer::on_attach() { created_at = world().time_precise(); }

void Gauge::dump(nlohmann::json& out) const {
  out = {{"caption", caption}, {"rect", {rect.x, rect.y, rect.z, rect.w}}};
}

void Backdrop::dump(nlohmann::json& out) const {
  out = {{"rect", {rect.x, rect.y, rect.z, rect.w}}, {"color", {color.x, color.y, color.z, color.w}}};
}

void Camera::dump(nlohmann::json& out) const {
  out = {{"fov", fov}, {"near", near_plane}, {"far", far_plane}, {"sky", sky}};
}

void Control::dump(nlohmann::json& out) const {
  out = {{"caption", caption},
         {"rect", {rect.x, rect.y, rect.z, rect.w}},
         {"held", held_},
         {"press", binding_json(on_press)},
         {"hold", binding_json(on_hold)},
         {"release", binding_json(on_release)}};
  if (!axis.empty()) {
    out["axis"] = axis;
    out["axis_value"] = axis_value;
  }
  if (!button.empty()) out["button"] = button;
  if (disabled) out["disabled"] = true;
}

void Control::set_held(bool held) {
  // Repeating the current state runs nothing, so on_press runs once per press. Disabling blocks
  // only the press: a control already held can still be released.
  if (held == held_ || (held && disabled)) return;
  held_ = held;
  world().call_binding(held ? on_press : on_release);
}

void Control::on_attach() { world().register_control(*this, true); }
void Control::on_detach() { world().register_control(*this, false); }

void Control::tick_hold() {
  if (held_) world().call_binding(on_hold);
}

}  // namespace sf
