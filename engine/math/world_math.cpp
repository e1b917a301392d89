#include "engine/math/world_math.h"

#include <glm/gtx/quaternion.hpp>

#include <cmath>

namespace sf {

namespace {
float radians(float degrees) { return degrees * 0.01745329251994329577f; }
float degrees(float radians) { return radians * 57.295779513082320876f; }
float wrap360(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

quat angle_axis(float deg, vec3 axis) { return glm::angleAxis(radians(deg), glm::normalize(axis)); }

quat euler(vec3 d) {
  // z first, then x, then y about the fixed axes: q = qy * qx * qz.
  return angle_axis(d.y, kWorldUp) * angle_axis(d.x, kWorldRight) * angle_axis(d.z, kWorldForward);
}

vec3 euler_angles(quat q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; for R = Ry Rx Rz: R(1,2) = -sin x, R(0,2) = sin y cos x, R(2,2) = cos y cos x,
  // R(1,0) = cos x sin z, R(1,1) = cos x cos z.
  const float r12 = m[2][1];
  float x, y, z;
  if (std::fabs(r12) < 0.99999f) {
    x = std::asin(-r12);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: heading and roll share an axis; put it all in y.
    x = r12 < 0 ? 1.5707963f : -1.5707963f;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrap360(degrees(x)), wrap360(degrees(y)), wrap360(degrees(z))};
}

quat look_rotation(vec3 forward, vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return kIdentity;
  const vec3 f = forward / len;
  vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward runs along up: keep the turn that takes +z there most directly.
    return glm::rotation(kWorldForward, f);
  }
  r = glm::normalize(r);
  const vec3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(basis));
}

quat slerp_clamped(quat from, quat to, float t) {
  return glm::normalize(glm::slerp(from, to, clamp01(t)));
}

vec3 move_towards(vec3 current, vec3 target, float max_step) {
  const vec3 d = target - current;
  const float dist = glm::length(d);
  if (dist == 0.0f || (max_step >= 0 && dist <= max_step)) return target;
  return current + d / dist * max_step;
}

vec3 normalized_or_zero(vec3 v, float epsilon) {
  const float len = glm::length(v);
  return len < epsilon ? vec3{0} : v / len;
}

}  // namespace sf
