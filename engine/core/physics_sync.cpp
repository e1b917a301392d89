#include "engine/core/physics_sync.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace sf {

std::uint64_t PhysicsSync::user_of(const Collider& c) {
  const Handle h = c.handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

Collider* PhysicsSync::collider_of(std::uint64_t user) const {
  auto it = by_user_.find(user);
  return it == by_user_.end() ? nullptr : it->second;
}

physics::BodyDesc PhysicsSync::describe(const Collider& c) const {
  physics::BodyDesc d;
  d.shape.kind = c.shape == ColliderShape::Sphere    ? physics::ShapeKind::Sphere
                 : c.shape == ColliderShape::Capsule ? physics::ShapeKind::Capsule
                                                     : physics::ShapeKind::Box;
  d.shape.size = c.size;
  d.shape.center = c.center;
  d.trigger = c.trigger;
  d.layer = c.layer;
  const Transform& t = c.object().transform();
  d.position = t.position();
  d.rotation = t.rotation();
  d.scale = t.lossy_scale();
  d.user = user_of(c);
  if (RigidBody* rb = c.object().get<RigidBody>().get()) {
    d.has_rigidbody = true;
    d.mass = rb->mass;
    d.use_gravity = rb->use_gravity;
    d.drag = rb->drag;
    d.angular_drag = rb->angular_drag;
    d.kinematic = rb->kinematic;
  }
  return d;
}

void PhysicsSync::add(Collider& c) {
  if (c.body_) return;
  if (!c.object().active_in_hierarchy()) {
    if (std::find(parked_.begin(), parked_.end(), &c) == parked_.end()) parked_.push_back(&c);
    return;
  }
  auto& pw = world_.physics();
  c.body_ = pw.add(describe(c));
  c.body_owner_ = c.object().get<RigidBody>().get();
  c.synced_version_ = c.object().transform().version();
  colliders_.push_back(&c);
  by_user_[user_of(c)] = &c;
  if (RigidBody* rb = c.rigidbody()) {
    pw.set_velocity(c.body_, rb->velocity_);
    pw.set_angular_velocity(c.body_, rb->angular_velocity_);
    if (rb->pending_force_ != vec3{0}) pw.add_force(c.body_, rb->pending_force_);
    rb->pending_force_ = vec3{0};
  }
}

void PhysicsSync::sync_activity() {
  std::vector<Collider*> leaving, returning;
  for (Collider* c : colliders_)
    if (!c->object().active_in_hierarchy()) leaving.push_back(c);
  for (Collider* c : parked_)
    if (c->object().active_in_hierarchy()) returning.push_back(c);
  for (Collider* c : leaving) {
    remove(*c);
    parked_.push_back(c);
  }
  for (Collider* c : returning) {
    std::erase(parked_, c);
    add(*c);
  }
}

void PhysicsSync::remove(Collider& c) {
  std::erase(parked_, &c);
  if (!c.body_) return;
  world_.physics().remove(c.body_);
  c.body_ = 0;
  c.body_owner_ = nullptr;
  std::erase(colliders_, &c);
  by_user_.erase(user_of(c));
}

void PhysicsSync::before_step() {
  auto& pw = world_.physics();
  for (Collider* c : colliders_) {
    const Transform& t = c->object().transform();
    if (t.version() == c->synced_version_) continue;
    pw.set_pose(c->body_, t.position(), t.rotation());
    c->synced_version_ = t.version();
  }
}

void PhysicsSync::after_step() {
  auto& pw = world_.physics();
  for (Collider* c : colliders_) {
    RigidBody* rb = c->body_owner_;
    if (!rb || rb->kinematic) continue;
    Transform& t = c->object().transform();
    t.set_world_from_physics(pw.position(c->body_), pw.rotation(c->body_));
    c->synced_version_ = t.version();
  }
}

// ---------------------------------------------------------------- components

Collider* RigidBody::collider() const { return object().get<Collider>().get(); }
RigidBody* Collider::rigidbody() const { return body_ ? body_owner_ : object().get<RigidBody>().get(); }

void RigidBody::on_detach() {
  if (Collider* c = object().get<Collider>().get(); c && c->body_owner_ == this) c->body_owner_ = nullptr;
}

void Collider::on_attach() { world().physics_sync().add(*this); }
void Collider::on_detach() { world().physics_sync().remove(*this); }

vec3 RigidBody::position() const { return object().transform().position(); }
void RigidBody::set_position(vec3 p) { object().transform().set_position(p); }
quat RigidBody::rotation() const { return object().transform().rotation(); }
void RigidBody::set_rotation(quat q) { object().transform().set_rotation(q); }

vec3 RigidBody::velocity() const {
  Collider* c = collider();
  return c && c->body() ? world().physics().velocity(c->body()) : velocity_;
}

void RigidBody::set_velocity(vec3 v) {
  velocity_ = v;
  if (Collider* c = collider(); c && c->body()) world().physics().set_velocity(c->body(), v);
}

vec3 RigidBody::angular_velocity() const {
  Collider* c = collider();
  return c && c->body() ? world().physics().angular_velocity(c->body()) : angular_velocity_;
}

void RigidBody::set_angular_velocity(vec3 w) {
  angular_velocity_ = w;
  if (Collider* c = collider(); c && c->body()) world().physics().set_angular_velocity(c->body(), w);
}

void RigidBody::add_force(vec3 f) {
  if (Collider* c = collider(); c && c->body())
    world().physics().add_force(c->body(), f);
  else
    pending_force_ += f;
}

void RigidBody::dump(nlohmann::json& out) const {
  out = {{"mass", mass},
         {"use_gravity", use_gravity},
         {"drag", drag},
         {"angular_drag", angular_drag},
         {"kinematic", kinematic},
         {"velocity", {velocity().x, velocity().y, velocity().z}},
         {"angular_velocity", {angular_velocity().x, angular_velocity().y, angular_velocity().z}}};
}

void Collider::dump(nlohmann::json& out) const {
  static const char* shapes[] = {"sphere", "box", "capsule"};
  out = {{"shape", shapes[static_cast<int>(shape)]},
         {"size", {size.x, size.y, size.z}},
         {"center", {center.x, center.y, center.z}},
         {"trigger", trigger},
         {"layer", layer}};
}

}  // namespace sf
