// Cost of content: checking every shipped file at start-up (reading and compiling; the
// compiling alone; against it, building every shipped scene for real, and building each
// without the check, compiled as it is first built), creating one template
// instance (an asteroid, the most common spawn), and checking, loading, leaving and tearing
// down a scene of N asteroids, or destroying each of its asteroids in one frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The shipped files, read once, to be put into a fresh Content for each run.
struct ShippedFiles {
  struct Entry {
    std::string name;
    nlohmann::json data;
  };
  std::vector<Entry> scenes, templates, fragments, resources;
  std::vector<std::string> build_order;
  ShippedFiles() {
    namespace fs = std::filesystem;
    const fs::path root(kContentDir);
    auto read = [](const fs::path& p) {
      std::ifstream in(p);
      return nlohmann::json::parse(in);
    };
    build_order = read(root / "build.json")["scenes"].get<std::vector<std::string>>();
    for (const auto& e : fs::directory_iterator(root / "scenes")) scenes.push_back({e.path().stem().string(), read(e.path())});
    for (const auto& e : fs::directory_iterator(root / "templates")) templates.push_back({e.path().stem().string(), read(e.path())});
    for (const auto& e : fs::recursive_directory_iterator(root / "fragments"))
      if (e.path().extension() == ".json") fragments.push_back({fs::relative(e.path(), root).generic_string(), read(e.path())});
    for (const auto& e : fs::recursive_directory_iterator(root / "resources"))
      if (e.path().extension() == ".json")
        resources.push_back({fs::relative(e.path(), root / "resources").replace_extension().generic_string(), read(e.path())});
  }
  std::unique_ptr<Content> fresh() const {
    auto c = std::make_unique<Content>();
    for (const auto& e : scenes) c->add_scene(e.name, e.data);
    for (const auto& e : templates) c->add_template(e.name, e.data);
    for (const auto& e : fragments) c->add_fragment(e.name, e.data);
    for (const auto& e : resources) c->add_resource(e.name, e.data);
    c->set_build_order(build_order);
    return c;
  }
};

// Compiling the shipped content alone, every scene and template, from files already read:
// the start-up check without the reading.
void BM_CompileShipped(benchmark::State& state) {
  const ShippedFiles files;
  for (auto _ : state) {
    state.PauseTiming();
    auto content = files.fresh();
    state.ResumeTiming();
    content->check_all();
    state.PauseTiming();
    content.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompileShipped)->Unit(benchmark::kMillisecond);

// Builds every scene of `content` in build order into one new world, as the game loads them
// (each load takes the one before down); the clock runs for the loads alone.
void time_building_every_scene(benchmark::State& state, const Content& content) {
  Prefs prefs;
  auto world = std::make_unique<World>(content, prefs);
  state.ResumeTiming();
  for (const std::string& name : content.build_order()) world->load_scene_now(name);
  state.PauseTiming();
}

// Building every shipped scene for real: what the start-up check spares the player.
void BM_BuildEveryScene(benchmark::State& state) {
  auto content = Content::load(kContentDir);
  for (auto _ : state) {
    state.PauseTiming();
    time_building_every_scene(state, *content);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildEveryScene)->Unit(benchmark::kMillisecond);

// The same from files read but never checked: each scene compiled as it is first built, as a
// game without the start-up check would. Against the check (BM_CompileShipped) followed by
// BM_BuildEveryScene: what the check adds to a session that plays every scene (the
// templates, which play compiles at their first spawn instead).
void BM_CompileAndBuildEveryScene(benchmark::State& state) {
  const ShippedFiles files;
  for (auto _ : state) {
    state.PauseTiming();
    time_building_every_scene(state, *files.fresh());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompileAndBuildEveryScene)->Unit(benchmark::kMillisecond);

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

// A scene of N asteroids written out in the scene file (the asteroid template's object, N
// times), side by side or all under one parent object; and an empty scene to leave it for.
std::unique_ptr<Content> asteroid_scene(int count, bool under_one_parent) {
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
  if (under_one_parent) objects = nlohmann::json::array({{{"name", "Field"}, {"children", std::move(objects)}}});
  content->add_scene("field", {{"objects", std::move(objects)}});
  content->add_scene("empty", {{"objects", nlohmann::json::array()}});
  content->set_build_order({"field", "empty"});
  return content;
}

void BM_CheckAsteroidScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto content = asteroid_scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    state.ResumeTiming();
    check_everything(*content);
    state.PauseTiming();
    content.reset();  // the files' own JSON goes with it: not the check's cost
    state.ResumeTiming();
  }
}

// What is timed of a scene of N asteroids: building it, leaving it for an empty scene (its
// objects destroyed as a scene change destroys them), the world torn down holding it, or the
// frame that destroys each of its asteroids on its own (a wave cleared).
enum class Part { Build, Leave, TearDown, DestroyEach };

// Runs `step`, timed when it is the part measured (the clock stands otherwise).
template <class F>
void part_of_run(benchmark::State& state, bool measured, F&& step) {
  if (measured) state.ResumeTiming();
  step();
  if (measured) state.PauseTiming();
}

template <Part part>
void BM_AsteroidScene(benchmark::State& state) {
  auto content = asteroid_scene(static_cast<int>(state.range(0)), state.range(1) != 0);
  check_everything(*content);
  for (auto _ : state) {
    state.PauseTiming();
    Prefs prefs;
    auto world = std::make_unique<World>(*content, prefs);
    part_of_run(state, part == Part::Build, [&] { world->load_scene_now("field"); });
    if (part == Part::DestroyEach) {
      world->step(1.0 / 60);
      for (const auto& o : world->objects())
        if (o->name().starts_with("Asteroid")) world->destroy(*o);
      part_of_run(state, true, [&] { world->step(1.0 / 60); });
    }
    if (part == Part::Leave || part == Part::Build)
      part_of_run(state, part == Part::Leave, [&] { world->load_scene_now("empty"); });
    part_of_run(state, part == Part::TearDown, [&] { world.reset(); });
    state.ResumeTiming();
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"asteroids", "under_one_parent"})->Unit(benchmark::kMillisecond)->Iterations(2);
  for (int parent : {0, 1})
    for (int n : {5000, 20000, 50000}) b->Args({n, parent});
}
BENCHMARK(BM_CheckAsteroidScene)->Apply(sizes);
BENCHMARK(BM_AsteroidScene<Part::Build>)->Name("BM_LoadAsteroidScene")->Apply(sizes);
BENCHMARK(BM_AsteroidScene<Part::Leave>)->Name("BM_LeaveAsteroidScene")->Apply(sizes);
BENCHMARK(BM_AsteroidScene<Part::TearDown>)->Name("BM_TearDownAsteroidScene")->Apply(sizes);
BENCHMARK(BM_AsteroidScene<Part::DestroyEach>)->Name("BM_DestroyEachAsteroid")->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
