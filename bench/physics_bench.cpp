// One physics step for a field of moving trigger spheres (about 0.25 touching pairs per
// sphere), with or without one trigger box enclosing the whole field, measured four ways
// side by side:
//   EngineFrame           World::step: transform sync, PhysicsWorld::step, events to a
//                         behaviour on each body, frame ticks
//   PhysicsWorld          the engine's physics world alone, with its events
//   BulletCollisionWorld  Bullet's collision world doing the same work: the same
//                         broadphase and velocity prediction, the same exact overlap test
//                         on its pair list, positions moved by their velocity, the sorted
//                         pair list diffed into enter/exit events
//   Grid                  a plain uniform grid, one thread: the lower bound for that work
// Arguments: sphere count, then 1 for the enclosing volume.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/physics_bench_setup.h"
#include "engine/content/content.h"
#include "engine/physics/overlap.h"

namespace {

using namespace sf;
using PairKey = std::uint64_t;

constexpr float kStep = 0.02f;
constexpr float kRadius = 5;
constexpr int kStepsPerLeg = 100;  // velocities turn round so the field stays the same size
constexpr btScalar kTouchSlop = 0.01f;

struct Spawn {
  glm::vec3 position, velocity;
};

struct Field {
  std::vector<Spawn> spheres;
  float side = 0;  // the field fills a cube of this side round the origin
  bool enclosed = false;
  glm::vec3 volume_half() const { return glm::vec3(side); }  // twice the field: room to wander
};

Field make_field(const benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Field f;
  f.enclosed = state.range(1) != 0;
  std::mt19937 rng(1234);
  f.side = 20.0f * std::cbrt(static_cast<float>(count));
  std::uniform_real_distribution<float> pos(-f.side / 2, f.side / 2), vel(-20, 20);
  f.spheres.resize(count);
  for (Spawn& s : f.spheres) {
    s.position = {pos(rng), pos(rng), pos(rng)};
    s.velocity = {vel(rng), vel(rng), vel(rng)};
  }
  return f;
}

// Exits first, then enters, in pair order: the events the engine raises.
int diff_pairs(std::vector<PairKey>& now, std::vector<PairKey>& before) {
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  std::vector<PairKey> changed;
  std::set_symmetric_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(changed));
  std::swap(now, before);
  now.clear();
  return static_cast<int>(changed.size());
}

PairKey pair_key(std::uint32_t a, std::uint32_t b) {
  const auto [lo, hi] = std::minmax(a, b);
  return (static_cast<PairKey>(lo) << 32) | hi;
}

// ---------------------------------------------------------------- the engine

struct Engine {
  Content content;
  Prefs prefs;
  World world{content, prefs, WorldConfig{kStep, 8, 1}};
  std::vector<Ref<RigidBody>> bodies;

  explicit Engine(const Field& field) {
    world.physics().set_gravity({0, 0, 0});
    if (field.enclosed) {
      SceneObject& o = world.create_object("volume");
      o.set_active(false);  // its body is built once its fields are set
      auto& c = o.add<Collider>();
      c.size = field.volume_half() * 2.0f;
      c.trigger = true;
      o.set_active(true);
    }
    for (const Spawn& s : field.spheres)
      bodies.emplace_back(bench::spawn(world, {"body", kRadius}, s.position, s.velocity).get<RigidBody>().get());
    world.step(kStep);  // the bodies join at the end of this frame
  }

  // Not inlined, so that a profiler can count the measured frames alone.
  [[gnu::noinline]] int step() {
    world.step(kStep);
    return 0;
  }

  void turn_round() {
    for (auto& b : bodies) b->set_velocity(-b->velocity());
  }
};

struct Physics {
  physics::PhysicsWorld world{{0, 0, 0}};
  std::vector<physics::BodyId> ids;

  explicit Physics(const Field& field) {
    if (field.enclosed) {
      physics::BodyDesc d;
      d.shape = {physics::ShapeKind::Box, field.volume_half() * 2.0f, {0, 0, 0}};
      d.trigger = true;
      d.user = 1u << 30;
      world.add(d);
    }
    for (std::size_t i = 0; i < field.spheres.size(); ++i)
      ids.push_back(bench::add_sphere(world, kRadius, field.spheres[i].position, field.spheres[i].velocity, i + 1));
  }

