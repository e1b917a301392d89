// Physics at the shape of the shipped level 1: its own static colliders (ground, hills,
// ridges, the aiming walls and the Boundary trigger volume round the whole level, read from
// content/), the craft, and N asteroids with N/20 jets and N/50 bullets flying through it,
// each with a behaviour that takes its trigger events.
//   LevelFrame     one 60 Hz engine frame (World::step; 0.02 s physics ticks), with the
//                  churn of play: bullets live one second and are fired again from the
//                  craft, and a few asteroids are shot and replaced every frame
//   LoadAsteroids  a world made, N asteroids brought into it and stepped once, then the
//                  world torn down
//   PhysicsLoad    the physics part of that alone: N bodies added, one step, all removed
//   GridFloor      the same frames' pairs found by a plain uniform grid on one thread (exact
//                  distance tests, the pair diff, the moves; no bodies, sweeps or events'
//                  delivery): what a broadphase flat in N costs at the level's density
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/physics_bench_setup.h"
#include "engine/content/content.h"

namespace {

using namespace sf;
using json = nlohmann::json;

constexpr float kFixedStep = 0.02f;
constexpr double kFrame = 1.0 / 60.0;

// ---------------------------------------------------------------- the level's static colliders

struct StaticCollider {
  std::string name;
  ColliderShape shape;
  vec3 size, center, position;
  bool trigger;
  int layer;
};

json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  return json::parse(in);
}

