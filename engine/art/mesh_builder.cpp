/*
 * Turns shapes into a flat list of triangles with a normal and colour per face. The shape methods
 * end in tri(), which appends three vertices using the current glow_ and the running
 * face_counter_, so a face's shade depends on how many were added before it. To move or mirror one
 * part, take mark() first, add the part, then pass the mark to transform() or mirror_x(). finish()
 * copies the result out with its bounds.
 */
#include "engine/art/mesh_builder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace sf::art {

// Keeps the low 24 bits because a float holds integers of that size exactly. The largest result is
// 16777215/16777216, so 1 is never reached.
float hash01(std::uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return static_cast<float>(n & 0xffffffU) / static_cast<float>(0x1000000);
}

// Hashes the four whole-number corners around the point and blends them. floor() rather than
// truncation keeps negative coordinates continuous: x = -0.25 lies in cell -1 at tx = 0.75.
float value_noise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  auto corner = [&](std::int32_t cx, std::int32_t cy) {
    // The casts to unsigned make negative cells wrap in a defined way, and the multiplications
    // wrap too.
    return hash01(static_cast<std::uint32_t>(cx) * 73856093U ^
                  static_cast<std::uint32_t>(cy) * 19349663U ^ seed * 83492791U);
  };
  const float tx = x - fx, ty = y - fy;
  // Smoothstep is flat at 0 and 1, so no crease shows at cell borders; tx = 0.75 gives sx =
  // 0.84375.
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
  const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

void Builder::tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 color) {
  const glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // The length is twice the triangle's area. Leaving here avoids dividing by nearly zero, and as
  // face_counter_ has not moved yet, a dropped face does not change the shades of later ones.
  if (len < 1e-9f) return;
  // A slight per-face shade wobble is what makes flat shading read as "low poly"
  // rather than as untextured placeholder geometry.
  const float wobble = 1.0f + jitter_ * (hash01(++face_counter_) * 2.0f - 1.0f);
  // A jitter of 0.05 scales the colour by 0.95 to 1.05, so bright colours need the clamp.
  const glm::vec3 shaded = glm::clamp(color * wobble, glm::vec3(0), glm::vec3(1));
  const glm::vec3 normal = n / len;
  for (const glm::vec3& p : {a, b, c}) vertices_.push_back({p, normal, shaded, glow_});
}

// Splits along the a-c diagonal. The halves get their own normal and shade, so a bent quad shows a
// fold there.
void Builder::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 color) {
  tri(a, b, c, color);
  tri(a, c, d, color);
}

// Needs at least one ring, since both caps read the ends of the list. Rings must run from low z to
// high, or the side faces turn inward. A ring of zero radius makes a point: its collapsed
// triangles are dropped by tri().
void Builder::loft(const std::vector<Ring>& rings, int sides, float twist_rad,
                   const std::function<glm::vec3(int)>& segment_color, glm::vec3 tail_color,
                   glm::vec3 nose_color, float tail_glow) {
  auto corner = [&](const Ring& r, int k) {
    // With four sides and no twist the corners sit at 0, 90, 180 and 270 degrees, a diamond; a
    // twist of pi/4 stands it on a flat side.
    const float a = twist_rad + glm::two_pi<float>() * static_cast<float>(k) / sides;
    return glm::vec3(r.rx * std::cos(a), r.cy + r.ry * std::sin(a), r.z);
  };
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    const glm::vec3 color = segment_color(static_cast<int>(i));
    for (int k = 0; k < sides; ++k) {
      quad(corner(rings[i], k), corner(rings[i], k + 1), corner(rings[i + 1], k + 1),
           corner(rings[i + 1], k), color);
    }
  }
  const Ring& tail = rings.front();
  const Ring& nose = rings.back();
  const glm::vec3 tail_c(0, tail.cy, tail.z), nose_c(0, nose.cy, nose.z);
  for (int k = 0; k < sides; ++k) tri(nose_c, corner(nose, k), corner(nose, k + 1), nose_color);
  // tri() reads glow_, so it is set for the tail cap alone and cleared again for whatever is built
  // next. The cap's corners run the other way round to face -Z.
  glow_ = tail_glow;
  for (int k = 0; k < sides; ++k) tri(tail_c, corner(tail, k + 1), corner(tail, k), tail_color);
  glow_ = 0;
}

