#pragma once
// Small kit for building the flat-shaded models: triangles, lofted hulls, extruded
// plates and icospheres. The game builds its models with it.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/art/mesh_library.h"

namespace sf::art {

// Deterministic hashing, so every run builds the very same rocks and hills.
float hash01(std::uint32_t n);
float value_noise(float x, float y, std::uint32_t seed);

// One cross-section of a lofted hull: an ellipse of `sides` corners at depth z.
struct Ring {
  float z, rx, ry;
  float cy = 0;  // centre height
};

class Builder {
 public:
  explicit Builder(float shade_jitter = 0.05f) : jitter_(shade_jitter) {}

  std::size_t mark() const { return vertices_.size(); }
  // a, b, c counter-clockwise seen from outside. Degenerate triangles are dropped.
  void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 color);
  void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 color);

  // A hull along +Z through the rings (sorted by z); segment i is coloured by
  // segment_color(i), the caps by tail_color / nose_color.
  void loft(const std::vector<Ring>& rings, int sides, float twist_rad,
            const std::function<glm::vec3(int)>& segment_color, glm::vec3 tail_color,
            glm::vec3 nose_color, float tail_glow = 0);
  // A convex outline given as (x, z) points, extruded between y0 and y1.
  void plate(const std::vector<glm::vec2>& outline_xz, float y0, float y1, glm::vec3 top_color,
             glm::vec3 edge_color);
  void box(glm::vec3 center, glm::vec3 half, glm::vec3 color);
  // Subdivided icosahedron of unit radius; displace(v) returns the radius at unit
  // direction v, colour(v, radius) the face colour at its centre.
  void icosphere(int subdivisions, const std::function<float(glm::vec3)>& displace,
                 const std::function<glm::vec3(glm::vec3, float)>& color);

  // Applies m to everything added since `from` (winding kept outward even for mirrors).
  void transform(std::size_t from, const glm::mat4& m);
  // Appends a mirror image (x -> -x) of everything added since `from`.
  void mirror_x(std::size_t from);

  MeshData finish(bool emissive, bool closed) const;

 private:
  std::vector<MeshVertex> vertices_;
  float jitter_;
  std::uint32_t face_counter_ = 0;
  float glow_ = 0;
};

}  // namespace sf::art
