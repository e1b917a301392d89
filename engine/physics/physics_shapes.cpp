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

std::unique_ptr<btConvexShape> make_box(glm::vec3 full_extents, float& smallest_half) {
  glm::vec3 half{positive(full_extents.x) * 0.5f, positive(full_extents.y) * 0.5f,
                 positive(full_extents.z) * 0.5f};
  auto box = std::make_unique<btBoxShape>(to_bt(half));
  smallest_half = std::min({half.x, half.y, half.z});
  // The margin lies inside the box's outer faces; a thin box must not be thinner than it.
  box->setMargin(std::min(kBoxMargin, smallest_half * 0.5f));
  return box;
}

std::unique_ptr<btConvexShape> make_sphere(float radius, float& smallest_half) {
  smallest_half = positive(radius);
  return std::make_unique<btSphereShape>(smallest_half);
}

// A capsule too short to have a straight part is simply a sphere.
std::unique_ptr<btConvexShape> make_capsule(float radius, float total_height, float& smallest_half) {
  const float r = positive(radius);
  const float straight = std::abs(total_height) - 2 * r;
  if (straight <= kMinExtent) return make_sphere(r, smallest_half);
  smallest_half = r;
  return std::make_unique<btCapsuleShape>(r, straight);
}

std::unique_ptr<btConvexShape> make_core(const ShapeDesc& shape, glm::vec3 scale, float& smallest_half) {
  const glm::vec3 s = glm::abs(scale);
  switch (shape.kind) {
    case ShapeKind::Sphere:
      return make_sphere(shape.size.x * std::max({s.x, s.y, s.z}), smallest_half);
    case ShapeKind::Capsule:
      return make_capsule(shape.size.x * std::max(s.x, s.z), shape.size.y * s.y, smallest_half);
    case ShapeKind::Box:
      break;
  }
  return make_box(shape.size * s, smallest_half);
}

}  // namespace

BuiltShape build_shape(const ShapeDesc& shape, glm::vec3 scale) {
  BuiltShape built;
  built.core = make_core(shape, scale, built.smallest_half_size);
  const glm::vec3 center = shape.center * scale;
  if (center != glm::vec3(0)) {
    built.core_local.setOrigin(to_bt(center));
    built.offset = std::make_unique<btCompoundShape>(false, 1);
    built.offset->addChildShape(built.core_local, built.core.get());
  }
  return built;
}

}  // namespace sf::physics::detail
