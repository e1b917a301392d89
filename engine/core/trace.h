#pragma once
// What happened during a run, one JSON object per event: scene loads, log lines,
// reported failures, preference writes, objects created and destroyed, label texts,
// sounds, quit requests. The headless runner writes it as JSON lines.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math/world_math.h"

namespace sf {

// Vectors and rotations as the trace and the state dumps write them: [x, y, z], [x, y, z, w].
inline nlohmann::json vec3_json(vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
inline nlohmann::json quat_json(quat q) { return nlohmann::json::array({q.x, q.y, q.z, q.w}); }

class Trace {
 public:
  using Sink = std::function<void(const nlohmann::json&)>;
  void add_sink(Sink s) { sinks_.push_back(std::move(s)); }
  bool enabled() const { return !sinks_.empty(); }
  void emit(nlohmann::json event) const {
    for (const auto& s : sinks_) s(event);
  }

 private:
  std::vector<Sink> sinks_;
};

}  // namespace sf
