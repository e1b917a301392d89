#pragma once
// What the physics benchmarks share: a behaviour that takes the trigger events, and
// moving trigger spheres made as the game makes them, as scene objects or as bare bodies.
#include <cstdint>

#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace sf::bench {

class trigger_counter : public Behaviour {
  SF_BEHAVIOUR(trigger_counter)
 public:
  int enters = 0, exits = 0;
  void on_trigger_enter(Collider&) override { ++enters; }
  void on_trigger_exit(Collider&) override { ++exits; }
};
inline const Registration<trigger_counter> trigger_counter_registration([](auto& c) {
  c.own("enters", &trigger_counter::enters, "trigger enters it was told of");
  c.own("exits", &trigger_counter::exits, "trigger exits it was told of");
});

struct MovingSphere {
  const char* name;
  float radius;
  vec3 center{0};
  bool kinematic = false;
  float drag = 0, angular_drag = 0.05f;
};

// Built inactive, its fields set, then activated: it joins the physics at the end of the
// frame with its real shape, and a trigger_counter takes its events.
inline SceneObject& spawn(World& world, const MovingSphere& kind, vec3 at, vec3 velocity) {
  SceneObject& o = world.create_object(kind.name);
  o.set_active(false);
  o.transform().set_position(at);
  auto& rb = o.add<RigidBody>();
  rb.use_gravity = false;
  rb.drag = kind.drag;
  rb.angular_drag = kind.angular_drag;
  rb.kinematic = kind.kinematic;
  auto& c = o.add<Collider>();
  c.shape = ColliderShape::Sphere;
  c.size = vec3(kind.radius);
  c.center = kind.center;
  c.trigger = true;
  o.add<trigger_counter>();
  rb.set_velocity(velocity);
  o.set_active(true);
  return o;
}

// The same sphere as a body of the physics world alone.
inline physics::BodyId add_sphere(physics::PhysicsWorld& world, float radius, vec3 at, vec3 velocity, std::uint64_t user) {
  physics::BodyDesc d;
  d.shape = {physics::ShapeKind::Sphere, {radius, 0, 0}, {0, 0, 0}};
  d.trigger = true;
  d.has_rigidbody = true;
  d.use_gravity = false;
  d.position = at;
  d.user = user;
  const physics::BodyId id = world.add(d);
  world.set_velocity(id, velocity);
  return id;
}

}  // namespace sf::bench
