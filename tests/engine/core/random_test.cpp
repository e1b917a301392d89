// The seeded source: bounds of each kind of draw, and the same seed giving the same run.
#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace sf {
namespace {

// Checks the seeded random source by drawing many values and testing bounds, and by comparing
// sequences between seeds. Seeds are fixed, so a failure repeats on the next run.
TEST(Random, IntegerDrawsExcludeTheUpperBound) {
  Random r(7);
  bool low = false, high = false;
  for (int i = 0; i < 20000; ++i) {
    const int v = r.range_int(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    low |= v == 0;
    high |= v == 3;
  }
  // Staying in bounds is not enough: both 0 and 3, the outermost allowed values, must have turned
  // up.
  EXPECT_TRUE(low && high);
  EXPECT_EQ(r.range_int(5, 5), 5) << "an empty range gives its lower bound";
}

TEST(Random, FloatDrawsIncludeBothBounds) {
  Random r(11);
  // Started on the wrong sides of the range, so the first draw replaces both.
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const float v = r.range_float(0.1f, 0.7f);
    ASSERT_GE(v, 0.1f);
    ASSERT_LE(v, 0.7f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(lo, 0.1f, 1e-4f);
  EXPECT_NEAR(hi, 0.7f, 1e-4f);
}

TEST(Random, PointsInsideTheUnitSphere) {
  Random r(3);
  for (int i = 0; i < 5000; ++i) EXPECT_LE(glm::length(r.inside_unit_sphere()), 1.0f + 1e-6f);
}

TEST(Random, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.range_int(-40000, 35000);
    EXPECT_EQ(x, b.range_int(-40000, 35000));
    // Single draws may coincide between seeds; one difference in 100 is enough.
    differs |= x != c.range_int(-40000, 35000);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace sf
