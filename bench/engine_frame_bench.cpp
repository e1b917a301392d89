// Cost of one engine frame for a field of moving trigger bodies: the physics tick with
// transform sync, the trigger events delivered to a behaviour on each body, and the frame
// ticks. Compare with physics_bench, which steps the same field in Bullet alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "engine/core/physics_sync.h"
#include "engine/core/world.h"

namespace {

using namespace sf;

class overlap_counter : public Behaviour {
  SF_BEHAVIOUR(overlap_counter)
 public:
  int enters = 0, exits = 0;
  void on_trigger_enter(Collider&) override { ++enters; }
  void on_trigger_exit(Collider&) override { ++exits; }
};
const Registration<overlap_counter> reg([](auto& c) {
  c.own("enters", &overlap_counter::enters);
  c.own("exits", &overlap_counter::exits);
});

constexpr float kStep = 0.02f;
constexpr float kRadius = 5;
constexpr int kStepsPerLeg = 100;

void BM_EngineFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Content content;
  Prefs prefs;
  World world(content, prefs, WorldConfig{kStep, 8, 1});
  world.physics().set_gravity({0, 0, 0});
  std::mt19937 rng(1234);  // the same field as physics_bench
  const float side = 20.0f * std::cbrt(static_cast<float>(count));
  std::uniform_real_distribution<float> pos(-side / 2, side / 2), vel(-20, 20);
  std::vector<Ref<RigidBody>> bodies;
  for (int i = 0; i < count; ++i) {
    SceneObject& o = world.create_object("body");
    o.transform().set_position({pos(rng), pos(rng), pos(rng)});
    auto& rb = o.add<RigidBody>();
    rb.use_gravity = false;
    auto& c = o.add<Collider>();
    c.shape = ColliderShape::Sphere;
    c.size = {kRadius, kRadius, kRadius};
    c.trigger = true;
    world.physics_sync().remove(c);  // re-add with the shape set above
    world.physics_sync().add(c);
    o.add<overlap_counter>();
    rb.set_velocity({vel(rng), vel(rng), vel(rng)});
    bodies.emplace_back(&rb);
  }
  world.step(kStep);
  int frames = 0;
  for (auto _ : state) {
    world.step(kStep);
    if (++frames % kStepsPerLeg == 0)
      for (auto& b : bodies) b->set_velocity(-b->velocity());
  }
  state.counters["live_objects"] = static_cast<double>(world.live_objects());
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
