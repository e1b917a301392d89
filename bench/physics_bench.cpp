// Cost of one physics step for a field of moving trigger spheres, measured on Bullet
// alone and through PhysicsWorld, so the bridge's own share (drag, sweeps, the pair
// diff and its events) stays visible.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/physics_world.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kRadius = 5;
constexpr int kStepsPerLeg = 100;  // velocities turn round so the field stays the same size

struct Spawn {
  glm::vec3 position, velocity;
};

// Spread so that each sphere overlaps about half a neighbour on average.
std::vector<Spawn> make_field(int count) {
  std::mt19937 rng(1234);
  const float side = 20.0f * std::cbrt(static_cast<float>(count));
  std::uniform_real_distribution<float> pos(-side / 2, side / 2), vel(-20, 20);
  std::vector<Spawn> field(count);
  for (Spawn& s : field) {
    s.position = {pos(rng), pos(rng), pos(rng)};
    s.velocity = {vel(rng), vel(rng), vel(rng)};
  }
  return field;
}

struct RawBullet {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btSphereShape shape{kRadius};
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit RawBullet(const std::vector<Spawn>& field) {
    world.setGravity({0, 0, 0});
    btVector3 inertia;
    shape.calculateLocalInertia(1, inertia);
    for (const Spawn& s : field) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
      info.m_startWorldTransform.setOrigin({s.position.x, s.position.y, s.position.z});
      auto body = std::make_unique<btRigidBody>(info);
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      body->forceActivationState(DISABLE_DEACTIVATION);
      body->setLinearVelocity({s.velocity.x, s.velocity.y, s.velocity.z});
      world.addRigidBody(body.get(), -1, -1);
      bodies.push_back(std::move(body));
    }
  }

  int step() {
    world.stepSimulation(kStep, 0, kStep);
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        if (m->getContactPoint(j).getDistance() <= 0.01f) {
          ++touching;
          break;
        }
      }
    }
    return touching;
  }

  void turn_round() {
    for (auto& body : bodies) body->setLinearVelocity(-body->getLinearVelocity());
  }
};

struct Bridge {
  sf::physics::PhysicsWorld world{{0, 0, 0}};
  std::vector<sf::physics::BodyId> ids;

  explicit Bridge(const std::vector<Spawn>& field) {
    for (std::size_t i = 0; i < field.size(); ++i) {
      sf::physics::BodyDesc d;
      d.shape = {sf::physics::ShapeKind::Sphere, {kRadius, 0, 0}, {0, 0, 0}};
      d.trigger = true;
      d.has_rigidbody = true;
      d.use_gravity = false;
      d.position = field[i].position;
      d.user = i + 1;
      ids.push_back(world.add(d));
      world.set_velocity(ids.back(), field[i].velocity);
    }
  }

  int step() {
    world.step(kStep);
    return static_cast<int>(world.events().size());
  }

  void turn_round() {
    for (auto id : ids) world.set_velocity(id, -world.velocity(id));
  }
};

template <typename World>
void step_field(benchmark::State& state) {
  World world(make_field(static_cast<int>(state.range(0))));
  world.step();
  int steps = 0;
  long long reported = 0;
  for (auto _ : state) {
    reported += world.step();
    if (++steps % kStepsPerLeg == 0) world.turn_round();
  }
  benchmark::DoNotOptimize(reported);
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(reported) / steps);
}

void BM_RawBulletStep(benchmark::State& state) { step_field<RawBullet>(state); }
void BM_PhysicsWorldStep(benchmark::State& state) { step_field<Bridge>(state); }

}  // namespace

// per_step: touching pairs for raw Bullet, trigger events for PhysicsWorld.
BENCHMARK(BM_RawBulletStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsWorldStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
