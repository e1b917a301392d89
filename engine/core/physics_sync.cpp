#include "engine/core/physics_sync.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace sf {

// Generation fills the high half and index the low: 2 and 5 give 0x200000005.
std::uint64_t PhysicsSync::user_of(const Collider& c) {
  const Handle h = c.handle();
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

Collider* PhysicsSync::collider_of(std::uint64_t user) const {
  const auto slot = static_cast<std::uint32_t>(user);
  if (slot >= by_slot_.size()) return nullptr;
  Collider* c = by_slot_[slot];
  // A slot taken again by a newer collider: the generation tells them apart.
  return c && c->handle().generation == static_cast<std::uint32_t>(user >> 32) ? c : nullptr;
}

namespace {

void describe_rigidbody(const RigidBody& rb, physics::BodyDesc& d) {
  d.has_rigidbody = true;
  d.mass = rb.mass;
  d.use_gravity = rb.use_gravity;
  d.drag = rb.drag;
  d.angular_drag = rb.angular_drag;
  d.kinematic = rb.kinematic;
}

void describe_pose(const Transform& t, physics::BodyDesc& d) {
  d.position = t.position();
  d.rotation = t.rotation();
  d.scale = t.lossy_scale();
}

physics::ShapeKind shape_kind(ColliderShape shape) {
  return shape == ColliderShape::Sphere    ? physics::ShapeKind::Sphere
         : shape == ColliderShape::Capsule ? physics::ShapeKind::Capsule
                                           : physics::ShapeKind::Box;
}

// Whether the fields a component may change after its body is built (the pose aside)
// are still those the body was built from; read straight from the components, since
// every body is checked before every step.
bool same_motion(const RigidBody* rb, const physics::BodyDesc& was) {
  if (!rb) return !was.has_rigidbody;
  return was.has_rigidbody && rb->mass == was.mass && rb->use_gravity == was.use_gravity && rb->drag == was.drag &&
         rb->angular_drag == was.angular_drag && rb->kinematic == was.kinematic;
}

bool same_fields(const Collider& c, const RigidBody* rb, const physics::BodyDesc& was) {
  return shape_kind(c.shape) == was.shape.kind && c.size == was.shape.size && c.center == was.shape.center &&
         c.trigger == was.trigger && c.layer == was.layer && same_motion(rb, was);
}

}  // namespace

template <typename Owner>
void PhysicsSync::list_insert(std::vector<Owner*>& list, Owner& owner, BodyLink& link) {
  link.slot = list.size();
  link.listed = true;
  list.push_back(&owner);
  ++owner.object().body_links_;
}

// Moves the last entry into the leaving one's place.
template <typename Owner>
void PhysicsSync::list_erase(std::vector<Owner*>& list, Owner& owner, BodyLink& link, BodyLink& (*link_of)(Owner&)) {
  const std::size_t at = link.slot;
  list[at] = list.back();
  link_of(*list[at]).slot = at;
  list.pop_back();
  link.listed = false;
  --owner.object().body_links_;
}

physics::BodyDesc PhysicsSync::describe(const Collider& c) const {
  physics::BodyDesc d;
  d.shape.kind = shape_kind(c.shape);
  d.shape.size = c.size;
  d.shape.center = c.center;
  d.trigger = c.trigger;
  d.layer = c.layer;
  d.user = user_of(c);
  d.pose_sink = reinterpret_cast<std::uintptr_t>(&c.object().transform());
  if (const RigidBody* rb = c.body_owner_) describe_rigidbody(*rb, d);
  return d;
}

physics::BodyDesc PhysicsSync::describe(const RigidBody& rb) const {
  physics::BodyDesc d;
  d.collides = false;
  d.pose_sink = reinterpret_cast<std::uintptr_t>(&rb.object().transform());
  describe_rigidbody(rb, d);
  return d;
}

// Returns true when the owner was parked, and the caller must then build no body. The rising
// park_order records who left first.
template <typename Owner>
bool PhysicsSync::park_if_inactive(Owner& owner, Owners<Owner>& owners) {
  if (owner.object().active_in_hierarchy()) return false;
  owner.link_.parked = true;
  owner.link_.park_order = next_park_++;
  list_insert(owners.parked, owner, owner.link_);
  return true;
}

template <typename Owner>
void PhysicsSync::unlist(Owner& owner, Owners<Owner>& owners) {
  auto link_of = [](Owner& o) -> BodyLink& { return o.link_; };
  if (!owner.link_.parked) {
    // Its pose leaves its slot as the owner does, the last one's taking its place.
    moving_children_ -= owners.poses[owner.link_.slot].moving_child;
    owners.poses[owner.link_.slot] = owners.poses.back();
    owners.poses.pop_back();
  }
  list_erase<Owner>(owner.link_.parked ? owners.parked : owners.live, owner, owner.link_, +link_of);
  owner.link_.parked = false;
}

template <typename Owner>
void PhysicsSync::make_body(Owner& owner, Owners<Owner>& owners, RigidBody* motion) {
  auto& pw = world_.physics();
  physics::BodyDesc d = describe(owner);
  describe_pose(owner.object().transform(), d);
  owner.link_.body = pw.add(d);
  owner.link_.described = d;
  Transform& t = owner.object().transform();
  owners.poses.push_back({&t, owner.link_.body, t.version(), d.has_rigidbody && !d.kinematic});
  count_moving_child(owners.poses.back());
  list_insert(owners.live, owner, owner.link_);
  if (!motion) return;
  // The motion the rigid body held while it had no body of its own.
  pw.set_velocity(owner.link_.body, motion->velocity_);
  pw.set_angular_velocity(owner.link_.body, motion->angular_velocity_);
  if (motion->pending_force_ != vec3{0}) pw.add_force(owner.link_.body, motion->pending_force_);
  motion->pending_force_ = vec3{0};
}

void PhysicsSync::create_body(Collider& c) {
  c.body_owner_ = c.object().get<RigidBody>().get();
  make_body(c, colliders_, c.body_owner_);
  const std::uint32_t slot = c.handle().index;
  if (slot >= by_slot_.size()) by_slot_.resize(std::max<std::size_t>(slot + 1, by_slot_.size() * 2), nullptr);
  by_slot_[slot] = &c;
}

void PhysicsSync::create_body(RigidBody& rb) { make_body(rb, free_bodies_, &rb); }

void PhysicsSync::add(Collider& c) {
  if (c.link_.listed) return;
  // The collider's body takes over from the rigid body's own, keeping its motion.
  if (RigidBody* rb = c.object().get<RigidBody>().get()) {
    std::erase(orphans_, rb);
    // The velocities must be read before remove destroys the body they come from; create_body then
    // gives them to the new one.
    if (rb->link_.body) {
      rb->velocity_ = world_.physics().velocity(rb->link_.body);
      rb->angular_velocity_ = world_.physics().angular_velocity(rb->link_.body);
    }
    remove(*rb);
  }
  if (park_if_inactive(c, colliders_)) return;
  create_body(c);
}

void PhysicsSync::add(RigidBody& rb) {
  if (rb.link_.listed) return;
  if (Collider* c = rb.collider()) {
    if (c->link_.body) {
      c->body_owner_ = &rb;  // applied to the collider's body before the next step, as a field is
      tell_fields(*c, field_changes_);
    }
    return;
  }
  if (park_if_inactive(rb, free_bodies_)) return;
  create_body(rb);
}

void PhysicsSync::pose_changed(SceneObject& o) {
  o.pose_told_ = true;
  pose_changes_.emplace_back(&o);
}

template <typename Owner>
void PhysicsSync::tell_fields(Owner& owner, std::vector<Ref<Owner>>& told) {
  if (owner.link_.fields_told) return;
  owner.link_.fields_told = true;
  told.emplace_back(&owner);
}

void tell_body_field_changed(BodyLink& link) { link.bridge->fields_changed(link); }

void PhysicsSync::fields_changed(BodyLink& link) {
  if (Collider* c = link.collider) {
    if (c->link_.body) tell_fields(*c, field_changes_);
    return;
  }
  RigidBody& rb = *link.rigidbody;
  if (rb.link_.body) return tell_fields(rb, free_field_changes_);
  // It moves its colliders' bodies: each of those takes the change.
  for (const auto& component : rb.object().components())
    if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->link_.body && c->body_owner_ == &rb)
      tell_fields(*c, field_changes_);
}

