// Cost of content: checking every shipped file at start-up, creating one template
// instance (an asteroid, the most common spawn), and loading a scene of N asteroids.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/content/content.h"
#include "engine/core/world.h"

namespace {

using namespace sf;

const std::string kContentDir = std::string(SKYFRONT_SOURCE_DIR) + "/content";

// Checks every scene and template the way the game does before play starts: compiling them.
void check_everything(const Content& content) { content.check_all(); }

// Reading and compiling the shipped content.
void BM_StartupCheck(benchmark::State& state) {
  for (auto _ : state) {
    auto content = Content::load(kContentDir);
    benchmark::DoNotOptimize(content.get());
  }
}
BENCHMARK(BM_StartupCheck)->Unit(benchmark::kMillisecond);

// One asteroid instance, created into a world that already holds a scene.
void BM_SpawnAsteroid(benchmark::State& state) {
  auto content = Content::load(kContentDir);
  const Template asteroid = content->find_template("asteroid");
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Prefs prefs;
      auto world = std::make_unique<World>(*content, prefs);
      state.ResumeTiming();
      for (int i = 0; i < kBatch; ++i) world->instantiate(asteroid, {float(i % 40) * 500, 0, float(i / 40) * 500});
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SpawnAsteroid)->Unit(benchmark::kMillisecond);

// A scene of N asteroids written out in the scene file (the asteroid template's object, N times).
std::unique_ptr<Content> asteroid_scene(int count) {
  auto content = Content::load(kContentDir);
  std::ifstream in(kContentDir + "/templates/asteroid.json");
  const nlohmann::json rock = nlohmann::json::parse(in);
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    nlohmann::json o = rock;
    o["name"] = "Asteroid" + std::to_string(i);
    o["position"] = {float(i % 200) * 450, float((i / 200) % 10) * 450, float(i / 2000) * 450};
    objects.push_back(std::move(o));
  }
  content->add_scene("field", {{"objects", std::move(objects)}});
  content->set_build_order({"field"});
  return content;
}

void BM_CheckAsteroidScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto content = asteroid_scene(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    check_everything(*content);
  }
}
BENCHMARK(BM_CheckAsteroidScene)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadAsteroidScene(benchmark::State& state) {
  auto content = asteroid_scene(static_cast<int>(state.range(0)));
  check_everything(*content);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Prefs prefs;
      auto world = std::make_unique<World>(*content, prefs);
      state.ResumeTiming();
      world->load_scene_now("field");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAsteroidScene)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
