/*
 * Turns the world into a flat list of HUD items and draws that list. collect_hud walks the objects
 * in scene order and copies out what each one shows, so draw_hud needs the list and a Hud but not
 * the world. Positions stay in 0..1 of the screen until drawing, when label sizes become pixels.
 * The whole list is passed along for each label because a label may have to dodge buttons that
 * come later in it.
 */
#include "engine/platform/hud_scene.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "engine/core/components.h"
#include "engine/platform/hud_layout.h"
#include "engine/platform/player_input.h"

namespace sf::platform {

namespace {

// A hide_after of zero or less sets no time limit. Without an input, a hint waiting for a control
// to be held stays up.
bool shown(const World& world, const TextLabel& l, const PlayerInput* input) {
  if (l.hide_after > 0 && world.scene_time() > l.hide_after) return false;
  if (!l.hide_once_held.empty() && input && input->was_held(world, l.hide_once_held)) return false;
  return true;
}

// A hint beside a pad keeps its place by the pad wherever the player's pad size and hand
// put it (a larger pad grows up into where the hint was), on the other side of it for the
// left hand.
glm::vec2 hint_anchor(const World& world, const TextLabel& l, const PlayerInput& input) {
  const bool mirrored = input.layout().mirrored;
  const Control* pad = input.control_at_path(world, l.hide_once_held);
  // With no pad to follow, the anchor is only reflected about the middle of the screen: x 0.2
  // becomes 0.8.
  if (!pad) return {mirrored ? 1 - l.anchor.x : l.anchor.x, l.anchor.y};
  auto top_centre = [](glm::vec4 r) { return glm::vec2(r.x + r.z * 0.5f, r.y); };
  // The offset is taken from the pad's authored rect and applied to its actual one. Authored top
  // centre (0.2, 0.7) and anchor (0.25, 0.65) give (0.05, -0.05); mirrored, with the pad's top
  // centre now at (0.75, 0.6), the hint lands at (0.7, 0.55).
  glm::vec2 offset = l.anchor - top_centre(pad->rect);
  if (mirrored) offset.x = -offset.x;
  return top_centre(input.rect_of(*pad)) + offset;
}

}  // namespace

std::vector<HudItem> collect_hud(const World& world, const PlayerInput* input) {
  std::vector<HudItem> items;
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    // Pushed before the same object's gauge, label or control, so that it lies beneath them.
    if (const Backdrop* b = o->get<Backdrop>().get()) {
      HudItem item;
      item.kind = HudItem::Kind::Backdrop;
      item.rect = b->rect;
      item.color = b->color;
      item.value = b->corner;
      items.push_back(std::move(item));
    }
    if (const Gauge* g = o->get<Gauge>().get()) {
      HudItem item;
      item.kind = HudItem::Kind::Gauge;
      item.rect = g->rect;
      item.color = g->color;
      item.text = g->caption;
      // The object's local x scale is the fill unless a tag is tracked.
      item.value = o->transform().local_scale().x;
      if (!g->track_tag.empty()) {
        const Ref<SceneObject> tracked = world.find_with_tag(g->track_tag);
        // Tracking from 10 to 30, a position of 15 gives 0.25. The result may leave 0..1 here,
        // since bar() clamps it; a missing object reads as empty.
        item.value = tracked ? (tracked->transform().position()[g->track_axis] - g->track_from) / (g->track_to - g->track_from)
                             : 0.0f;
      }
      if (g->warn_below > 0 && item.value < g->warn_below) {
        // Low: the bar turns red and pulses, about twice a second.
        const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(world.frame()) * 0.2f);
        item.color = glm::mix(glm::vec4(0.95f, 0.2f, 0.15f, 0.95f), glm::vec4(1, 0.75f, 0.3f, 1), pulse);
      }
      // An object with a gauge never shows its label, but it can still add a control below.
      items.push_back(std::move(item));
    } else if (const TextLabel* l = o->get<TextLabel>().get(); l && !l->text().empty() && shown(world, *l, input)) {
      HudItem item;
      item.kind = HudItem::Kind::Label;
      item.text = l->text().find("{key:") == std::string::npos ? l->text() : PlayerInput::with_key_names(l->text());
      item.anchor = l->anchor;
      if (input && !l->hide_once_held.empty()) item.anchor = hint_anchor(world, *l, *input);
      item.size = l->size;
      item.color = l->color;
      item.value = l->wrap;
      items.push_back(std::move(item));
    }
    if (const Control* c = o->get<Control>().get(); c && c->visible) {
      HudItem item;
      item.kind = HudItem::Kind::Control;
      item.rect = input ? input->rect_of(*c) : c->rect;
      item.text = c->caption;
      // Without an input nothing has focus, and a disabled control is not shown as held.
      item.look = input ? input->look(*c) : ControlLook{c->held() && !c->disabled, false, c->is_button(), c->disabled};
      items.push_back(std::move(item));
    }
  }
  // A save that failed (full or read-only disk, another game on the folder) stays on screen.
  if (const_cast<World&>(world).prefs().unsaved()) {
    HudItem item;
    item.kind = HudItem::Kind::Label;
    item.text = "progress not saved";
    item.anchor = {0.5f, 0.03f};
    item.size = 18;
    item.color = {1.0f, 0.55f, 0.3f, 1.0f};
    items.push_back(std::move(item));
  }
  return items;
}

