// Drawing cost of whole frames at 1280x720, the GPU's work included: every timed frame
// ends in a finish, so what the clock reads is what the frame cost, not what was queued.
//
//   Trivial/hud:N    clear and swap: the floor of this machine at this moment; with (1)
//                    the HUD alone on it
//   Level1/hud:N     level 1 as shipped at a busy frame (the craft flying forward and
//                    firing at frame 240), with (1) or without (0) its HUD and pads (the
//                    fuel gauge draining every frame)
//   Asteroids5k/...  the same camera and sky with 5,000 asteroids spread in front of it
//
// Mesa's software renderer runs on one thread unless LP_NUM_THREADS says otherwise, so
// the figures compare between runs on a shared machine; compare each row with Trivial of
// the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <imgui.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/window_view.h"
#include "engine/core/world.h"
#include "engine/platform/gl.h"
#include "engine/platform/hud.h"
#include "engine/platform/hud_scene.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window.h"
#include "engine/runtime/game.h"
#include "engine/core/script_actions.h"

namespace {

using namespace sf;
using namespace sf::platform;

constexpr int kBusyFrame = 240;

struct Scene {
  Window window;
  Renderer renderer;
  Hud hud;
  std::unique_ptr<Game> game;
  ScriptedGui gui;
  RenderFrame level, asteroids;
  std::vector<HudItem> hud_items;
  bool ok = false;
};

float rnd(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f;
}

// 5,000 rocks of the level's sizes in a box ahead of the camera, most of them in view.
RenderFrame asteroid_field(const RenderFrame& level) {
  RenderFrame f = level;
  f.items.clear();
  const CameraView& cam = f.camera;
  const glm::vec3 right = cam.rotation * glm::vec3(1, 0, 0), up = cam.up(), fwd = cam.forward();
  unsigned s = 7;
  const char* rocks[] = {"asteroid", "asteroid2", "asteroid3"};
  for (int i = 0; i < 5000; ++i) {
    const float depth = 300 + rnd(s) * 20000;
    const glm::vec3 p = cam.position + fwd * depth + right * ((rnd(s) - 0.5f) * 1.4f * depth) +
                        up * ((rnd(s) - 0.5f) * 0.8f * depth);
    const glm::quat q = glm::angleAxis(rnd(s) * 6.28f, glm::normalize(glm::vec3(rnd(s), rnd(s), 0.3f)));
    const glm::mat4 m = glm::translate(glm::mat4(1), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1), glm::vec3(20 + 100 * rnd(s)));
    f.items.push_back({rocks[i % 3], m});
  }
  return f;
}

Scene& scene() {
  static Scene* s = [] {
    auto* sc = new Scene;
    WindowConfig cfg;
    cfg.offscreen = true;
    std::string error;
    if (!sc->window.open(cfg, &error) || !sc->renderer.init(&error) ||
        !sc->hud.init(sc->window.sdl_window(), sc->window.gl_context())) {
      std::fprintf(stderr, "draw bench: %s\n", error.c_str());
      return sc;
    }
    std::printf("GL %s, %s, LP_NUM_THREADS=%s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), std::getenv("LP_NUM_THREADS"));
    RunOptions options;
    options.scene = "1";
    options.content_dir = SKYFRONT_SOURCE_DIR "/content";
    options.script_file = SKYFRONT_SOURCE_DIR "/tests/scenarios/fly_and_fire.json";
    const std::string prefs = "/tmp/skyfront-draw-bench-prefs";
    options.prefs_dir = prefs;
    sc->game = std::make_unique<Game>(options, 7, prefs);
    ScriptedGui& gui = sc->gui;
    World& world = sc->game->world();
    world.set_gui(&gui);
    sc->game->start();
    for (int f = 1; f <= kBusyFrame; ++f) {
      sc->game->script().apply(world, gui, f);
      world.step(options.dt);
    }
    sc->level = app::build_render_frame(world, sc->game->window_settings().camera_tag);
    sc->asteroids = asteroid_field(sc->level);
    sc->hud_items = collect_hud(world, nullptr);
    std::printf("level 1 at frame %d: %zu items, %zu HUD items\n", kBusyFrame, sc->level.items.size(),
                sc->hud_items.size());
    sc->ok = true;
    return sc;
  }();
  return *s;
}

void frame(Scene& s, const RenderFrame* world, bool with_hud) {
  const InputEvents in = s.window.poll();
  if (world) {
    s.renderer.draw(*world, in.width, in.height);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // as the renderer clears
  }
  if (with_hud) {
    // The fuel gauge drains a little every frame, as in flight.
    for (HudItem& item : s.hud_items)
      if (item.kind == HudItem::Kind::Gauge && item.text == "FUEL") item.value = item.value > 0.2f ? item.value - 1e-4f : 0.9f;
    s.hud.begin_frame(in);
    draw_hud(s.hud, s.hud_items);
    s.hud.end_frame();
  }
  s.window.swap();
  Renderer::finish();
}

void run(benchmark::State& state, const RenderFrame* (*pick)(Scene&)) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  const RenderFrame* f = pick(s);
  const bool with_hud = state.range(0) != 0;
  frame(s, f, with_hud);  // the first draw uploads meshes and bakes the sky
  for (auto _ : state) frame(s, f, with_hud);
  state.counters["draw_calls"] = s.renderer.draw_calls();
  if (with_hud && ImGui::GetDrawData()) {
    state.counters["hud_triangles"] = ImGui::GetDrawData()->TotalIdxCount / 3;
    int cmds = 0;
    for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i) cmds += ImGui::GetDrawData()->CmdLists[i]->CmdBuffer.Size;
    state.counters["hud_draws"] = cmds;
  }
  state.counters["triangles"] = static_cast<double>(s.renderer.triangles());
  state.counters["sky_cells"] = s.renderer.sky_cells();
}

void Trivial(benchmark::State& state) {
  run(state, [](Scene&) -> const RenderFrame* { return nullptr; });
}
void Level1(benchmark::State& state) {
  run(state, [](Scene& s) -> const RenderFrame* { return &s.level; });
}
void Asteroids5k(benchmark::State& state) {
  run(state, [](Scene& s) -> const RenderFrame* { return &s.asteroids; });
}

// The CPU column is the whole process's (the rasteriser's thread included): on a shared
// machine it moves less than the wall clock. The least of several repetitions is the
// figure least disturbed by the others: run with --benchmark_repetitions=N and read the
// "_min" rows.
double least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(Trivial)->Arg(0)->Arg(1)->ArgName("hud")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->ComputeStatistics("min", least);
BENCHMARK(Level1)->Arg(0)->Arg(1)->ArgName("hud")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->ComputeStatistics("min", least);
BENCHMARK(Asteroids5k)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("hud")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", least);

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "1", 0);  // one rasteriser thread unless asked otherwise
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
