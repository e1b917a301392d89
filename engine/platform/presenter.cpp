/*
 * Each pass of the window loop adds its device events to one waiting batch, and the next world
 * frame consumes that batch. before_step feeds it to the world and strips its edges; after_step,
 * once the world has stepped, turns what happened into curtain, sound and music. A scene change
 * reaches this code through a callback on the world, which stores the old scene's picture and HUD
 * and raises a flag that after_step reads. Drawing then shows either the stored pair or the live
 * world, depending on the curtain.
 */
#include "engine/platform/presenter.h"

#include <algorithm>

namespace sf::platform {

// One-time facts are kept from both passes, by appending or by OR, while held states and sizes
// take the later value. The order of the arguments therefore matters: the older batch must be the
// one merged into.
void merge_input(InputEvents& into, const InputEvents& later) {
  auto append = [](auto& a, const auto& b) { a.insert(a.end(), b.begin(), b.end()); };
  into.quit = into.quit || later.quit;
  append(into.keys_down, later.keys_down);
  append(into.keys_up, later.keys_up);
  append(into.key_edges, later.key_edges);
  append(into.pointer_edges, later.pointer_edges);
  append(into.pad_edges, later.pad_edges);
  // Pointers: the latest state of each, keeping the edges either pass saw; one lifted in
  // the earlier pass and gone from the later list stays, lifted.
  std::vector<InputEvents::Pointer> pointers = later.pointers;
  for (const auto& before : into.pointers) {
    auto it = std::find_if(pointers.begin(), pointers.end(), [&](const auto& p) { return p.id == before.id; });
    if (it == pointers.end()) {
      InputEvents::Pointer gone = before;
      gone.down = false;
      pointers.push_back(gone);
      continue;
    }
    it->pressed = it->pressed || before.pressed;
    it->released = it->released || before.released;
  }
  into.pointers = std::move(pointers);
  // Movement adds up, so passes of 3 and 4 with no world frame between them turn the view by 7.
  into.mouse_dx += later.mouse_dx;
  into.mouse_dy += later.mouse_dy;
  into.mouse_right_held = later.mouse_right_held;
  into.pad_lx = later.pad_lx;
  into.pad_ly = later.pad_ly;
  into.pad_rx = later.pad_rx;
  into.pad_ry = later.pad_ry;
  into.pad_a = later.pad_a;
  into.pad_lb = later.pad_lb;
  into.pad_rb = later.pad_rb;
  into.pad_start = later.pad_start;
  into.pad_connected = later.pad_connected;
  into.focus_lost = into.focus_lost || later.focus_lost;
  into.focus_gained = into.focus_gained || later.focus_gained;
  into.audio_devices_changed = into.audio_devices_changed || later.audio_devices_changed;
  into.width = later.width;
  into.height = later.height;
}

namespace {

// The same devices, held as they are, without this pass's edges: what the second and
// later frames of one pass see.
InputEvents steady(const InputEvents& in) {
  InputEvents out = in;
  out.keys_down.clear();
  out.keys_up.clear();
  out.key_edges.clear();
  out.pointer_edges.clear();
  out.pad_edges.clear();
  out.mouse_dx = out.mouse_dy = 0;
  out.focus_lost = out.focus_gained = out.audio_devices_changed = false;
  // A lifted pointer has given its release to the first frame and is dropped; pointer 0 stays
  // listed even when up.
  std::erase_if(out.pointers, [](const auto& p) { return !p.down && p.id != 0; });
  for (auto& p : out.pointers) p.pressed = p.released = false;
  return out;
}

}  // namespace

Presenter::Presenter(World& world, const nlohmann::json& settings, Picture picture, PresenterOptions options)
    : world_(world), make_picture_(std::move(picture)), options_(options), feedback_(settings) {
  const WindowSettings window_settings = read_window_settings(settings, "settings.json");
  input_.bind(window_settings);
  player_keys_ = window_settings.player;
  // The callback captures this, so the destructor has to clear it before the world can change
  // scene again.
  world_.before_scene_change = [this](World& w) {
    scene_changed_ = true;
    // The old scene's last picture, taken before it goes.
    if (make_picture_) held_picture_ = make_picture_(w);
    held_hud_ = collect_hud(w, nullptr);
    std::erase_if(held_hud_, [](const HudItem& i) { return i.kind == HudItem::Kind::Control; });
  };
}

Presenter::~Presenter() {
  world_.before_scene_change = nullptr;
  if (audio_) world_.audio_sink = nullptr;
}

void Presenter::set_audio(Audio* audio) {
  audio_ = audio;
  // The sink holds the Audio pointer itself, so the object must stay alive until another call
  // replaces it or the presenter is destroyed.
  if (audio) world_.audio_sink = [audio](std::string_view clip, float volume) { audio->play(clip, volume); };
  else world_.audio_sink = nullptr;
}

// Sound changes at once, but input is cut or restored only at the next before_step.
void Presenter::set_blocked(bool blocked) {
  blocked_ = blocked;
  if (audio_) audio_->set_covered(blocked);
}

// blocked_ is left alone here, so input stays held off until set_blocked(false).
void Presenter::advert_closed() {
  if (!audio_) return;
  audio_->set_covered(false);
  feedback_.button_pressed([this](std::string_view clip) { audio_->play(clip); });
}

WindowRequests Presenter::take(const InputEvents& in) {
  // Read from this pass alone, not from the merged batch, so a shortcut is reported once even when
  // several passes go by without a world frame.
  WindowRequests requests = PlayerInput::requests_in(in);
  if (audio_) {
    if (in.focus_lost) audio_->set_muted(true);
    if (in.focus_gained) audio_->set_muted(false);
    if (in.audio_devices_changed) audio_->recover();
  }
  // Without the flag, pending_ is only the leftover of a batch already fed, so it is replaced
  // rather than merged.
  if (have_pending_) merge_input(pending_, in);
  else pending_ = in;
  have_pending_ = true;
  return requests;
}

int Presenter::frames_due(double now) {
  if (!options_.paced) return 1;
  // Events taken during the hold keep merging and reach the world with the first frame after it.
  if (holding(now)) return 0;
  return pacer_.due(now);
}

double Presenter::wait(double now) const {
  return options_.paced ? pacer_.wait(now) : 0.0;
}

void Presenter::apply_player_settings() {
  const Prefs& prefs = world_.prefs();
  // An empty key or a preference never stored gives the fallback.
  auto stored = [&](const std::string& key, int fallback) { return !key.empty() && prefs.has(key) ? prefs.get(key) : fallback; };
  const PlayerSettingKeys& k = player_keys_;
  // Stored sizes are percentages: 150 becomes 1.5, and 10 is raised to 25 and becomes 0.25. The
  // range fields of the layout keep their defaults.
  input_.set_layout({static_cast<float>(std::clamp(stored(k.pad_size, PlayerSettingKeys::kPadDefault), 25, 400)) / 100.0f, stored(k.left_handed, 0) != 0});
  input_.set_invert_look(stored(k.invert_look, 0) != 0);
  if (audio_)
    audio_->set_volumes(static_cast<float>(std::clamp(stored(k.effects_volume, PlayerSettingKeys::kEffectsDefault), 0, 100)) / 100.0f,
                        static_cast<float>(std::clamp(stored(k.music_volume, PlayerSettingKeys::kMusicDefault), 0, 100)) / 100.0f);
}

// Runs before every world step, so a changed preference acts on the next frame. Settings and the
// hold must be set before the feed, which works under them.
void Presenter::before_step(double now) {
  apply_player_settings();
  input_.set_held_off(blocked_ || (options_.paced && curtain_.input_held_off(now)));
  if (have_pending_) {
    input_.feed(world_, pending_);
    // With three frames due in one pass, the first sees a key go down and the other two see only
    // what is still held.
    pending_ = steady(pending_);
    have_pending_ = false;
  } else {
    input_.feed(world_, pending_);  // the state of the last pass, without its edges
  }
  // Cleared just before the step, so after_step sees only a change made since then.
  scene_changed_ = false;
}

void Presenter::after_step(double now) {
  const bool asked = input_.fired_button();
  // A scene the player never saw (it moved on in its first frame, or an advert covered it)
  // leaves no last picture worth holding: the next one fades in as if asked for, and does
  // not sound as an arrival (the menu a rewarded video closes to, which resumes a level).
  const bool unseen = frames_in_scene_ == 0 || blocked_ || blocked_before_;
  // Updated after unseen is worked out, so the first frame after a cover goes still counts as
  // unseen.
  blocked_before_ = blocked_;
  if (scene_changed_ && options_.paced) curtain_.scene_changed(asked || unseen, now);
  auto play = [this](std::string_view clip) {
    if (audio_) audio_->play(clip);
  };
  feedback_.after_frame(world_, asked, scene_changed_ && !asked && !unseen, play);
  // Stays 0 through a new scene's first step, which is how a scene that moves on at once is
  // recognised.
  frames_in_scene_ = scene_changed_ ? 0 : frames_in_scene_ + 1;
  if (audio_) {
    audio_->set_music(feedback_.music_for(world_.scene_name()));
    audio_->set_paused(world_.time_scale() <= 0);
  }
}

// The reference is to a member that later calls or a scene change overwrite. Without a picture
// maker it is the empty default frame.
const RenderFrame& Presenter::picture(double now) {
  if (holding(now)) return held_picture_;
  if (make_picture_) live_picture_ = make_picture_(world_);
  return live_picture_;
}

// Needs the same time as picture(), so that both choose the held scene or both the live one.
void Presenter::draw_hud(Hud& hud, double now) {
  if (holding(now)) platform::draw_hud(hud, held_hud_);
  else platform::draw_hud(hud, collect_hud(world_, &input_));
  if (options_.paced) hud.veil({0.01f, 0.015f, 0.04f, curtain_.veil(now)});
}

}  // namespace sf::platform
