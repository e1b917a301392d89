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
#include <benchmark/benchmark.h>

#include <deque>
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
BENCHMARK(BM_LoadAsteroids)->ArgName("asteroids")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsLoad)->ArgName("asteroids")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