glm::vec2 label_anchor(const Hud& hud, const HudItem& label, const std::vector<HudItem>& items) {
  const glm::vec2 screen = hud.display_size();
  // Without a screen size the final division would be by zero.
  if (screen.x <= 0 || screen.y <= 0) return label.anchor;
  const float px = hud_text_pixels(label.size, screen);
  const Hud::TextFit fit = hud.fit_text(label.text, label.anchor, px, label.value);
  const glm::vec2 half(fit.widest * 0.5f, fit.height * 0.5f);
  glm::vec2 at = label.anchor * screen;
  bool moved = false;
  const float gap = px * 0.25f, margin = screen.x * 0.01f;
  for (const HudItem& b : items) {
    if (b.kind != HudItem::Kind::Control || !b.look.button) continue;
    const PixelRect r = hud_rect({b.rect.x, b.rect.y}, {b.rect.z, b.rect.w}, screen);
    const bool across = at.y - half.y < r.min.y + r.size.y && r.min.y < at.y + half.y;
    const bool into = at.x - half.x < r.min.x + r.size.x && r.min.x < at.x + half.x;
    // Both axes must overlap, and edges that merely touch do not count.
    if (!across || !into || r.contains(at)) continue;  // a label set on a button stays there
    // Away from the button, on the side of it where the label's middle already is.
    if (at.x < r.min.x + r.size.x * 0.5f) at.x = r.min.x - gap - half.x;
    else at.x = r.min.x + r.size.x + gap + half.x;
    moved = true;
  }
  if (!moved) return label.anchor;
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires. A
  // label too wide for the screen therefore starts at the left margin.
  at.x = std::clamp(at.x, half.x + margin, std::max(half.x + margin, screen.x - half.x - margin));
  return at / screen;
}

void draw_hud(Hud& hud, const std::vector<HudItem>& items) {
  const glm::vec2 screen = hud.display_size();
  for (const HudItem& item : items) {
    const glm::vec2 pos{item.rect.x, item.rect.y}, size{item.rect.z, item.rect.w};
    switch (item.kind) {
      case HudItem::Kind::Backdrop: hud.panel(pos, size, item.color, item.value); break;
      case HudItem::Kind::Gauge: hud.bar(pos, size, item.value, item.color, item.text); break;
      case HudItem::Kind::Label:
        hud.text(item.text, label_anchor(hud, item, items), hud_text_pixels(item.size, screen), item.color, true, item.value);
        break;
      case HudItem::Kind::Control: hud.control(pos, size, item.text, item.look); break;
    }
  }
}

}  // namespace sf::platform
