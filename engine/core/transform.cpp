#include "engine/core/transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/physics_sync.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace sf {

// An object with a body whose transform moved: the bridge looks at its body before the
// next step, and at no other body that nothing moved.
void Transform::tell_bridge(SceneObject& o) {
  if (o.body_links_ && !o.pose_told_) o.world().physics_sync().pose_changed(o);
}

void Transform::changed() {
  ++version_;
  stale_ = true;
  tell_bridge(owner_);
  if (children_.empty()) return;
  std::vector<Transform*> stack(children_.begin(), children_.end());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    ++t->version_;
    t->stale_ = true;
    tell_bridge(t->owner_);
    stack.insert(stack.end(), t->children_.begin(), t->children_.end());
  }
}

void Transform::refresh() const {
  // Relies on changed marking whole subtrees: a fresh transform has only fresh ancestors, so the
  // walk up can stop at the first one.
  if (!stale_) return;
  // The stale part of the chain, from this transform up to the first fresh ancestor.
  std::vector<const Transform*> chain;
  for (const Transform* t = this; t && t->stale_; t = t->parent_) chain.push_back(t);
  // Runs from the top down, as each step reads its parent's finished world values. With an
  // unrotated parent at x 10 with scale 2, a local x of 1 becomes 10 + 2 * 1 = 12.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& t = **it;
    if (const Transform* p = t.parent_) {
      t.world_scale_ = p->world_scale_ * t.local_scale_;
      t.world_rotation_ = p->world_rotation_ * t.local_rotation_;
      t.world_position_ = p->world_position_ + p->world_rotation_ * (p->world_scale_ * t.local_position_);
    } else {
      t.world_scale_ = t.local_scale_;
      t.world_rotation_ = t.local_rotation_;
      t.world_position_ = t.local_position_;
    }
    t.stale_ = false;
  }
}

vec3 Transform::lossy_scale() const {
  refresh();
  return world_scale_;
}

vec3 Transform::transform_point(vec3 local) const {
  refresh();
  return world_position_ + world_rotation_ * (world_scale_ * local);
}

vec3 Transform::position() const {
  refresh();
  return world_position_;
}

quat Transform::rotation() const {
  refresh();
  return world_rotation_;
}

int Transform::depth() const {
  int d = 0;
  for (const Transform* t = parent_; t; t = t->parent_) ++d;
  return d;
}

void Transform::set_position(vec3 world) {
  if (parent_) {
    const vec3 s = parent_->lossy_scale();
    const vec3 local = glm::inverse(parent_->rotation()) * (world - parent_->position());
    // Undoes the refresh formula: under that same parent, world x 12 gives (12 - 10) / 2 = 1. An
    // axis with zero scale gets 0 instead of a division by zero.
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
  // Multiplying on the right turns about the transform's own axes; rotate_world multiplies on the
  // left for world axes.
  set_local_rotation(local_rotation_ * angle_axis(degrees, axis));
}

void Transform::rotate_world(vec3 axis, float degrees) { set_rotation(angle_axis(degrees, axis) * rotation()); }

void Transform::look_at(vec3 point, vec3 up) { set_rotation(look_rotation(point - position(), up)); }

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_) return;
  if (parent) {
    for (const Transform* t = parent; t; t = t->parent_)
      if (t == this)
        throw std::invalid_argument("'" + owner_.name() + "' cannot be put under '" + parent->owner_.name() +
                                    "', which is already under it");
    // The deepest level under this transform, walked without recursion (none to walk for
    // an object being built, which has no children yet).
    int below = 0;
    if (!children_.empty()) {
      std::vector<std::pair<const Transform*, int>> stack{{this, 0}};
      while (!stack.empty()) {
        auto [t, d] = stack.back();
        stack.pop_back();
        below = std::max(below, d);
        for (const Transform* c : t->children_) stack.push_back({c, d + 1});
      }
    }
    if (parent->depth() + 1 + below > kMaxDepth)
      throw std::invalid_argument("putting '" + owner_.name() + "' under '" + parent->owner_.name() +
                                  "' would make the hierarchy deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  const vec3 world_pos = keep_world ? position() : vec3(0);
  const quat world_rot = keep_world ? rotation() : quat(1, 0, 0, 0);
  if (parent_) {
    // Looked for from the end: the last child taken is the first to leave when a tree goes
    // in reverse order of its making.
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  owner_.refresh_activity();
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
  }
  changed();
}

void Transform::release_children(bool (*leaving)(const Transform& child)) {
  std::size_t kept = 0;
  for (Transform* c : children_) {
    if (!leaving(*c)) {
      children_[kept++] = c;
      continue;
    }
    // As set_parent(nullptr, false) does for it, without its search of this list.
    c->parent_ = nullptr;
    c->owner_.refresh_activity();
    c->changed();
  }
  children_.resize(kept);
}

Transform& Transform::child(int index) const {
  if (index < 0 || index >= child_count())
    throw NullReference("child " + std::to_string(index) + " of '" + owner_.name() + "' (it has " +
                        std::to_string(child_count()) + ")");
  return *children_[static_cast<std::size_t>(index)];
}

void Transform::set_world_from_physics_deep(vec3 position, quat rotation) {
  if (parent_) {
    set_position(position);
    set_rotation(rotation);
  } else {
    local_position_ = position;
    local_rotation_ = rotation;
    // Not a behaviour's move: the own version stays, the cache and everything under it do not.
    const unsigned own = version_;
    changed();
    version_ = own;
  }
}

}  // namespace sf
