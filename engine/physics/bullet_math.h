#pragma once
// Conversions between the game's glm maths and Bullet's. glm quaternions are built
// (w, x, y, z) while Bullet's are (x, y, z, w).
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sf::physics::detail {

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat to_glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

inline btTransform make_transform(glm::vec3 position, glm::quat rotation) {
  return btTransform(to_bt(glm::normalize(rotation)), to_bt(position));
}

}  // namespace sf::physics::detail
