#include "engine/core/transform.h"

#include <algorithm>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace sf {

void Transform::changed() {
  ++version_;
  for (Transform* c : children_) c->changed();
}

vec3 Transform::lossy_scale() const {
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

vec3 Transform::transform_point(vec3 local) const { return position() + rotation() * (lossy_scale() * local); }

vec3 Transform::position() const {
  return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

quat Transform::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

void Transform::set_position(vec3 world) {
  if (parent_) {
    const vec3 s = parent_->lossy_scale();
    const vec3 local = glm::inverse(parent_->rotation()) * (world - parent_->position());
    local_position_ = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
  } else {
    local_position_ = world;
  }
  changed();
}

void Transform::set_rotation(quat world) {
  local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  changed();
}

void Transform::set_local_position(vec3 p) {
  local_position_ = p;
  changed();
}

void Transform::set_local_rotation(quat q) {
  local_rotation_ = glm::normalize(q);
  changed();
}

void Transform::set_local_scale(vec3 s) {
  local_scale_ = s;
  changed();
}

void Transform::rotate_local(vec3 axis, float degrees) {
  set_local_rotation(local_rotation_ * angle_axis(degrees, axis));
}

void Transform::rotate_world(vec3 axis, float degrees) { set_rotation(angle_axis(degrees, axis) * rotation()); }

void Transform::look_at(vec3 point, vec3 up) { set_rotation(look_rotation(point - position(), up)); }

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_) return;
  const vec3 world_pos = position();
  const quat world_rot = rotation();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
  }
  changed();
}

Transform& Transform::child(int index) const {
  if (index < 0 || index >= child_count())
    throw NullReference("child " + std::to_string(index) + " of '" + owner_.name() + "' (it has " +
                        std::to_string(child_count()) + ")");
  return *children_[static_cast<std::size_t>(index)];
}

void Transform::set_world_from_physics(vec3 position, quat rotation) {
  if (parent_) {
    set_position(position);
    set_rotation(rotation);
  } else {
    local_position_ = position;
    local_rotation_ = rotation;
    for (Transform* c : children_) c->changed();
  }
}

}  // namespace sf
