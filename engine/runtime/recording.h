#pragma once
// A recording of a run in the window: what the run started from (seed, scene, fixed step,
// preferences) and, frame by frame, every input the window gave the world and the time of
// the frame. Saved as a runner script, so `skyfront run --script FILE` plays the same run
// headless to the same end state.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sf {

class Recording {
 public:
  Recording(std::string path, std::uint64_t seed, int scene, double fixed_step, const std::map<std::string, std::int32_t>& prefs);

  // The inputs that follow belong to `frame` (from 1): they are applied before it runs.
  void begin_frame(long long frame) { frame_ = frame; }
  // Each records only a change from what the world already holds.
  void axis(const std::string& name, float value);
  void button(const std::string& name, bool held);
  void mouse(int index, bool held);
  void screen(float width, float height);
  // Always recorded.
  void key(const std::string& name, bool held);
  void control(const std::string& path, bool held);
  void gui_press(const std::string& caption);
  void slider(int index, float value);
  // An input that takes effect at the start of the next frame.
  void next_frame(nlohmann::json entry);
  // The time the frame just run took.
  void frame_time(double dt) { frame_times_.push_back(dt); }

  nlohmann::json to_json() const;
  // Writes the file whole (a temporary file renamed over it); throws WriteError.
  void save() const;
  const std::string& path() const { return path_; }

 private:
  void add(long long frame, nlohmann::json entry);
  std::string path_;
  nlohmann::json start_;
  long long frame_ = 1;
  std::vector<double> frame_times_;
  nlohmann::json inputs_ = nlohmann::json::array();
  std::map<std::string, float> axes_;
  std::map<std::string, bool> buttons_;
  std::map<int, bool> mouse_;
  float screen_w_ = 0, screen_h_ = 0;
};

}  // namespace sf
