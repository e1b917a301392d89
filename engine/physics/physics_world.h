#pragma once
// The game's physics world: rigid bodies, colliders, trigger volumes and ray casts on
// Bullet. It knows nothing of scene objects; the engine's RigidBody and Collider
// components hold a BodyId and talk to it through this interface only.
//
// Timing of trigger events: Bullet finds contacts at the start of a step, before it
// moves the bodies, so a discrete overlap is reported in the step that follows the
// pose that caused it (a set_pose is seen by the very next step). Fast dynamic bodies
// are swept over the path they travel within the step as well; see step().
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace sf::physics {

using BodyId = std::uint32_t;  // 0 means none
enum class ShapeKind { Sphere, Box, Capsule };

struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 size{1, 1, 1};    // box: full extents; sphere: size.x is the radius; capsule: size.x radius, size.y total height along local y
  glm::vec3 center{0, 0, 0};  // offset of the shape in the object's local frame
};

struct BodyDesc {
  ShapeDesc shape;
  bool collides = true;        // false: a rigid body with no collider; it moves, but meets nothing and no ray hits it
  bool trigger = false;        // raises trigger events, no contact response
  int layer = 0;               // 0..31
  bool has_rigidbody = false;  // false: a static collider, moved only by set_pose
  float mass = 1;
  bool use_gravity = true;
  float drag = 0, angular_drag = 0.05f;  // per-second damping like a typical game engine
  bool kinematic = false;
  glm::vec3 scale{1, 1, 1};  // object's world scale, applied to the shape
  glm::vec3 position{0, 0, 0};
  glm::quat rotation{1, 0, 0, 0};
  std::uint64_t user = 0;  // the engine's id for the collider, returned in events and hits
  std::uintptr_t pose_sink = 0;  // where the engine wants the body's pose, handed back by moved_poses
};

// A moving body's pose at the end of a step, with the place the engine wants it.
struct MovedPose {
  std::uintptr_t sink;
  glm::vec3 position;
  glm::quat rotation;
};

struct TriggerEvent {
  bool enter;
  std::uint64_t a, b;
};  // pair of user ids; enter or exit

struct RayHit {
  bool hit = false;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  std::uint64_t user = 0;
};

constexpr int kIgnoreRaycastLayer = 2;
constexpr std::uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycastLayer);

// Calls that name an unknown or removed BodyId do nothing; reads return zero values
// (identity for rotations).
#ifdef SKYFRONT_PHYSICS_GRID_SWITCH
// Test builds only: a world made while this is set keeps every body in Bullet's tree, as
// before the drifting triggers had a grid of their own.
inline bool tree_only_worlds = false;
#endif

class PhysicsWorld {
 public:
  explicit PhysicsWorld(glm::vec3 gravity = {0, -9.81f, 0});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  BodyId add(const BodyDesc&);
  void remove(BodyId);  // no further events for it, ever
  void set_pose(BodyId, glm::vec3 pos, glm::quat rot);
  glm::vec3 position(BodyId) const;
  glm::quat rotation(BodyId) const;
  std::pair<glm::vec3, glm::quat> pose(BodyId) const;  // position and rotation in one look-up
  void set_velocity(BodyId, glm::vec3);
  glm::vec3 velocity(BodyId) const;
  void set_angular_velocity(BodyId, glm::vec3);
  glm::vec3 angular_velocity(BodyId) const;  // radians/s
  void add_force(BodyId, glm::vec3 force);   // ordinary force mode: acts for the NEXT step only (dv = F*dt/m)
  void set_scale(BodyId, glm::vec3);         // rebuild/rescale the shape

  // One fixed step, then finds trigger enter/exit pairs. Dynamic bodies that travel
  // further in one step than their own smallest half-size are swept from their pose at
  // the start of the step to the pose at its end, so a bullet cannot skip a trigger it
  // crosses between two steps: the sweep raises enter for everything it crossed, and
  // exit follows in the next step if the pair no longer overlaps. This holds for any
  // speed whose step stays inside the world (well beyond 100,000 units/s at 0.02 s).
  // Kinematic bodies and static colliders are moved by set_pose, which is a teleport and
  // is not swept: they are safe while each move is at most their own smallest
  // half-size (a radius-5 body: 5 units per step, 250 units/s at 0.02 s).
  // A non-positive dt does nothing but clear the events.
  void step(float dt);
  const std::vector<TriggerEvent>& events() const;  // the events of the last step, in a deterministic order
  // The poses of every dynamic body (a rigid body, not kinematic) as the last step left
  // them, in the world's own order: what pose() gives each, read in the pass that moves
  // them, so the engine reads one flat list instead of looking each body up. Empty after
  // a step that moved nothing (a non-positive dt); good until the next change to the world.
  const std::vector<MovedPose>& moved_poses() const;

  // A miss leaves the record cleared (point at the origin of coordinates). Triggers are
  // hit too unless their layer is masked out; rays that start inside a collider do not
  // hit that collider. max_length is capped at 1e7 units.
  RayHit raycast(glm::vec3 origin, glm::vec3 dir, float max_length,
                 std::uint32_t layer_mask = kDefaultRaycastMask) const;
  std::size_t body_count() const;

  // Runtime changes the engine's components make after creation.
  bool contains(BodyId) const;
  // Applies a changed description (all but the pose) to a live body. It keeps its id,
  // pose and velocity, and its trigger pairs: a pair that still touches raises nothing, a
  // pair the change ends or starts raises exit or enter at the next step.
  void reconfigure(BodyId, const BodyDesc&);
  void set_use_gravity(BodyId, bool);
  void set_mass(BodyId, float);
  void set_layer(BodyId, int layer);
  void set_gravity(glm::vec3);
  glm::vec3 gravity() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf::physics
