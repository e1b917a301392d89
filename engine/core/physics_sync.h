#pragma once
// Keeps the colliders of the scene and their bodies in the physics world in step: a body
// exists while its object is in the world, behaviours' moves go in before each step, and
// the simulated poses come back after it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/physics_components.h"

namespace sf {

class World;

class PhysicsSync {
 public:
  explicit PhysicsSync(World& world) : world_(world) {}
  void add(Collider& c);
  void remove(Collider& c);
  // Objects deactivated this frame leave the simulation, reactivated ones come back.
  void sync_activity();
  void before_step();
  void after_step();
  Collider* collider_of(std::uint64_t user) const;
  static std::uint64_t user_of(const Collider& c);
  std::size_t body_count() const { return colliders_.size(); }

 private:
  physics::BodyDesc describe(const Collider& c) const;
  World& world_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> parked_;  // colliders of inactive objects, out of the simulation
  std::unordered_map<std::uint64_t, Collider*> by_user_;
};

}  // namespace sf
