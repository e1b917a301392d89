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
class RigidBody;
class PhysicsSync;

// How a component's body stands in the physics world; PhysicsSync keeps it.
struct BodyLink {
  explicit BodyLink(Collider* c) : collider(c) {}
  explicit BodyLink(RigidBody* rb) : rigidbody(rb) {}
  physics::BodyId body = 0;
  std::size_t slot = 0;          // place in PhysicsSync's list of live or of parked owners
  bool listed = false;           // in one of those lists
  bool parked = false;           // waiting, without a body, for its object to become active
  bool fields_told = false;      // a field changed since the last step, and the bridge knows
  std::uint64_t park_order = 0;  // parked ones come back in the order they left
  physics::BodyDesc described;   // the fields the body was last built from
  Collider* collider = nullptr;  // whose link this is: one of the two
  RigidBody* rigidbody = nullptr;
  PhysicsSync* bridge = nullptr;  // while the component is in a world: told of its field changes
};

// Tells the bridge of a change to one of the fields below.
void tell_body_field_changed(BodyLink& link);

// A field a body is built from: read as the value it holds, written whole (`c.size =
// {...}`, not `c.size.x = ...`); a write that changes it is told to the physics bridge,
// which applies it to that body before the next step, and looks at no body nothing changed.
template <class T>
class BodyField {
 public:
  BodyField(T v = T{}) : value_(v) {}
  BodyField(BodyLink* link, T v) : value_(v), link_(link) {}
  BodyField(const BodyField& o) : value_(o.value_) {}  // a loose copy tells nobody
  BodyField& operator=(const BodyField& o) { return *this = o.value_; }
  BodyField& operator=(const T& v) {
    if (!(value_ == v)) {
      value_ = v;
      if (link_ && link_->bridge) tell_body_field_changed(*link_);
    }
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  friend bool operator==(const BodyField& a, const T& b) { return a.value_ == b; }

 private:
  T value_;
  BodyLink* link_ = nullptr;  // of the component it belongs to
};

// Its fields are read when the body is built; a change made later is applied to the body
// before the next physics step (a new shape, trigger or kind rebuilds it
// in place, keeping its velocity and its trigger pairs). Without a collider the object
// still moves by its velocity, gravity and forces, meeting nothing.
class RigidBody : public Component {
 public:
  static constexpr std::string_view class_name = "rigid body";
  std::string_view kind() const override { return "rigidbody"; }
  void dump(nlohmann::json& out) const override;

  BodyField<float> mass{&link_, 1};
  BodyField<bool> use_gravity{&link_, true};
  BodyField<float> drag{&link_, 0};
  BodyField<float> angular_drag{&link_, 0.05f};
  BodyField<bool> kinematic{&link_, false};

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
  BodyLink link_{this};  // its own body while the object has no collider
};

enum class ColliderShape { Sphere, Box, Capsule };

// A change to its fields is applied to the body before the next physics step, as the
// rigid body's are.
class Collider : public Component {
 public:
  static constexpr std::string_view class_name = "collider";
  std::string_view kind() const override { return "collider"; }
  void dump(nlohmann::json& out) const override;
  void on_attach() override;
  void on_detach() override;

  BodyField<ColliderShape> shape{&link_, ColliderShape::Box};
  BodyField<vec3> size{&link_, vec3{1, 1, 1}};  // box: full size; sphere: x is the radius; capsule: x radius, y height
  BodyField<vec3> center{&link_, vec3{0, 0, 0}};
  BodyField<bool> trigger{&link_, false};
  BodyField<int> layer{&link_, 0};

  physics::BodyId body() const { return link_.body; }
  RigidBody* rigidbody() const;

 private:
  friend class PhysicsSync;
  friend class RigidBody;
  BodyLink link_{this};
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