void PhysicsSync::activity_changed(SceneObject& o) {
  o.activity_told_ = true;
  activity_changes_.emplace_back(&o);
}

void PhysicsSync::sync_activity() {
  if (activity_changes_.empty()) return;
  std::vector<Collider*> leaving, returning;
  std::vector<RigidBody*> free_leaving, free_returning;
  // Each object told of once; one turned off and on again since has nothing to do.
  const auto changes = std::move(activity_changes_);
  activity_changes_.clear();
  for (const Ref<SceneObject>& r : changes) {
    SceneObject* o = r.get();
    if (!o) continue;
    o->activity_told_ = false;
    const bool active = o->active_in_hierarchy();
    for (const auto& component : o->components()) {
      if (auto* c = dynamic_cast<Collider*>(component.get())) {
        if (c->link_.listed && c->link_.parked == active) (active ? returning : leaving).push_back(c);
      } else if (auto* rb = dynamic_cast<RigidBody*>(component.get())) {
        if (rb->link_.listed && rb->link_.parked == active) (active ? free_returning : free_leaving).push_back(rb);
      }
    }
  }
  // Bodies leave in the order they were made and come back in the order they left, so
  // their ids, and the order of the events they raise, do not depend on list order.
  const auto by_body = [](const auto* a, const auto* b) { return a->link_.body < b->link_.body; };
  const auto by_park = [](const auto* a, const auto* b) { return a->link_.park_order < b->link_.park_order; };
  std::sort(leaving.begin(), leaving.end(), by_body);
  std::sort(returning.begin(), returning.end(), by_park);
  std::sort(free_leaving.begin(), free_leaving.end(), by_body);
  std::sort(free_returning.begin(), free_returning.end(), by_park);
  for (Collider* c : leaving) {
    RigidBody* rb = c->body_owner_;
    remove(*c);
    if (rb) std::erase(orphans_, rb);  // it leaves with its object
    park_if_inactive(*c, colliders_);
  }
  for (RigidBody* rb : free_leaving) {
    remove(*rb);
    park_if_inactive(*rb, free_bodies_);
  }
  for (Collider* c : returning) {
    unlist(*c, colliders_);
    add(*c);
  }
  for (RigidBody* rb : free_returning) {
    if (!rb->link_.parked) continue;  // its collider came back and took it
    unlist(*rb, free_bodies_);
    add(*rb);
  }
}