void Builder::plate(const std::vector<glm::vec2>& outline_xz, float y0, float y1,
                    glm::vec3 top_color, glm::vec3 edge_color) {
  std::vector<glm::vec2> pts = outline_xz;
  // Orient the outline so that a fan over it faces +Y.
  float turn = 0;
  // Sums twice the signed area. The square (-1,-1), (1,-1), (1,1), (-1,1) gives -8 and is
  // reversed, so callers may list points in either direction.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const glm::vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
    turn += p.y * q.x - p.x * q.y;
  }
  if (turn < 0) std::reverse(pts.begin(), pts.end());
  auto top = [&](std::size_t i) { return glm::vec3(pts[i % pts.size()].x, y1, pts[i % pts.size()].y); };
  auto bottom = [&](std::size_t i) { return glm::vec3(pts[i % pts.size()].x, y0, pts[i % pts.size()].y); };
  const glm::vec3 under = top_color * 0.8f;
  // A fan from corner 0 covers convex outlines only; n points give n - 2 triangles per side. The
  // underside swaps two corners to face down, which relies on y0 being below y1.
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    tri(top(0), top(i), top(i + 1), top_color);
    tri(bottom(0), bottom(i + 1), bottom(i), under);
  }
  for (std::size_t i = 0; i < pts.size(); ++i) quad(bottom(i), bottom(i + 1), top(i + 1), top(i), edge_color);
}

void Builder::box(glm::vec3 c, glm::vec3 h, glm::vec3 color) {
  const std::size_t from = mark();
  plate({{-h.x, -h.z}, {h.x, -h.z}, {h.x, h.z}, {-h.x, h.z}}, -h.y, h.y, color, color);
  // glm matrices are filled column by column, so the centre belongs in the last four numbers.
  transform(from, glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1));
}

// Each subdivision splits a face into four, so the 20 starting faces become 320 after two rounds.
void Builder::icosphere(int subdivisions, const std::function<float(glm::vec3)>& displace,
                        const std::function<glm::vec3(glm::vec3, float)>& color) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> verts = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                  {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                  {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (auto& v : verts) v = glm::normalize(v);
  std::vector<std::array<int, 3>> faces = {
      {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
    std::map<std::pair<int, int>, int> midpoints;
    auto mid = [&](int a, int b) {
      // The ordered pair gives an edge the same key from both of its faces, so they share one
      // midpoint vertex.
      const auto key = std::minmax(a, b);
      if (auto it = midpoints.find(key); it != midpoints.end()) return it->second;
      verts.push_back(glm::normalize(verts[a] + verts[b]));
      return midpoints[key] = static_cast<int>(verts.size() - 1);
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& f : faces) {
      const int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  // The radius is taken once per vertex, so neighbouring faces meet without gaps after
  // displacement.
  std::vector<float> radius(verts.size());
  for (std::size_t i = 0; i < verts.size(); ++i) radius[i] = displace(verts[i]);
  for (const auto& f : faces) {
    glm::vec3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = verts[f[k]] * radius[f[k]];
    const glm::vec3 centre_dir = glm::normalize(verts[f[0]] + verts[f[1]] + verts[f[2]]);
    const float r = (radius[f[0]] + radius[f[1]] + radius[f[2]]) / 3.0f;
    // Winding is judged on the unit sphere, before displacement, and the swap is applied to the
    // displaced corners.
    if (glm::dot(glm::cross(verts[f[1]] - verts[f[0]], verts[f[2]] - verts[f[0]]), centre_dir) < 0)
      std::swap(p[1], p[2]);
    tri(p[0], p[1], p[2], color(centre_dir, r));
  }
}

void Builder::transform(std::size_t from, const glm::mat4& m) {
  // The inverse transpose keeps normals perpendicular to their faces under uneven scaling, so m
  // must be invertible.
  const glm::mat3 normal_m = glm::transpose(glm::inverse(glm::mat3(m)));
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
  for (std::size_t i = from; i < vertices_.size(); ++i) {
    vertices_[i].position = glm::vec3(m * glm::vec4(vertices_[i].position, 1));
    vertices_[i].normal = glm::normalize(normal_m * vertices_[i].normal);
  }
  // Mirroring reverses the winding, and swapping two corners of each triple restores it. This
  // needs `from` to fall on a triangle boundary, as mark() does between shapes.
  if (mirrored)
    for (std::size_t i = from; i + 2 < vertices_.size(); i += 3) std::swap(vertices_[i + 1], vertices_[i + 2]);
}

void Builder::mirror_x(std::size_t from) {
  // The end is fixed before copying because the loop itself grows the list; transform() then
  // touches just the copies.
  const std::size_t end = vertices_.size();
  for (std::size_t i = from; i < end; ++i) vertices_.push_back(vertices_[i]);
  glm::mat4 flip(1);
  flip[0][0] = -1;
  transform(end, flip);
}

MeshData Builder::finish(bool emissive, bool closed) const {
  MeshData out;
  out.vertices = vertices_;
  out.emissive = emissive;
  out.closed = closed;
  // Starting from the first vertex keeps the origin out of the bounds when the model lies away
  // from it. An empty builder leaves them at zero.
  if (!vertices_.empty()) {
    out.bounds_min = out.bounds_max = vertices_.front().position;
    for (const auto& v : vertices_) {
      out.bounds_min = glm::min(out.bounds_min, v.position);
      out.bounds_max = glm::max(out.bounds_max, v.position);
    }
  }
  return out;
}

}  // namespace sf::art
