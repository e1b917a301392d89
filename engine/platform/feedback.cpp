/*
 * Chooses which clips sound after a world frame by comparing labels and gauges with what the
 * previous call saw. The constructor takes the clip names from the settings; after_frame then
 * walks the active objects and hands the clips that are due to the caller's play function. Rises
 * are measured from call to call, while label and warning timing counts world frames.
 */
#include "engine/platform/feedback.h"

#include "engine/core/components.h"

namespace sf::platform {
namespace {

// The generation fills the high 32 bits, so a reused index with a new generation gets a different
// key.
std::uint64_t key_of(const Component& c) {
  const Handle h = c.handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

// A missing or non-object setting gives an empty map, and entries that are not strings are
// skipped.
std::map<std::string, std::string, std::less<>> clip_map(const nlohmann::json& settings, const char* key) {
  std::map<std::string, std::string, std::less<>> out;
  const auto it = settings.find(key);
  if (it == settings.end() || !it->is_object()) return out;
  for (const auto& [scene, clip] : it->items())
    if (clip.is_string()) out[scene] = clip.get<std::string>();
  return out;
}

}  // namespace

Feedback::Feedback(const nlohmann::json& settings)
    : music_(clip_map(settings, "music")), arrival_(clip_map(settings, "arrival_clips")) {
  if (const auto it = settings.find("button_clip"); it != settings.end() && it->is_string())
    button_clip_ = it->get<std::string>();
}

std::string Feedback::music_for(std::string_view scene) const {
  if (const auto it = music_.find(scene); it != music_.end()) return it->second;
  if (const auto any = music_.find("*"); any != music_.end()) return any->second;
  return {};
}

void Feedback::button_pressed(const Play& play) const {
  if (!button_clip_.empty()) play(button_clip_);
}

void Feedback::after_frame(const World& world, bool button_fired, bool arrived_unasked, const Play& play) {
  if (button_fired) button_pressed(play);
  if (arrived_unasked)
    if (const auto it = arrival_.find(world.scene_name()); it != arrival_.end()) play(it->second);

  // Built afresh each call, so a label or gauge that is skipped or gone is forgotten and counts as
  // first seen on its return.
  std::map<std::uint64_t, SeenText> texts;
  std::map<std::uint64_t, float> fills;
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    if (const TextLabel* l = o->get<TextLabel>().get(); l && !l->sound.empty()) {
      const std::uint64_t k = key_of(*l);
      const auto before = label_text_.find(k);
      // A label first seen at frame 10 may change silently at 11; a change from 12 on plays.
      const std::int64_t since = before == label_text_.end() ? world.frame() : before->second.since;
      // A text that appears or changes speaks; the first sight of a label only notes it,
      // and so does the text its scene gives it as it starts (a kill count of 0).
      if (before != label_text_.end() && before->second.text != l->text() && !l->text().empty() && world.frame() - since > 1)
        play(l->sound);
      texts[k] = {l->text(), since};
    }
    if (const Gauge* g = o->get<Gauge>().get()) {
      const std::uint64_t k = key_of(*g);
      const float fill = o->transform().local_scale().x;
      const auto before = gauge_fill_.find(k);
      if (before != gauge_fill_.end() && g->rise_by > 0 && !g->rise_clip.empty() && fill - before->second >= g->rise_by)
        play(g->rise_clip);
      fills[k] = fill;
      // A stopped clock counts as not low, which clears the timer, so a gauge still low on
      // resuming warns at once.
      const bool low = g->warn_below > 0 && fill < g->warn_below && !g->warn_clip.empty() && world.time_scale() > 0;
      if (!low) {
        warned_at_.erase(k);
        continue;
      }
      const auto warned = warned_at_.find(k);
      // Warned at frame 100, a gauge that stays low warns again at 250.
      if (warned == warned_at_.end() || world.frame() - warned->second >= kWarnEvery) {
        play(g->warn_clip);
        warned_at_[k] = world.frame();
      }
    }
  }
  label_text_ = std::move(texts);
  gauge_fill_ = std::move(fills);
}

}  // namespace sf::platform