void PhysicsSync::remove(Collider& c) {
  if (!c.link_.listed) return;
  const bool had_body = c.link_.body != 0;
  unlist(c, colliders_);
  if (!had_body) return;
  auto& pw = world_.physics();
  // A rigid body left without its collider goes on moving as it was.
  if (RigidBody* rb = c.body_owner_) {
    rb->velocity_ = pw.velocity(c.link_.body);
    rb->angular_velocity_ = pw.angular_velocity(c.link_.body);
    orphans_.push_back(rb);
  }
  pw.remove(c.link_.body);
  c.link_.body = 0;
  c.body_owner_ = nullptr;
  by_slot_[c.handle().index] = nullptr;
}

void PhysicsSync::remove(RigidBody& rb) {
  std::erase(orphans_, &rb);
  if (Collider* c = rb.object().get<Collider>().get(); c && c->body_owner_ == &rb) {
    c->body_owner_ = nullptr;
    tell_fields(*c, field_changes_);
  }
  if (!rb.link_.listed) return;
  const bool had_body = rb.link_.body != 0;
  unlist(rb, free_bodies_);
  if (!had_body) return;
  world_.physics().remove(rb.link_.body);
  rb.link_.body = 0;
}

// Waiting until the step means that a collider and rigid body detached together cause no
// short-lived body in between.
void PhysicsSync::adopt_orphans() {
  auto orphans = std::move(orphans_);
  orphans_.clear();
  for (RigidBody* rb : orphans) add(*rb);
}

bool PhysicsSync::unchanged(const Collider& c) const { return same_fields(c, c.body_owner_, c.link_.described); }
bool PhysicsSync::unchanged(const RigidBody& rb) const { return same_motion(&rb, rb.link_.described); }