  [[gnu::noinline]] int step() {
    world.step(kStep);
    return static_cast<int>(world.events().size());
  }

  void turn_round() {
    for (auto id : ids) world.set_velocity(id, -world.velocity(id));
  }
};

// ---------------------------------------------------------------- Bullet's collision world

struct PairGatherer : btCollisionDispatcher {
  explicit PairGatherer(btCollisionConfiguration* c) : btCollisionDispatcher(c) { setNearCallback(&near); }

  static void near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo&) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto& self = static_cast<PairGatherer&>(dispatcher);
    const auto& pa = self.primitives[static_cast<std::size_t>(a->getUserIndex())];
    const auto& pb = self.primitives[static_cast<std::size_t>(b->getUserIndex())];
    if (physics::detail::overlaps({pa, a->getWorldTransform()}, {pb, b->getWorldTransform()}, kTouchSlop))
      self.now.push_back(pair_key(static_cast<std::uint32_t>(a->getUserIndex()), static_cast<std::uint32_t>(b->getUserIndex())));
  }

  std::vector<physics::detail::LocalPrimitive> primitives;  // by user index
  std::vector<PairKey> now;
};

struct BulletCollisionWorld {
  btDefaultCollisionConfiguration configuration;
  PairGatherer dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  btSphereShape sphere{kRadius};
  std::unique_ptr<btBoxShape> volume_shape;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btCollisionObject*> moving;
  std::vector<btVector3> velocities;
  std::vector<PairKey> before;

  explicit BulletCollisionWorld(const Field& field) {
    broadphase.setVelocityPrediction(1);
    world.setForceUpdateAllAabbs(false);
    if (field.enclosed) {
      const glm::vec3 half = field.volume_half();
      volume_shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
      add(volume_shape.get(), {physics::detail::Primitive::Box, btVector3(half.x, half.y, half.z)}, {0, 0, 0}, false);
    }
    for (const Spawn& s : field.spheres) {
      add(&sphere, {physics::detail::Primitive::Sphere, btVector3(kRadius, 0, 0)}, s.position, true);
      velocities.emplace_back(s.velocity.x, s.velocity.y, s.velocity.z);
    }
  }

  void add(btCollisionShape* shape, physics::detail::LocalPrimitive primitive, glm::vec3 at, bool moves) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->getWorldTransform().setOrigin({at.x, at.y, at.z});
    o->setUserIndex(static_cast<int>(dispatcher.primitives.size()));
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | (moves ? 0 : btCollisionObject::CF_STATIC_OBJECT));
    if (!moves) o->setActivationState(ISLAND_SLEEPING);
    dispatcher.primitives.push_back(primitive);
    // Moving spheres meet everything; the volume meets only what moves.
    world.addCollisionObject(o.get(), moves ? 2 : 1, moves ? 3 : 2);
    if (moves) moving.push_back(o.get());
    objects.push_back(std::move(o));
  }

  // Pairs are found at the poses the step starts from, then the bodies move: the same
  // order as the engine's.
  int step() {
    world.performDiscreteCollisionDetection();
    for (std::size_t i = 0; i < moving.size(); ++i) {
      btTransform& pose = moving[i]->getWorldTransform();
      pose.setOrigin(pose.getOrigin() + velocities[i] * kStep);
    }
    return diff_pairs(dispatcher.now, before);
  }

  void turn_round() {
    for (auto& v : velocities) v = -v;
  }
};

// ---------------------------------------------------------------- the grid floor

struct Grid {
  std::vector<glm::vec3> position, velocity;
  bool enclosed;
  glm::vec3 volume_half;
  float cell = 2 * kRadius;
  std::uint32_t mask;
  std::vector<std::uint32_t> cell_of, start, fill, order;
  std::vector<glm::vec3> sorted;  // positions in bucket order
  std::vector<PairKey> now, before;

  explicit Grid(const Field& field) : enclosed(field.enclosed), volume_half(field.volume_half()) {
    for (const Spawn& s : field.spheres) {
      position.push_back(s.position);
      velocity.push_back(s.velocity);
    }
    std::uint32_t buckets = 1;
    while (buckets < 2 * position.size()) buckets *= 2;
    mask = buckets - 1;
    start.resize(buckets + 1);
  }

