#pragma once
// The world's conventions: left-handed, y up, the levels run along +z. Angles are in
// degrees. Euler angles (x, y, z) turn first about z, then about x, then about y, all
// about the fixed world axes.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sf {

using vec3 = glm::vec3;
using quat = glm::quat;

inline constexpr quat kIdentity{1, 0, 0, 0};
inline constexpr vec3 kWorldUp{0, 1, 0};
inline constexpr vec3 kWorldForward{0, 0, 1};
inline constexpr vec3 kWorldRight{1, 0, 0};

quat euler(vec3 degrees);
inline quat euler(float x, float y, float z) { return euler(vec3{x, y, z}); }
// Euler angles of a rotation in the same order, each in [0, 360).
vec3 euler_angles(quat q);

// Turns +z to `forward` with the up axis as close to `up` as possible; identity for the
// zero vector.
quat look_rotation(vec3 forward, vec3 up = kWorldUp);

// Spherical interpolation with the factor clamped to [0, 1] and a normalised result.
quat slerp_clamped(quat from, quat to, float t);
quat angle_axis(float degrees, vec3 axis);

vec3 move_towards(vec3 current, vec3 target, float max_step);

// Lower bound tested first, as a clamp of a position to a rectangle expects.
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

inline vec3 forward_of(quat q) { return q * kWorldForward; }
inline vec3 right_of(quat q) { return q * kWorldRight; }
inline vec3 up_of(quat q) { return q * kWorldUp; }
inline vec3 transform_direction(quat q, vec3 local) { return q * local; }

// Vector normalised, or zero when it is (nearly) zero.
vec3 normalized_or_zero(vec3 v, float epsilon = 1e-5f);

}  // namespace sf