// A body whose transform a behaviour moved takes its new pose (and scale); when some body
// field changed anywhere since the last step, each body whose fields are not those it was
// built from is rebuilt from them.
template <typename Owner>
void PhysicsSync::apply_changes(Owners<Owner>& owners, std::size_t slot, bool fields_changed) {
  Pose& pose = owners.poses[slot];
  const Transform& t = *pose.transform;
  const bool moved = t.version() != pose.synced_version;
  if (!moved && !fields_changed) return;
  Owner& owner = *owners.live[slot];
  BodyLink& link = owner.link_;
  if (moved) {
    world_.physics().set_pose(link.body, t.position(), t.rotation());
    pose.synced_version = t.version();
  }
  const bool rescaled = moved && t.lossy_scale() != link.described.scale;
  if (unchanged(owner) && !rescaled) return;
  physics::BodyDesc d = describe(owner);
  d.scale = t.lossy_scale();
  world_.physics().reconfigure(link.body, d);
  link.described = d;
  pose.simulated = d.has_rigidbody && !d.kinematic;
}

void PhysicsSync::count_moving_child(Pose& p) {
  const bool child = p.simulated && p.transform->parent();
  if (child == p.moving_child) return;
  p.moving_child = child;
  if (child) ++moving_children_;
  else --moving_children_;
}

template <typename Owner>
void PhysicsSync::settle(Owners<Owner>& owners, std::size_t slot, bool fields_changed) {
  apply_changes(owners, slot, fields_changed);
  count_moving_child(owners.poses[slot]);
}

// The bodies whose objects' transforms moved and those told of a field change, in the
// order of the live lists; every body, in the same order, when most moved. The others
// have nothing to apply.
void PhysicsSync::before_step() {
  if (!orphans_.empty()) adopt_orphans();
  const auto told = std::move(pose_changes_);
  pose_changes_.clear();
  for (const Ref<SceneObject>& r : told)
    if (SceneObject* o = r.get()) o->pose_told_ = false;
  const auto fields_told = std::move(field_changes_);
  const auto free_fields_told = std::move(free_field_changes_);
  field_changes_.clear();
  free_field_changes_.clear();
  moved_colliders_.clear();
  moved_free_bodies_.clear();
  for (const Ref<Collider>& r : fields_told)
    if (Collider* c = r.get()) {
      c->link_.fields_told = false;
      if (c->link_.listed && !c->link_.parked) moved_colliders_.push_back(c->link_.slot);
    }
  for (const Ref<RigidBody>& r : free_fields_told)
    if (RigidBody* rb = r.get()) {
      rb->link_.fields_told = false;
      if (rb->link_.listed && !rb->link_.parked) moved_free_bodies_.push_back(rb->link_.slot);
    }
  const bool fields_changed = !fields_told.empty() || !free_fields_told.empty();
  if (told.size() * 4 > body_count()) {
    for (std::size_t i = 0; i < colliders_.live.size(); ++i) settle(colliders_, i, fields_changed);
    for (std::size_t i = 0; i < free_bodies_.live.size(); ++i) settle(free_bodies_, i, fields_changed);
    return;
  }
  for (const Ref<SceneObject>& r : told) {
    const SceneObject* o = r.get();
    if (!o) continue;
    for (const auto& component : o->components()) {
      if (const auto* c = dynamic_cast<const Collider*>(component.get())) {
        if (c->link_.listed && !c->link_.parked) moved_colliders_.push_back(c->link_.slot);
      } else if (const auto* rb = dynamic_cast<const RigidBody*>(component.get())) {
        if (rb->link_.listed && !rb->link_.parked) moved_free_bodies_.push_back(rb->link_.slot);
      }
    }
  }
  for (auto* slots : {&moved_colliders_, &moved_free_bodies_}) {
    std::sort(slots->begin(), slots->end());
    slots->erase(std::unique(slots->begin(), slots->end()), slots->end());
  }
  for (std::size_t slot : moved_colliders_) settle(colliders_, slot, fields_changed);
  for (std::size_t slot : moved_free_bodies_) settle(free_bodies_, slot, fields_changed);
}

// The poses of the bodies the step moved, into their transforms, in the order of the live
// list (a body under another body reads its parent's new pose); the fields they were built
// from are those of their components now, as before_step has just applied them.
template <typename Owner>
void PhysicsSync::poses_back(Owners<Owner>& owners) {
  const auto& pw = world_.physics();
  for (Pose& p : owners.poses) {
    if (!p.simulated) continue;
    const auto [position, rotation] = pw.pose(p.body);
    p.transform->set_world_from_physics(position, rotation);
    p.synced_version = p.transform->version();
  }
}

