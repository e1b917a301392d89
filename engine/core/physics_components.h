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

// How a component's body stands in the physics world; PhysicsSync keeps it.
struct BodyLink {
  physics::BodyId body = 0;
  std::size_t slot = 0;          // place in PhysicsSync's list of live or of parked owners
  bool listed = false;           // in one of those lists
  bool parked = false;           // waiting, without a body, for its object to become active
  std::uint64_t park_order = 0;  // parked ones come back in the order they left
  physics::BodyDesc described;   // the fields the body was last built from
};

// Its fields are read when the body is built and again before every physics step: a
// change made later is applied to the body then (a new shape, trigger or kind rebuilds it
// in place, keeping its velocity and its trigger pairs). Without a collider the object
// still moves by its velocity, gravity and forces, meeting nothing.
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
  void on_attach() override;
  void on_detach() override;

 private:
  friend class Collider;
  friend class PhysicsSync;
  physics::BodyId live_body() const;  // the body that moves this object, if any
  // Held here while no body exists, then mirrored from it.
  vec3 velocity_{0}, angular_velocity_{0};
  vec3 pending_force_{0};
  BodyLink link_;  // its own body while the object has no collider
};

enum class ColliderShape { Sphere, Box, Capsule };

// Fields are applied to the body before every physics step, like the rigid body's.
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

  physics::BodyId body() const { return link_.body; }
  RigidBody* rigidbody() const;

 private:
  friend class PhysicsSync;
  friend class RigidBody;
  BodyLink link_;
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
