#pragma once
// Builds the Bullet shape for one collider from its description and the object's world
// scale. Every collider owns its shapes, so rescaling one never disturbs another.
#include <btBulletCollisionCommon.h>
#include <memory>

#include "engine/physics/overlap.h"
#include "engine/physics/physics_world.h"

namespace sf::physics::detail {

struct BuiltShape {
  std::unique_ptr<btConvexShape> core;      // the primitive, centred on its own origin
  std::unique_ptr<btCompoundShape> offset;  // wraps core when it sits off the object's origin
  btTransform core_local = btTransform::getIdentity();  // core's pose in the object's frame
  LocalPrimitive primitive;  // what core is, for the exact overlap test
  float smallest_half_size = 0;  // how far the body may move per step before it needs a sweep

  btCollisionShape* collision_shape() const {
    return offset ? static_cast<btCollisionShape*>(offset.get()) : core.get();
  }
};

BuiltShape build_shape(const ShapeDesc& shape, glm::vec3 scale);

}  // namespace sf::physics::detail
