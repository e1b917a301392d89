#pragma once
// The one seeded source of random numbers: runs with the same seed draw the same values.
#include <cstdint>
#include <random>

#include "engine/math/world_math.h"

namespace sf {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Integer in [lo, hi): the upper bound is excluded. Returns lo when the range is empty.
  int range_int(int lo, int hi);
  // Float in [lo, hi]: both bounds included.
  float range_float(float lo, float hi);
  // A point inside or on the sphere of radius 1.
  vec3 inside_unit_sphere();

 private:
  std::mt19937_64 engine_;
};

}  // namespace sf
