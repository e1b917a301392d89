#include "engine/physics/physics_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"

namespace sf::physics::detail {
namespace {

// Degenerate sizes would give Bullet zero or negative extents; the game never means
// a collider thinner than this.
constexpr float kMinExtent = 1e-4f;
// Bullet's default box margin, kept for boxes large enough to hold it.
constexpr float kBoxMargin = 0.04f;

float positive(float v) { return std::max(std::abs(v), kMinExtent); }

std::unique_ptr<btConvexShape> make_box(glm::vec3 full_extents, BuiltShape& built) {
  glm::vec3 half{positive(full_extents.x) * 0.5f, positive(full_extents.y) * 0.5f,
                 positive(full_extents.z) * 0.5f};
  auto box = std::make_unique<btBoxShape>(to_bt(half));
  built.smallest_half_size = std::min({half.x, half.y, half.z});
  built.primitive = {Primitive::Box, to_bt(half)};
  // The margin lies inside the box's outer faces; a thin box must not be thinner than it.
  box->setMargin(std::min(kBoxMargin, built.smallest_half_size * 0.5f));
  return box;
}

std::unique_ptr<btConvexShape> make_sphere(float radius, BuiltShape& built) {
  built.smallest_half_size = positive(radius);
  built.primitive = {Primitive::Sphere, btVector3(built.smallest_half_size, 0, 0)};
  return std::make_unique<btSphereShape>(built.smallest_half_size);
}

// A capsule too short to have a straight part is simply a sphere.
std::unique_ptr<btConvexShape> make_capsule(float radius, float total_height, BuiltShape& built) {
  const float r = positive(radius);
  const float straight = std::abs(total_height) - 2 * r;
  if (straight <= kMinExtent) return make_sphere(r, built);
  built.smallest_half_size = r;
  built.primitive = {Primitive::Capsule, btVector3(r, straight / 2, 0)};
  return std::make_unique<btCapsuleShape>(r, straight);
}

std::unique_ptr<btConvexShape> make_core(const ShapeDesc& shape, glm::vec3 scale, BuiltShape& built) {
  const glm::vec3 s = glm::abs(scale);
  switch (shape.kind) {
    case ShapeKind::Sphere:
      return make_sphere(shape.size.x * std::max({s.x, s.y, s.z}), built);
    case ShapeKind::Capsule:
      return make_capsule(shape.size.x * std::max(s.x, s.z), shape.size.y * s.y, built);
    case ShapeKind::Box:
      break;
  }
  return make_box(shape.size * s, built);
}

}  // namespace

BuiltShape build_shape(const ShapeDesc& shape, glm::vec3 scale) {
  BuiltShape built;
  built.core = make_core(shape, scale, built);
  const glm::vec3 center = shape.center * scale;
  if (center != glm::vec3(0)) {
    built.core_local.setOrigin(to_bt(center));
    built.offset = std::make_unique<btCompoundShape>(false, 1);
    built.offset->addChildShape(built.core_local, built.core.get());
  }
  return built;
}

}  // namespace sf::physics::detail