  glm::ivec3 cell_at(glm::vec3 p) const { return glm::ivec3(glm::floor(p / cell)); }
  std::uint32_t hash(glm::ivec3 c) const {
    return (static_cast<std::uint32_t>(c.x) * 73856093u ^ static_cast<std::uint32_t>(c.y) * 19349663u ^
            static_cast<std::uint32_t>(c.z) * 83492791u) & mask;
  }

  int step() {
    const std::uint32_t n = static_cast<std::uint32_t>(position.size());
    // Bucket every sphere by its cell (a counting sort), its position copied in bucket
    // order so neighbours are read from neighbouring memory.
    cell_of.resize(n);
    order.resize(n);
    sorted.resize(n);
    std::fill(start.begin(), start.end(), 0);
    for (std::uint32_t i = 0; i < n; ++i) ++start[(cell_of[i] = hash(cell_at(position[i]))) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    fill.assign(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t k = fill[cell_of[i]]++;
      order[k] = i;
      sorted[k] = position[i];
    }
    // Each sphere, in bucket order, against those after it in its own cell's bucket and
    // all of the 13 neighbouring cells on one side (cells that share a bucket may give a
    // pair twice; the diff drops the copy).
    static constexpr int kHalf[13][3] = {{1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0},   {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},
                                         {-1, 0, 1}, {0, 0, 1},  {1, 0, 1},  {-1, 1, 1},  {0, 1, 1},   {1, 1, 1}};
    const float reach2 = (2 * kRadius + kTouchSlop) * (2 * kRadius + kTouchSlop);
    const auto meet = [&](std::uint32_t a, std::uint32_t b) {
      const glm::vec3 d = sorted[a] - sorted[b];
      if (glm::dot(d, d) <= reach2) now.push_back(pair_key(order[a] + 1, order[b] + 1));
    };
    for (std::uint32_t a = 0; a < n; ++a) {
      const glm::ivec3 c = cell_at(sorted[a]);
      const std::uint32_t own = hash(c);
      for (std::uint32_t b = a + 1; b < start[own + 1]; ++b) meet(a, b);
      for (const auto& o : kHalf) {
        const std::uint32_t bucket = hash(c + glm::ivec3(o[0], o[1], o[2]));
        for (std::uint32_t b = start[bucket]; b < start[bucket + 1]; ++b) meet(a, b);
      }
      if (enclosed) {
        const glm::vec3 outside = glm::max(glm::abs(sorted[a]) - volume_half, glm::vec3(0));
        if (glm::dot(outside, outside) <= (kRadius + kTouchSlop) * (kRadius + kTouchSlop)) now.push_back(pair_key(0, order[a] + 1));
      }
    }
    for (std::uint32_t i = 0; i < n; ++i) position[i] += velocity[i] * kStep;
    return diff_pairs(now, before);
  }

  void turn_round() {
    for (auto& v : velocity) v = -v;
  }
};

template <typename Stepper>
void step_field(benchmark::State& state) {
  Stepper stepper(make_field(state));
  stepper.step();
  int steps = 0;
  long long reported = 0;
  for (auto _ : state) {
    reported += stepper.step();
    if (++steps % kStepsPerLeg == 0) stepper.turn_round();
  }
  benchmark::DoNotOptimize(reported);
  state.counters["events_per_step"] = benchmark::Counter(static_cast<double>(reported) / steps);
}

void BM_EngineFrame(benchmark::State& state) { step_field<Engine>(state); }
void BM_PhysicsWorld(benchmark::State& state) { step_field<Physics>(state); }
void BM_BulletCollisionWorld(benchmark::State& state) { step_field<BulletCollisionWorld>(state); }
void BM_Grid(benchmark::State& state) { step_field<Grid>(state); }

void field_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"spheres", "volume"});
  for (int volume : {0, 1})
    for (int n : {1000, 10000}) b->Args({n, volume});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Apply(field_args);
BENCHMARK(BM_PhysicsWorld)->Apply(field_args);
BENCHMARK(BM_BulletCollisionWorld)->Apply(field_args);
BENCHMARK(BM_Grid)->Apply(field_args);

BENCHMARK_MAIN();
