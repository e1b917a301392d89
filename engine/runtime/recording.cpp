/*
 * Gathers the inputs of a live run as script entries and joins them to the run's starting state in
 * the layout that Script::parse reads. The input methods each build one entry, and add() stamps it
 * with a frame number, which is why begin_frame() has to be called before a frame's inputs arrive.
 * Nothing reaches the disk until save().
 */
#include "engine/runtime/recording.h"

#include "engine/runtime/game.h"
#include "engine/runtime/run_files.h"

namespace sf {

Recording::Recording(std::string path, std::uint64_t seed, int scene, double fixed_step,
                     const std::map<std::string, std::int32_t>& prefs)
    : path_(std::move(path)) {
  start_ = {{"seed", seed}, {"scene", scene}, {"fixed_step", fixed_step}, {"prefs", prefs}};
}

// The entry is merged over the frame number, so an entry with a "frame" key of its own would
// replace the one given here.
void Recording::add(long long frame, nlohmann::json entry) {
  nlohmann::json e = {{"frame", frame}};
  e.update(entry);
  inputs_.push_back(std::move(e));
}

void Recording::axis(const std::string& name, float value) {
  auto it = axes_.find(name);
  // Values of 0, 0.5, 0.5, 0 leave two entries, the first 0.5 and the last 0.
  if (it != axes_.end() ? it->second == value : value == 0) return;  // an axis never set reads 0
  axes_[name] = value;
  add(frame_, {{"axis", name}, {"value", value}});
}

void Recording::button(const std::string& name, bool held) {
  auto it = buttons_.find(name);
  // A button not seen before counts as up, so a release that comes first is dropped.
  if (it != buttons_.end() ? it->second == held : !held) return;
  buttons_[name] = held;
  add(frame_, {{"button", name}, {"held", held}});
}

void Recording::mouse(int index, bool held) {
  auto it = mouse_.find(index);
  if (it != mouse_.end() ? it->second == held : !held) return;
  mouse_[index] = held;
  add(frame_, {{"mouse", index}, {"held", held}});
}

void Recording::screen(float width, float height) {
  // A minimised window can report no size: that is no screen, and a replay would refuse it.
  if (!(width >= 1 && height >= 1)) return;
  // The stored size starts at 0 by 0, which the check above keeps out, so the first usable size is
  // recorded.
  if (width == screen_w_ && height == screen_h_) return;
  screen_w_ = width;
  screen_h_ = height;
  add(frame_, {{"screen", {width, height}}});
}

void Recording::key(const std::string& name, bool held) { add(frame_, {{"key", name}, {"held", held}}); }
void Recording::control(const std::string& path, bool held) { add(frame_, {{"control", path}, {"held", held}}); }
void Recording::gui_press(const std::string& caption) { add(frame_, {{"gui", caption}}); }
void Recording::slider(int index, float value) { add(frame_, {{"slider", index}, {"value", value}}); }
// Called during frame 5, this files the entry under frame 6. It may then precede later inputs of
// frame 5 in the list, which the sort in Script::parse puts right.
void Recording::next_frame(nlohmann::json entry) { add(frame_ + 1, std::move(entry)); }

nlohmann::json Recording::to_json() const {
  nlohmann::json j = start_;
  j["frame_times"] = frame_times_;
  j["inputs"] = inputs_;
  return j;
}

void Recording::save() const {
  try {
    // Names that are not valid UTF-8 get replacement characters; the default handler would throw
    // and lose the recording.
    write_file_whole(path_, to_json().dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
  } catch (const WriteError& e) {
    throw WriteError(std::string("--record: ") + e.what());
  }
}

}  // namespace sf
