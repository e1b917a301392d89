#pragma once
// Rigid bodies and colliders: the components behaviours see. They stand on the Bullet
// bridge (engine/physics); the transform is the truth for position and rotation, and the
// world syncs it into the simulation before each physics step and back after it.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/world_math.h"
#include "engine/physics/physics_world.h"

namespace sf {

class Collider;

class RigidBody : public Component {
 public:
  static constexpr std::string_view class_name = "rigid body";
  std::string_view kind() const override { return "rigidbody"; }
  void dump(nlohmann::json& out) const override;

  float mass = 1;
  bool use_gravity = true;
  float drag = 0;
  float angular_drag = 0.05f;
  bool kinematic = false;

  vec3 position() const;
  void set_position(vec3 p);
  quat rotation() const;
  void set_rotation(quat q);
  vec3 velocity() const;
  void set_velocity(vec3 v);
  vec3 angular_velocity() const;          // radians per second
  void set_angular_velocity(vec3 w);
  // Ordinary force mode: acts for the next physics step only.
  void add_force(vec3 f);

  Collider* collider() const;
  void on_detach() override;

 private:
  friend class Collider;
  friend class PhysicsSync;
  // Held here until the collider's body exists, then mirrored from it.
  vec3 velocity_{0}, angular_velocity_{0};
  vec3 pending_force_{0};
};

enum class ColliderShape { Sphere, Box, Capsule };

class Collider : public Component {
 public:
  static constexpr std::string_view class_name = "collider";
  std::string_view kind() const override { return "collider"; }
  void dump(nlohmann::json& out) const override;
  void on_attach() override;
  void on_detach() override;

  ColliderShape shape = ColliderShape::Box;
  vec3 size{1, 1, 1};  // box: full size; sphere: x is the radius; capsule: x radius, y height
  vec3 center{0, 0, 0};
  bool trigger = false;
  int layer = 0;

  physics::BodyId body() const { return body_; }
  RigidBody* rigidbody() const;

 private:
  friend class PhysicsSync;
  friend class RigidBody;
  physics::BodyId body_ = 0;
  unsigned synced_version_ = ~0u;
  RigidBody* body_owner_ = nullptr;  // the object's rigid body while the body exists
};

// Result of a ray cast. A miss leaves it cleared: the point is the origin of coordinates.
struct RayHit {
  bool hit = false;
  vec3 point{0};
  vec3 normal{0};
  float distance = 0;
  Ref<Collider> collider;
};

struct LayerMask {
  std::uint32_t bits = physics::kDefaultRaycastMask;
};

}  // namespace sf