void PhysicsSync::after_step() {
  if (moving_children_ > 0) {
    poses_back(colliders_);
    poses_back(free_bodies_);
    return;
  }
  // Every moving body is a root: each takes its pose on its own, whatever the order, so
  // the poses go in the physics world's order, from the flat list it filled as it moved
  // them. A root's own version stays as set_world_from_physics leaves it, and so matches
  // the one its body last took.
  const auto& moved = world_.physics().moved_poses();
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (i + kAhead < moved.size()) __builtin_prefetch(reinterpret_cast<const void*>(moved[i + kAhead].sink), 1);
    const physics::MovedPose& m = moved[i];
    if (m.sink) reinterpret_cast<Transform*>(m.sink)->set_world_from_physics(m.position, m.rotation);
  }
}

// ---------------------------------------------------------------- components

Collider* RigidBody::collider() const { return object().get<Collider>().get(); }
// While a body exists the recorded owner answers; without one, such as when parked, the object is
// searched.
RigidBody* Collider::rigidbody() const { return link_.body ? body_owner_ : object().get<RigidBody>().get(); }

void RigidBody::on_attach() {
  link_.bridge = &world().physics_sync();
  link_.bridge->add(*this);
}
void RigidBody::on_detach() {
  world().physics_sync().remove(*this);
  link_.bridge = nullptr;
}

// Its own body comes first, then the collider's if this rigid body drives it; 0 means none, and
// the accessors below fall back to the held fields.
physics::BodyId RigidBody::live_body() const {
  if (link_.body) return link_.body;
  const Collider* c = collider();
  return c && c->body() && c->body_owner_ == this ? c->body() : 0;
}

void Collider::on_attach() {
  link_.bridge = &world().physics_sync();
  link_.bridge->add(*this);
}
void Collider::on_detach() {
  world().physics_sync().remove(*this);
  link_.bridge = nullptr;
}

vec3 RigidBody::position() const { return object().transform().position(); }
void RigidBody::set_position(vec3 p) { object().transform().set_position(p); }
quat RigidBody::rotation() const { return object().transform().rotation(); }
void RigidBody::set_rotation(quat q) { object().transform().set_rotation(q); }

vec3 RigidBody::velocity() const {
  const physics::BodyId body = live_body();
  return body ? world().physics().velocity(body) : velocity_;
}

void RigidBody::set_velocity(vec3 v) {
  velocity_ = v;
  if (const physics::BodyId body = live_body()) world().physics().set_velocity(body, v);
}

vec3 RigidBody::angular_velocity() const {
  const physics::BodyId body = live_body();
  return body ? world().physics().angular_velocity(body) : angular_velocity_;
}

void RigidBody::set_angular_velocity(vec3 w) {
  angular_velocity_ = w;
  if (const physics::BodyId body = live_body()) world().physics().set_angular_velocity(body, w);
}

// Without a body, forces add up: (0,1,0) and (0,2,0) wait as (0,3,0) until create_body applies the
// sum.
void RigidBody::add_force(vec3 f) {
  if (const physics::BodyId body = live_body())
    world().physics().add_force(body, f);
  else
    pending_force_ += f;
}

void RigidBody::dump(nlohmann::json& out) const {
  out = {{"mass", mass.get()},
         {"use_gravity", use_gravity.get()},
         {"drag", drag.get()},
         {"angular_drag", angular_drag.get()},
         {"kinematic", kinematic.get()},
         {"velocity", {velocity().x, velocity().y, velocity().z}},
         {"angular_velocity", {angular_velocity().x, angular_velocity().y, angular_velocity().z}}};
}

void Collider::dump(nlohmann::json& out) const {
  static const char* shapes[] = {"sphere", "box", "capsule"};
  const vec3 s = size, c = center;
  out = {{"shape", shapes[static_cast<int>(shape.get())]},
         {"size", {s.x, s.y, s.z}},
         {"center", {c.x, c.y, c.z}},
         {"trigger", trigger.get()},
         {"layer", layer.get()}};
}

}  // namespace sf
