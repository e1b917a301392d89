#include "engine/physics/overlap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sf::physics::detail {
namespace {

btScalar square(btScalar v) { return v * v; }

struct Segment {
  btVector3 from, to;
};

Segment axis_of(const PlacedPrimitive& capsule) {
  const btVector3 along = capsule.pose.getBasis().getColumn(1) * capsule.shape.half.y();
  return {capsule.pose.getOrigin() - along, capsule.pose.getOrigin() + along};
}

btScalar point_segment_distance2(const btVector3& p, const Segment& s) {
  const btVector3 d = s.to - s.from;
  const btScalar length2 = d.length2();
  const btScalar t = length2 > 0 ? std::clamp((p - s.from).dot(d) / length2, btScalar(0), btScalar(1)) : 0;
  return (s.from + d * t - p).length2();
}

// The closest points of two segments, clamped to both.
btScalar segment_segment_distance2(const Segment& s1, const Segment& s2) {
  const btVector3 d1 = s1.to - s1.from, d2 = s2.to - s2.from, r = s1.from - s2.from;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  const btScalar c = d1.dot(r), b = d1.dot(d2);
  const btScalar denom = a * e - b * b;  // >= 0; 0 when parallel
  btScalar s = denom > a * e * btScalar(1e-6) ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
  btScalar t = (b * s + f) / e;
  if (t < 0) {
    t = 0;
    s = std::clamp(-c / a, btScalar(0), btScalar(1));
  } else if (t > 1) {
    t = 1;
    s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
  }
  return (s1.from + d1 * s - (s2.from + d2 * t)).length2();
}

// Squared distance from a point in the box's frame to the box.
btScalar point_box_distance2(const btVector3& p, const btVector3& half) {
  btScalar d2 = 0;
  for (int k = 0; k < 3; ++k) {
    const btScalar outside = std::abs(p[k]) - half[k];
    if (outside > 0) d2 += outside * outside;
  }
  return d2;
}

// Squared distance from the segment p + t d (t in 0..1, in the box's frame) to the box.
// Along the segment it is a sum of per-axis terms, each quadratic between the points
// where the segment crosses a face plane, so it is minimised exactly piece by piece.
btScalar segment_box_distance2(const btVector3& p, const btVector3& d, const btVector3& half) {
  // 0, the crossings inside the segment, then 1 for every slot left.
  std::array<btScalar, 8> cuts;
  cuts.fill(1);
  cuts[0] = 0;
  int count = 1;
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0) continue;
    for (btScalar plane : {-half[k], half[k]}) {
      const btScalar t = (plane - p[k]) / d[k];
      if (t > 0 && t < 1) cuts[count++] = t;
    }
  }
  std::sort(cuts.begin(), cuts.end());
  btScalar best = BT_LARGE_FLOAT;
  for (int i = 0; i < count; ++i) {  // count pieces: cuts[0..count]
    const btScalar t0 = cuts[i], t1 = cuts[i + 1];
    const btScalar mid = (t0 + t1) / 2;
    // On this piece each axis is below, inside or above the box: quadratic a t² + b t + c.
    btScalar a = 0, b = 0, c = 0;
    for (int k = 0; k < 3; ++k) {
      const btScalar x = p[k] + mid * d[k];
      if (std::abs(x) <= half[k]) continue;
      const btScalar e = p[k] - (x > 0 ? half[k] : -half[k]);
      a += d[k] * d[k];
      b += 2 * d[k] * e;
      c += e * e;
    }
    const btScalar t = a > 0 ? std::clamp(-b / (2 * a), t0, t1) : t0;
    best = std::min(best, std::max(btScalar(0), (a * t + b) * t + c));
  }
  return best;
}

// Separating axes of two boxes: three face normals of each and their nine cross products.
bool boxes_overlap(const PlacedPrimitive& a, const PlacedPrimitive& b, btScalar slop) {
  const btMatrix3x3& A = a.pose.getBasis();
  const btMatrix3x3& B = b.pose.getBasis();
  const btVector3& ha = a.shape.half;
  const btVector3& hb = b.shape.half;
  btScalar R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A.getColumn(i).dot(B.getColumn(j));
      absR[i][j] = std::abs(R[i][j]);
    }
  }
  const btVector3 offset = b.pose.getOrigin() - a.pose.getOrigin();
  const btVector3 t(offset.dot(A.getColumn(0)), offset.dot(A.getColumn(1)), offset.dot(A.getColumn(2)));
  for (int i = 0; i < 3; ++i) {
    const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (std::abs(t[i]) > ha[i] + rb + slop) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    const btScalar along = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::abs(along) > ra + hb[j] + slop) return false;
  }
  // A_i × B_j; an axis from two parallel edges has no length and separates nothing that
  // the face axes above did not.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar length = std::sqrt(std::max(btScalar(0), 1 - R[i][j] * R[i][j]));
      if (length < btScalar(1e-5)) continue;
      const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const btScalar along = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (std::abs(along) > ra + rb + slop * length) return false;
    }
  }
  return true;
}

// `where` in the box's own frame.
btVector3 into_frame(const PlacedPrimitive& box, const btVector3& where) {
  return (where - box.pose.getOrigin()) * box.pose.getBasis();  // the basis transposed
}

bool sphere_sphere(const PlacedPrimitive& a, const PlacedPrimitive& b, btScalar slop) {
  return (a.pose.getOrigin() - b.pose.getOrigin()).length2() <= square(a.shape.half.x() + b.shape.half.x() + slop);
}

bool sphere_box(const PlacedPrimitive& sphere, const PlacedPrimitive& box, btScalar slop) {
  return point_box_distance2(into_frame(box, sphere.pose.getOrigin()), box.shape.half) <=
         square(sphere.shape.half.x() + slop);
}

bool sphere_capsule(const PlacedPrimitive& sphere, const PlacedPrimitive& capsule, btScalar slop) {
  return point_segment_distance2(sphere.pose.getOrigin(), axis_of(capsule)) <=
         square(sphere.shape.half.x() + capsule.shape.half.x() + slop);
}

bool box_capsule(const PlacedPrimitive& box, const PlacedPrimitive& capsule, btScalar slop) {
  const Segment s = axis_of(capsule);
  const btVector3 from = into_frame(box, s.from);
  const btVector3 to = into_frame(box, s.to);
  return segment_box_distance2(from, to - from, box.shape.half) <= square(capsule.shape.half.x() + slop);
}

bool capsule_capsule(const PlacedPrimitive& a, const PlacedPrimitive& b, btScalar slop) {
  return segment_segment_distance2(axis_of(a), axis_of(b)) <= square(a.shape.half.x() + b.shape.half.x() + slop);
}

}  // namespace

bool overlaps(const PlacedPrimitive& first, const PlacedPrimitive& second, btScalar slop) {
  // Ordered sphere, box, capsule, so each pair of kinds has one test.
  const bool swap = first.shape.kind > second.shape.kind;
  const PlacedPrimitive& a = swap ? second : first;
  const PlacedPrimitive& b = swap ? first : second;
  switch (a.shape.kind) {
    case Primitive::Sphere:
      return b.shape.kind == Primitive::Sphere ? sphere_sphere(a, b, slop)
             : b.shape.kind == Primitive::Box  ? sphere_box(a, b, slop)
                                               : sphere_capsule(a, b, slop);
    case Primitive::Box:
      return b.shape.kind == Primitive::Box ? boxes_overlap(a, b, slop) : box_capsule(a, b, slop);
    case Primitive::Capsule:
      break;
  }
  return capsule_capsule(a, b, slop);
}

}  // namespace sf::physics::detail
