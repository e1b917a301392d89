// The generated models: every named mesh exists, is a sound flat-shaded solid, and
// has the native size the renderer's callers scale from.
#include "engine/art/mesh_library.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>


namespace sf::art {
namespace {

// Native extent of a registered mesh (bounds max - min); zero for unknown names.
glm::vec3 mesh_size(std::string_view name) {
  const MeshData* m = find_mesh(name);
  return m ? m->bounds_max - m->bounds_min : glm::vec3(0);
}


// The tests below dereference find_mesh for these names directly, so a name without a mesh would
// crash them; the registration test is the one that reports it properly.
const char* const kGameMeshes[] = {"craft",     "jet",      "spaceship", "fighter",      "starship",
                                   "asteroid",  "asteroid2", "asteroid3", "rocket",       "bullet",
                                   "enemy_bullet", "explosion", "cube",   "sphere",       "plane",
                                   "terrain"};

// Sums the signed tetrahedra that each triangle forms with the origin. Counter-clockwise winding
// seen from outside gives a positive total wherever the origin lies, provided the surface is
// closed. The single triangle (1,0,0), (0,1,0), (0,0,1) contributes 1/6.
double signed_volume(const MeshData& m) {
  double v = 0;
  for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3)
    v += glm::dot(m.vertices[i].position, glm::cross(m.vertices[i + 1].position, m.vertices[i + 2].position));
  return v / 6.0;
}

// Averages over vertices, not over area, so many small faces weigh more than one large face. The
// mesh must have vertices, since an empty one would divide zero by zero.
float mean_luminance(const MeshData& m) {
  float sum = 0;
  for (const auto& v : m.vertices) sum += glm::dot(v.color, glm::vec3(0.3f, 0.59f, 0.11f));
  return sum / static_cast<float>(m.vertices.size());
}

TEST(MeshLibrary, EveryGameMeshIsRegisteredAndListed) {
  const auto names = mesh_names();
  for (const char* name : kGameMeshes) {
    SCOPED_TRACE(name);
    EXPECT_NE(find_mesh(name), nullptr);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    const MeshData* m = find_mesh(name);
    // The expectations above let the test carry on after a failure, so this one has to stop it
    // before the pointer is used.
    ASSERT_NE(m, nullptr);
    // Six vertices are two triangles, the least that can make a flat quad.
    EXPECT_GE(m->vertices.size(), 6u);
    EXPECT_EQ(m->vertices.size() % 3, 0u);
  }
}

TEST(MeshLibrary, UnknownAndInvisibleNamesHaveNoMesh) {
  // Lookup is exact: "Craft" differs from a real name by case alone, and "terrain " by a trailing
  // space.
  for (const char* name : {"boundary", "", "Craft", "asteroid4", "terrain "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_mesh(name), nullptr);
    EXPECT_EQ(mesh_size(name), glm::vec3(0));
  }
}

// Back-face culling and lighting both rely on the stored normal matching the winding.
TEST(MeshLibrary, NormalsAreUnitAndAgreeWithWinding) {
  for (const char* name : kGameMeshes) {
    SCOPED_TRACE(name);
    const MeshData& m = *find_mesh(name);
    for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
      const auto &a = m.vertices[i], &b = m.vertices[i + 1], &c = m.vertices[i + 2];
      // A triangle with no area normalizes to NaN, which fails the comparison below, so degenerate
      // faces are caught as well.
      const glm::vec3 wound = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
      ASSERT_NEAR(glm::length(a.normal), 1.0f, 1e-3f) << "triangle " << i / 3;
      // A cosine of 0.99 allows about eight degrees between the stored normal and the winding.
      ASSERT_GT(glm::dot(wound, a.normal), 0.99f) << "triangle " << i / 3;
      ASSERT_EQ(a.normal, b.normal) << "flat shading: one normal per face";
      ASSERT_EQ(a.color, c.color) << "flat shading: one colour per face";
    }
  }
}

TEST(MeshLibrary, ClosedSolidsFaceOutward) {
  for (const char* name : kGameMeshes) {
    const MeshData& m = *find_mesh(name);
    // Signed volume tells inside from outside only when the surface encloses space, so open meshes
    // are skipped.
    if (!m.closed) continue;
    SCOPED_TRACE(name);
    EXPECT_GT(signed_volume(m), 0.0);
  }
}

struct SizeCase {
  const char* name;
  // A zero means that axis is not checked, except for the plane, where a height of zero is itself
  // the requirement.
  glm::vec3 size;
  float tolerance;
};

