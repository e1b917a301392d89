#pragma once
// Position, rotation and scale of a scene object, local to its parent, with the world
// values derived through the parent chain. Every change bumps a version so the physics
// bridge can tell which bodies a behaviour has moved.
//
// The world values are cached: a change marks the transform and everything under it
// stale, and the next read recomputes only the stale part of the chain above it, so a
// frame that reads every object of a deep tree costs linear time, not depth squared.
// Nothing here recurses: a tree as deep as the limit is walked with explicit stacks.
#include <vector>

#include "engine/math/world_math.h"

namespace sf {

class SceneObject;

class alignas(64) Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  SceneObject& object() const { return owner_; }

  vec3 position() const;
  void set_position(vec3 world);
  quat rotation() const;
  void set_rotation(quat world);
  vec3 local_position() const { return local_position_; }
  void set_local_position(vec3 p);
  quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(quat q);
  vec3 local_scale() const { return local_scale_; }
  void set_local_scale(vec3 s);
  vec3 lossy_scale() const;
  vec3 euler_angles() const { return sf::euler_angles(rotation()); }
  void set_euler_angles(vec3 degrees) { set_rotation(euler(degrees)); }

  vec3 forward() const { return forward_of(rotation()); }
  vec3 right() const { return right_of(rotation()); }
  vec3 up() const { return up_of(rotation()); }
  vec3 transform_direction(vec3 local) const { return rotation() * local; }
  vec3 transform_point(vec3 local) const;

  // Turns about an axis given in local space (self) or world space.
  void rotate_local(vec3 axis, float degrees);
  void rotate_world(vec3 axis, float degrees);
  void look_at(vec3 point, vec3 up = kWorldUp);

  Transform* parent() const { return parent_; }
  // Re-parents, keeping the world position and rotation when asked to. Throws
  // std::invalid_argument when the result would be deeper than kMaxDepth levels or would
  // put the transform under itself.
  void set_parent(Transform* parent, bool keep_world = true);
  static constexpr int kMaxDepth = 4096;
  // Levels above this transform (0 for a root).
  int depth() const;
  int child_count() const { return static_cast<int>(children_.size()); }
  Transform& child(int index) const;  // throws NullReference when out of range
  const std::vector<Transform*>& children() const { return children_; }
  // Lets go of the children for which `leaving` holds, each as set_parent(nullptr, false)
  // would, in one pass over the list: a parent losing many children at once costs their
  // number, not its square.
  void release_children(bool (*leaving)(const Transform& child));

  unsigned version() const { return version_; }
  // Written by the physics bridge when it reads a body back: not a behaviour's move.
  // A root without children, the usual moving body, only takes the pose.
  void set_world_from_physics(vec3 position, quat rotation) {
    if (parent_ || !children_.empty()) return set_world_from_physics_deep(position, rotation);
    local_position_ = position;
    local_rotation_ = rotation;
    stale_ = true;
  }

 private:
  void set_world_from_physics_deep(vec3 position, quat rotation);
  void changed();
  static void tell_bridge(SceneObject& o);
  void refresh() const;  // brings the cached world values up to date
  // What the physics bridge reads and writes of every moving body after each step comes
  // first, on one cache line (the class is aligned to one).
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  vec3 local_position_{0};
  quat local_rotation_{1, 0, 0, 0};
  mutable bool stale_ = true;
  SceneObject& owner_;
  vec3 local_scale_{1};
  unsigned version_ = 0;
  mutable vec3 world_position_{0};
  mutable quat world_rotation_{1, 0, 0, 0};
  mutable vec3 world_scale_{1};
};

}  // namespace sf
