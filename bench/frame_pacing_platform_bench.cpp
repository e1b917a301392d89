// Frame pacing of the game in a real window: the desktop loop (one frame, then sleep
// until the next is due) on the wall clock, as a player runs it. Measured: the interval
// between the frames shown (mean, 95th percentile, worst) and the world frames run per
// second of wall time, which must stay 60 whatever the display does.
//
// Needs a display: run it under Xvfb, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" build/default/bench/frame_pacing_platform_bench
// Without one every case says so and is skipped.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_game.h"
#include "engine/runtime/command_line.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// `scene` for `wall_seconds` in a `width`×`height` window.
void BM_PacedWindow(benchmark::State& state, const char* scene, int width, int height) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under Xvfb)");
    for (auto _ : state) {
    }
    return;
  }
  const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "skyfront-pacing-prefs";
  std::filesystem::remove_all(prefs);
  std::ostringstream quiet;
  sf::CommandLine cl = sf::parse_command_line(
      {"--scene", scene, "--seed", "5", "--width", std::to_string(width), "--height", std::to_string(height), "--prefs-dir",
       prefs.string()},
      quiet, quiet);
  cl.run.content_dir = SKYFRONT_SOURCE_DIR "/content";
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  std::vector<double> intervals;
  long long world_frames = 0;
  double wall = 0;
  for (auto _ : state) {
    int status = 0;
    auto game = app::WindowGame::start(cl, status, quiet, quiet);
    if (!game) {
      state.SkipWithError(("cannot start the window: " + quiet.str()).c_str());
      break;
    }
    // The first half second settles the window and the driver; then four seconds count.
    const auto begin = Clock::now();
    auto last_shown = begin;
    bool counting = false;
    long long counted_from = 0;
    Clock::time_point count_start;
    while (seconds(Clock::now() - begin) < 4.5) {
      const long long before = game->frames_run();
      if (!game->one_frame()) break;
      const auto now = Clock::now();
      if (!counting && seconds(now - begin) >= 0.5) {
        counting = true;
        counted_from = game->frames_run();
        count_start = now;
        last_shown = now;
      } else if (counting && game->frames_run() != before) {
        intervals.push_back(seconds(now - last_shown) * 1000.0);
        last_shown = now;
      }
      const double wait = game->seconds_to_next_frame();
      if (wait > 0.001) SDL_Delay(static_cast<Uint32>(std::min(wait, 0.02) * 1000.0));
    }
    world_frames += game->frames_run() - counted_from;
    wall += seconds(Clock::now() - count_start);
    state.SetIterationTime(seconds(Clock::now() - begin));
  }
  if (intervals.empty()) return;
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double v : sorted) sum += v;
  state.counters["mean_ms"] = sum / static_cast<double>(sorted.size());
  state.counters["p95_ms"] = sorted[static_cast<std::size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
  state.counters["worst_ms"] = sorted.back();
  state.counters["shown"] = static_cast<double>(sorted.size());
  state.counters["world_fps"] = wall > 0 ? static_cast<double>(world_frames) / wall : 0;
}

BENCHMARK_CAPTURE(BM_PacedWindow, menu_1280x720, "mainmenu", 1280, 720)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PacedWindow, level1_960x540, "1", 960, 540)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PacedWindow, level1_1280x720, "1", 1280, 720)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