TEST(MeshLibrary, NativeSizesMatchTheDocumentedOnes) {
  const SizeCase cases[] = {
      {"craft", {18.3f, 0, 20}, 1.0f},  {"jet", {14.0f, 0, 18}, 1.0f},    {"rocket", {0, 0, 8}, 0.3f},
      {"bullet", {0.5f, 0.5f, 4}, 0.1f}, {"cube", {1, 1, 1}, 1e-4f},      {"sphere", {1, 1, 1}, 0.02f},
      {"plane", {1, 0, 1}, 1e-4f},      {"starship", {0, 0, 124}, 6.0f}, {"spaceship", {0, 0, 30}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec3 size = mesh_size(c.name);
    const bool flat = std::string(c.name) == "plane";
    for (int axis = 0; axis < 3; ++axis) {
      if (c.size[axis] > 0 || flat) {
        EXPECT_NEAR(size[axis], c.size[axis], c.tolerance) << "axis " << axis;
      }
    }
  }
}

TEST(MeshLibrary, AircraftAreMirrorSymmetricWithNoseForward) {
  for (const char* name : {"craft", "jet", "fighter", "spaceship"}) {
    SCOPED_TRACE(name);
    const MeshData& m = *find_mesh(name);
    // Symmetry is judged by the extents alone: the left and right limits must be equal and
    // opposite.
    EXPECT_NEAR(m.bounds_min.x, -m.bounds_max.x, 1e-3f);
    // The nose is the single foremost point, on the centre line.
    glm::vec3 nose = m.vertices.front().position;
    // The strict comparison keeps the first of several equally distant points.
    for (const auto& v : m.vertices)
      if (v.position.z > nose.z) nose = v.position;
    EXPECT_NEAR(nose.x, 0.0f, 0.2f);
    EXPECT_GT(nose.z, 0.0f);
  }
}

TEST(MeshLibrary, AsteroidVariantsAreDifferentIrregularRocks) {
  const MeshData* rocks[] = {find_mesh("asteroid"), find_mesh("asteroid2"), find_mesh("asteroid3")};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const glm::vec3 size = rocks[i]->bounds_max - rocks[i]->bounds_min;
    EXPECT_GT(size.x, 0.6f);
    EXPECT_LT(size.x, 1.5f);
    // Irregular: the radius varies well beyond a sphere's faceting.
    float lo = 1e9f, hi = 0;
    for (const auto& v : rocks[i]->vertices) {
      lo = std::min(lo, glm::length(v.position));
      hi = std::max(hi, glm::length(v.position));
    }
    // On a sphere centred at the origin this ratio would be close to 1; here the farthest vertex
    // must be at least 30 percent farther out than the nearest.
    EXPECT_GT(hi / lo, 1.3f);
    // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, 1 with 2.
    for (int j = i + 1; j < 3; ++j) EXPECT_NE(rocks[i]->bounds_max, rocks[j]->bounds_max);
  }
}

TEST(MeshLibrary, GlowingMeshesAreEmissive) {
  for (const char* name : kGameMeshes) {
    const std::string n = name;
    const bool glows = n == "bullet" || n == "enemy_bullet" || n == "explosion";
    // Checked in both directions, so a mesh outside the three named above must not be emissive.
    EXPECT_EQ(find_mesh(name)->emissive, glows) << name;
  }
}

TEST(MeshLibrary, EnemyJetIsDarkerThanThePlayersCraft) {
  // The margin of 0.2 demands a difference the eye can see, not a mere rounding gap.
  EXPECT_LT(mean_luminance(*find_mesh("jet")), mean_luminance(*find_mesh("craft")) - 0.2f);
}

TEST(MeshLibrary, TerrainIsAValleyBetweenRidgesAndFacesUp) {
  const MeshData& t = *find_mesh("terrain");
  EXPECT_NEAR(t.bounds_min.x, -0.5f, 1e-4f);
  EXPECT_NEAR(t.bounds_max.z, 0.5f, 1e-4f);
  EXPECT_GE(t.bounds_min.y, 0.0f);
  EXPECT_LE(t.bounds_max.y, 0.06f);
  double valley = 0, ridge = 0;
  int valley_n = 0, ridge_n = 0;
  bool snow = false;
  for (const auto& v : t.vertices) {
    ASSERT_GT(v.normal.y, 0.0f);
    // Samples the middle fifth of the width as valley and the outer strips beyond 0.42 as ridge.
    // The comma keeps the sum and its count under the same condition.
    if (std::abs(v.position.x) < 0.1f) valley += v.position.y, ++valley_n;
    if (std::abs(v.position.x) > 0.42f) ridge += v.position.y, ++ridge_n;
    snow |= v.color.x > 0.9f && v.color.z > 0.9f;
  }
  // Compares mean heights. If either band held no vertices its mean would be 0/0, a NaN, and the
  // comparison would fail rather than pass unnoticed.
  EXPECT_GT(ridge / ridge_n, 4 * valley / valley_n);
  EXPECT_TRUE(snow) << "the ridges carry snow caps";
}

}  // namespace
}  // namespace sf::art
