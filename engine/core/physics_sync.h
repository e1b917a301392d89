#pragma once
// Keeps the colliders and rigid bodies of the scene and their bodies in the physics world
// in step: a body exists while its object is in the world and active, behaviours' moves
// and field changes go in before each step, and the simulated poses come back after it.
// An object's body belongs to its collider; a rigid body without a collider has one of its
// own. Adding and removing cost the same however many bodies there are.
#include <cstdint>
#include <vector>

#include "engine/core/physics_components.h"
#include "engine/core/ref.h"

namespace sf {

class SceneObject;
class Transform;
class World;

class PhysicsSync {
 public:
  explicit PhysicsSync(World& world) : world_(world) {}
  void add(Collider& c);
  void remove(Collider& c);
  void add(RigidBody& rb);     // gives it a body of its own if its object has no collider
  void remove(RigidBody& rb);  // its own body, if it has one
  // Objects deactivated this frame leave the simulation, reactivated ones come back: those
  // whose activity changed, as SceneObject tells it, not a search of every body.
  void sync_activity();
  void activity_changed(SceneObject& o);
  // The object's transform moved (a behaviour's move, or one of an object above it): its
  // body takes the new pose before the next step. Only those told are looked at then.
  void pose_changed(SceneObject& o);
  // A field the component's body was built from changed: the body takes it before the
  // next step (a rigid body's goes to the collider whose body it moves).
  void fields_changed(BodyLink& link);
  void before_step();
  void after_step();
  Collider* collider_of(std::uint64_t user) const;
  static std::uint64_t user_of(const Collider& c);
  std::size_t body_count() const { return colliders_.live.size() + free_bodies_.live.size(); }

 private:
  // What the passes before and after each step need of a live body, kept beside the list
  // of live owners (the same slots) so that they read no component.
  struct Pose {
    Transform* transform;
    physics::BodyId body;
    unsigned synced_version;  // the transform's version the body's pose last matched
    bool simulated;           // a rigid body's, not kinematic: the step moves it
    bool moving_child = false;  // simulated, and its transform has a parent: counted in moving_children_
  };
  template <typename Owner>
  struct Owners {
    std::vector<Owner*> live, parked;
    std::vector<Pose> poses;  // of the live ones, slot by slot
  };

  physics::BodyDesc describe(const Collider& c) const;
  physics::BodyDesc describe(const RigidBody& rb) const;
  bool unchanged(const Collider& c) const;  // its fields are those its body was built from
  bool unchanged(const RigidBody& rb) const;
  template <typename Owner>
  bool park_if_inactive(Owner& owner, Owners<Owner>& owners);
  template <typename Owner>
  static void list_insert(std::vector<Owner*>& list, Owner& owner, BodyLink& link);
  template <typename Owner>
  static void list_erase(std::vector<Owner*>& list, Owner& owner, BodyLink& link, BodyLink& (*link_of)(Owner&));
  template <typename Owner>
  void unlist(Owner& owner, Owners<Owner>& owners);
  template <typename Owner>
  void apply_changes(Owners<Owner>& owners, std::size_t slot, bool fields_changed);
  template <typename Owner>
  void settle(Owners<Owner>& owners, std::size_t slot, bool fields_changed);  // apply_changes, then count it
  void count_moving_child(Pose& p);
  template <typename Owner>
  void poses_back(Owners<Owner>& owners);
  // Builds the owner's body from its fields and pose and lists it; `motion` hands it the
  // velocity and force its rigid body held meanwhile.
  template <typename Owner>
  void make_body(Owner& owner, Owners<Owner>& owners, RigidBody* motion);
  void create_body(Collider& c);
  void create_body(RigidBody& rb);
  void adopt_orphans();

  World& world_;
  Owners<Collider> colliders_;
  Owners<RigidBody> free_bodies_;  // rigid bodies without a collider
  std::vector<RigidBody*> orphans_;  // rigid bodies whose collider left; they get a body before the next step
  std::uint64_t next_park_ = 0;
  // Moving bodies under another object: while there are any, the poses come back in the
  // order of the live lists, as a child's reads its parent's.
  std::size_t moving_children_ = 0;
  std::vector<Ref<SceneObject>> pose_changes_;  // since the last step
  template <typename Owner>
  void tell_fields(Owner& owner, std::vector<Ref<Owner>>& told);
  std::vector<Ref<Collider>> field_changes_;  // since the last step, each once
  std::vector<Ref<RigidBody>> free_field_changes_;
  std::vector<std::size_t> moved_colliders_, moved_free_bodies_;  // their slots, at the step
  // The colliders with a body, by the slot of their handle (the low half of their body's
  // user word): an event's or a hit's collider is one read away.
  std::vector<Collider*> by_slot_;
  std::vector<Ref<SceneObject>> activity_changes_;  // since the last sync_activity
};

}  // namespace sf
