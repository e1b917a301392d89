#include "engine/core/random.h"

namespace sf {

int Random::range_int(int lo, int hi) {
  if (hi <= lo) return lo;
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(engine_);
}

float Random::range_float(float lo, float hi) {
  if (hi <= lo) return lo;
  // Draw on a closed grid so that both ends can come up.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
  return lo + (hi - lo) * (static_cast<float>(d(engine_)) / static_cast<float>(kSteps));
}

vec3 Random::inside_unit_sphere() {
  for (;;) {
    vec3 p{range_float(-1, 1), range_float(-1, 1), range_float(-1, 1)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace sf