vec3 vec(const json& j, const char* key, vec3 fallback) {
  if (!j.contains(key)) return fallback;
  const json& v = j[key];
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// The level's colliders without a rigid body, following its fragment includes. They are
// neither turned nor scaled; the walk refuses a level whose colliders are.
void collect(const json& objects, const std::filesystem::path& content, vec3 offset, std::vector<StaticCollider>& out) {
  for (const json& o : objects) {
    if (o.contains("include")) {
      const json fragment = read_json(content / o["include"].get<std::string>());
      collect(fragment.is_array() ? fragment : fragment["objects"], content, offset, out);
      continue;
    }
    const vec3 at = offset + vec(o, "position", vec3(0));
    const json components = o.value("components", json::object());
    if (components.contains("collider") && !components.contains("rigidbody")) {
      if (o.contains("rotation") || o.contains("scale")) throw std::runtime_error(o["name"].get<std::string>() + ": turned or scaled");
      const json& c = components["collider"];
      const std::string shape = c.value("shape", "box");
      StaticCollider s{o["name"], shape == "sphere" ? ColliderShape::Sphere : shape == "capsule" ? ColliderShape::Capsule : ColliderShape::Box,
                       vec(c, "size", vec3(1)), vec(c, "center", vec3(0)), at, c.value("trigger", false), c.value("layer", 0)};
      if (c.contains("radius")) s.size.x = c["radius"].get<float>();
      out.push_back(s);
    }
    if (o.contains("children")) collect(o["children"], content, at, out);
  }
}

const std::vector<StaticCollider>& level_one() {
  static const std::vector<StaticCollider> colliders = [] {
    const std::filesystem::path content = std::filesystem::path(SKYFRONT_SOURCE_DIR) / "content";
    std::vector<StaticCollider> out;
    collect(read_json(content / "scenes" / "1.json")["objects"], content, vec3(0), out);
    return out;
  }();
  return colliders;
}

// ---------------------------------------------------------------- the moving ones

// The colliders of the game's templates, and their speeds.
struct Kind {
  bench::MovingSphere sphere;
  float speed;
};
const Kind kAsteroid{{"Asteroid", 200, {0, 0, 0}, false, 0, 0}, 300};
const Kind kJet{{"Jet", 100, {0, -292, 0}, false, 0, 0}, 1500};
const Kind kBullet{{"Bullet", 15, {0, 0, 0}, false, 0, 0}, 6000};
const Kind kCraft{{"Craft", 25, {0, 0, 0}, true, 0, 0}, 0};

// Inside the Boundary volume: x -50,000..45,000, y -2,000..3,000, z -5,000..110,000.
struct Spread {
  std::mt19937 rng{2026};
  std::uniform_real_distribution<float> x{-48000, 43000}, y{-1500, 2500}, z{-3000, 108000}, unit{-1, 1};
  vec3 place() { return {x(rng), y(rng), z(rng)}; }
  vec3 heading() {
    vec3 d{unit(rng), unit(rng) * 0.1f, unit(rng)};
    return glm::normalize(d);
  }
};

SceneObject& spawn(World& world, const Kind& kind, vec3 at, vec3 velocity) { return bench::spawn(world, kind.sphere, at, velocity); }

void build_level(World& world) {
  for (const StaticCollider& s : level_one()) {
    SceneObject& o = world.create_object(s.name);
    o.set_active(false);
    o.transform().set_position(s.position);
    auto& c = o.add<Collider>();
    c.shape = s.shape;
    c.size = s.size;
    c.center = s.center;
    c.trigger = s.trigger;
    c.layer = s.layer;
    o.set_active(true);
  }
}

struct Level {
  Content content;
  Prefs prefs;
  World world{content, prefs, WorldConfig{kFixedStep, 8, 1}};
  Spread spread;
  SceneObject* craft = nullptr;
  std::vector<Ref<SceneObject>> asteroids;
  std::deque<Ref<SceneObject>> bullets;
  std::size_t bullets_per_frame;
  std::size_t shot_per_frame;
  long long frame = 0;

  explicit Level(int n) : bullets_per_frame(std::max<std::size_t>(1, static_cast<std::size_t>(n) / 50 / 60)),
                          shot_per_frame(std::max<std::size_t>(1, static_cast<std::size_t>(n) / 2000)) {
    world.physics().set_gravity({0, 0, 0});
    build_level(world);
    craft = &spawn(world, kCraft, {2000, 0, 0}, vec3(0));
    for (int i = 0; i < n; ++i) asteroids.emplace_back(&spawn(world, kAsteroid, spread.place(), spread.heading() * kAsteroid.speed));
    for (int i = 0; i < n / 20; ++i) spawn(world, kJet, spread.place(), spread.heading() * kJet.speed);
    for (std::size_t i = 0; i < bullets_per_frame * 60; ++i) fire();
    world.step(kFrame);  // everything joins at the end of this frame
  }

  void fire() {
    const vec3 at = craft->transform().position();
    bullets.emplace_back(&spawn(world, kBullet, at + spread.heading() * 100.0f, spread.heading() * kBullet.speed));
  }

  void frame_of_play() {
    // The craft flies on along the level, and round again.
    vec3 p = craft->transform().position();
    p.z = p.z > 100000 ? 0 : p.z + 1500 * static_cast<float>(kFrame);
    craft->transform().set_position(p);
    for (std::size_t i = 0; i < bullets_per_frame; ++i) {
      if (SceneObject* b = bullets.front().get()) world.destroy(*b);
      bullets.pop_front();
      fire();
    }
    for (std::size_t i = 0; i < shot_per_frame; ++i) {
      Ref<SceneObject>& a = asteroids[spread.rng() % asteroids.size()];
      if (SceneObject* o = a.get()) world.destroy(*o);
      a = Ref<SceneObject>(&spawn(world, kAsteroid, spread.place(), spread.heading() * kAsteroid.speed));
    }
    world.step(kFrame);
    ++frame;
  }
};

// ---------------------------------------------------------------- the grid floor

struct FloorSphere {
  vec3 at, velocity;
  float radius;
};

struct GridFloor {
  std::vector<FloorSphere> spheres;
  std::vector<FloorSphere> sorted;  // in bucket order, for reading neighbours from neighbouring memory
  std::vector<std::uint32_t> bucket_of, starts, fill, index;
  std::vector<std::uint64_t> now, before, changed;
  float cell = 0;
  std::uint32_t mask = 0;
  // The Boundary box, which every sphere inside it pairs with.
  const vec3 lo{-50000, -2000, -5000}, hi{45000, 3000, 110000};

  explicit GridFloor(int n) {
    Spread spread;
    const auto add = [&](const Kind& kind, int count) {
      for (int i = 0; i < count; ++i) spheres.push_back({spread.place(), spread.heading() * kind.speed, kind.sphere.radius});
    };
    add(kAsteroid, n);
    add(kJet, n / 20);
    add(kBullet, n / 50);
    cell = 2 * kAsteroid.sphere.radius + 0.01f;
    std::uint32_t buckets = 1;
    while (buckets < 2 * spheres.size()) buckets *= 2;
    mask = buckets - 1;
  }

  std::uint32_t bucket(glm::ivec3 c) const {
    return (static_cast<std::uint32_t>(c.x) * 73856093u ^ static_cast<std::uint32_t>(c.y) * 19349663u ^
            static_cast<std::uint32_t>(c.z) * 83492791u) & mask;
  }
  glm::ivec3 cell_at(vec3 p) const { return glm::ivec3(glm::floor(p / cell)); }

  std::size_t step() {
    const auto n = static_cast<std::uint32_t>(spheres.size());
    bucket_of.resize(n);
    index.resize(n);
    sorted.resize(n);
    starts.assign(mask + 2, 0);
    for (std::uint32_t i = 0; i < n; ++i) ++starts[(bucket_of[i] = bucket(cell_at(spheres[i].at))) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    fill.assign(starts.begin(), starts.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t slot = fill[bucket_of[i]]++;
      sorted[slot] = spheres[i];
      index[slot] = i + 1;  // 0 is the Boundary
    }
    static constexpr int kAhead[13][3] = {{1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0},  {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},
                                          {-1, 0, 1}, {0, 0, 1},  {1, 0, 1},  {-1, 1, 1}, {0, 1, 1},   {1, 1, 1}};
    const auto touch = [&](std::uint32_t a, std::uint32_t b) {
      const vec3 d = sorted[a].at - sorted[b].at;
      const float reach = sorted[a].radius + sorted[b].radius + 0.01f;
      if (glm::dot(d, d) <= reach * reach)
        now.push_back((std::uint64_t{std::min(index[a], index[b])} << 32) | std::max(index[a], index[b]));
    };
    for (std::uint32_t a = 0; a < n; ++a) {
      const glm::ivec3 c = cell_at(sorted[a].at);
      for (std::uint32_t b = a + 1; b < starts[bucket(c) + 1]; ++b) touch(a, b);
      for (const auto& d : kAhead) {
        const std::uint32_t k = bucket(c + glm::ivec3(d[0], d[1], d[2]));
        for (std::uint32_t b = starts[k]; b < starts[k + 1]; ++b) touch(a, b);
      }
      if (glm::all(glm::greaterThan(sorted[a].at, lo)) && glm::all(glm::lessThan(sorted[a].at, hi))) now.push_back(index[a]);
    }
    // The moves, wrapping round the Boundary so that the field keeps its density.
    for (FloorSphere& s : spheres) {
      s.at += s.velocity * kFixedStep;
      for (int k = 0; k < 3; ++k)
        if (s.at[k] < lo[k]) s.at[k] += hi[k] - lo[k];
        else if (s.at[k] > hi[k]) s.at[k] -= hi[k] - lo[k];
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    changed.clear();
    std::set_symmetric_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(changed));
    std::swap(now, before);
    now.clear();
    return changed.size();
  }
};

// The frames the benchmark times, in a function of their own so that a profiler can be
// told to count them alone (callgrind's --toggle-collect=*timed_frame*).
[[gnu::noinline]] void timed_frame(Level& level) { level.frame_of_play(); }

void BM_LevelFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Level level(n);
  for (int i = 0; i < 30; ++i) level.frame_of_play();  // past the first frames' new pairs
  for (auto _ : state) timed_frame(level);
  state.counters["bodies"] = static_cast<double>(level.world.physics().body_count());
  // Seconds of frame per asteroid.
  state.counters["per_asteroid"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GridFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  GridFloor floor(n);
  double behind = 0;  // the engine's fixed steps: 0.02 s of physics per step, 1/60 s per frame
  std::size_t changes = 0;
  const auto frame = [&] {
    for (behind += kFrame; behind >= kFixedStep; behind -= kFixedStep) changes += floor.step();
  };
  for (int i = 0; i < 31; ++i) frame();
  for (auto _ : state) frame();
  benchmark::DoNotOptimize(changes);
  state.counters["per_asteroid"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadAsteroids(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Content content;
    Prefs prefs;
    auto world = std::make_unique<World>(content, prefs, WorldConfig{kFixedStep, 8, 1});
    build_level(*world);
    Spread spread;
    for (int i = 0; i < n; ++i) spawn(*world, kAsteroid, spread.place(), spread.heading() * kAsteroid.speed);
    world->step(kFrame);
    world->step(kFrame);  // the bodies joined at the end of the first; this one meets their pairs
    world.reset();
  }
}

void BM_PhysicsLoad(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    physics::PhysicsWorld world({0, 0, 0});
    std::vector<physics::BodyId> ids;
    for (const StaticCollider& s : level_one()) {
      physics::BodyDesc d;
      d.shape = {s.shape == ColliderShape::Sphere ? physics::ShapeKind::Sphere : physics::ShapeKind::Box, s.size, s.center};
      d.trigger = s.trigger;
      d.layer = s.layer;
      d.position = s.position;
      ids.push_back(world.add(d));
    }
    Spread spread;
    for (int i = 0; i < n; ++i) {
      const vec3 at = spread.place();
      ids.push_back(bench::add_sphere(world, kAsteroid.sphere.radius, at, spread.heading() * kAsteroid.speed, 0));
    }
    world.step(kFixedStep);
    for (physics::BodyId id : ids) world.remove(id);
  }
}

}  // namespace

BENCHMARK(BM_LevelFrame)->ArgName("asteroids")->Arg(182)->Arg(1000)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFloor)->ArgName("asteroids")->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAsteroids)->ArgName("asteroids")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsLoad)->ArgName("asteroids")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
