#include "app/window_game.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

#include "app/window_view.h"
#include "engine/ads/ad_service.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/platform/effects.h"
#include "engine/platform/hud.h"
#include "engine/platform/image_io.h"
#include "engine/platform/presenter.h"
#include "engine/platform/renderer.h"
#include "engine/platform/start_up_log.h"
#include "engine/platform/window.h"
#include "engine/runtime/recording.h"
#include "engine/runtime/run_files.h"
#include "engine/runtime/runner.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

std::string user_prefs_dir() {
  if (char* p = SDL_GetPrefPath("skyfront", "skyfront")) {
    std::string dir(p);
    SDL_free(p);
    return dir;
  }
  return sf::Prefs::default_dir();
}

// What the player gives the game, written to the session's recording.
struct RecordedInput : sf::platform::InputRecorder {
  explicit RecordedInput(sf::Recording* r) : recording(r) {}
  void axis(const std::string& name, float value) override { recording->axis(name, value); }
  void button(const std::string& name, bool held) override { recording->button(name, held); }
  void mouse(int index, bool held) override { recording->mouse(index, held); }
  void key(const std::string& name, bool held) override { recording->key(name, held); }
  void control(const std::string& path, bool held) override { recording->control(path, held); }
  sf::Recording* recording;
};

// A browser holds sound until the player first touches the page, so there the clips and
// the first track (which take longer to make than everything else before the first
// frame) are made once the first frame is up. A desktop starts its sound with the window.
#if defined(__EMSCRIPTEN__)
constexpr bool kSoundAfterFirstFrame = true;
#else
constexpr bool kSoundAfterFirstFrame = false;
#endif

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// Everything the frame loop uses lives here, on the heap.
struct WindowGame::State {
  explicit State(const sf::CommandLine& c) : cl(c), screenshot_mode(!c.screenshot.empty()) {}

  sf::CommandLine cl;
  bool screenshot_mode;
  bool screenshot_taken = false;
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;

  sf::platform::Window window;
  sf::platform::Renderer renderer;
  sf::platform::Hud hud;
  sf::platform::Audio audio;
  sf::platform::VisualEffects effects;  // what the picture adds to hits and kills
  // Declared after the platform, so the world goes first.
  std::unique_ptr<sf::Game> game;
  std::unique_ptr<sf::TraceFile> trace;
  std::unique_ptr<sf::Recording> recording;
  std::unique_ptr<RecordingGui> gui;
  sf::ScriptedGui script_gui;  // receives the GUI entries of a script played in the window

  std::unique_ptr<sf::platform::Presenter> presenter;
  std::unique_ptr<RecordedInput> recorded_input;
  bool paced = false;  // on the wall clock, 60 frames a second (an interactive session)
  Clock::time_point started = Clock::now();
  std::function<double()> clock;  // the pacer's clock when the platform gives one
  std::set<std::string> held_by_script;  // controls the script holds down
  bool show_overlay = false;
  bool drawn = false;  // a frame is on screen
  bool sound_started = false;
  float sim_ms = 0, draw_ms = 0, frame_ms = 16;
  double sim_total = 0, draw_total = 0, draw_worst = 0, sim_worst = 0;
  Clock::time_point last = Clock::now();
  long long frame = 0;
  long long last_frame = LLONG_MAX;
  int status = sf::kExitOk;

  double now() const { return clock ? clock() : seconds_since(started); }
  void open(std::uint64_t fallback_seed);
  void start_sound() {
    audio.init();
    if (presenter) presenter->set_audio(&audio);
    sound_started = true;
  }
  double frame_time();
  void apply_script();
  bool take_screenshot(std::size_t items);
};

void WindowGame::State::open(std::uint64_t fallback_seed) {
  game = std::make_unique<sf::Game>(cl.run, fallback_seed, user_prefs_dir());
  // Screenshots are taken on machines without a sound card: go straight to silence.
  if (screenshot_mode) setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (game->prefs().problem()) *err << "skyfront: " << *game->prefs().problem() << "\n";

  sf::platform::WindowConfig config;
  config.width = cl.width;
  config.height = cl.height;
  config.fullscreen = cl.fullscreen;
  config.offscreen = screenshot_mode;
  std::string error;
  if (!window.open(config, &error)) throw sf::RunFailure("cannot open a window: " + error);
  if (!renderer.init(&error)) throw sf::RunFailure("cannot start the renderer: " + error);
  hud.init(window.sdl_window(), window.gl_context());
  if (!kSoundAfterFirstFrame) start_sound();

  sf::platform::EffectsTuning tuning;
  tuning.names = game->window_settings().effects;
  effects = sf::platform::VisualEffects(tuning);

  sf::World& world = game->world();
  if (!cl.record_file.empty())
    recording = std::make_unique<sf::Recording>(cl.record_file, game->seed(), game->start_scene(), game->fixed_step(),
                                                game->prefs().all());
  gui = std::make_unique<RecordingGui>(hud, recording.get());
  world.set_gui(gui.get());
  world.log_sink = sf::platform::game_log;
  world.failure_sink = sf::platform::report_problem;
  trace = std::make_unique<sf::TraceFile>(world, cl.run.trace_file);
  if (game->prefs().problem()) world.emit({{"event", "log"}, {"text", *game->prefs().problem()}});
  if (recording) recording->save();  // a folder that cannot take the recording says so now

  const bool limited = cl.run.frames >= 0 || cl.run.seconds >= 0 || !game->script().recorded().frame_times.empty();
  if (limited) last_frame = game->frames_to_run(cl.run);
  else if (screenshot_mode) last_frame = cl.screenshot_frame;
  // An interactive session runs on the wall clock; screenshots, scripts with their own
  // frame times and runs of a set length keep the frame-for-frame run of the runner.
  paced = !screenshot_mode && !cl.dt_given && !limited;
  presenter = std::make_unique<sf::platform::Presenter>(
      world, game->content().settings(),
      [this, tag = game->window_settings().camera_tag](const sf::World& w) {
        sf::platform::RenderFrame picture = build_render_frame(w, tag);
        const float height = hud.display_size().y;
        effects.apply(w, picture, height > 0 ? height : 720.0f);
        return picture;
      },
      sf::platform::PresenterOptions{paced});
  if (sound_started) presenter->set_audio(&audio);
  if (recording) {
    recorded_input = std::make_unique<RecordedInput>(recording.get());
    presenter->input().set_recorder(recorded_input.get());
  }
  game->start();
}

double WindowGame::State::frame_time() {
  const auto now = Clock::now();
  double dt = std::chrono::duration<double>(now - last).count();
  last = now;
  const auto& recorded = game->script().recorded().frame_times;
  if (frame <= static_cast<long long>(recorded.size())) return game->frame_time(cl.run, frame);
  if (screenshot_mode || cl.dt_given) return cl.run.dt;
  return std::clamp(dt, 0.0005, 0.1);  // a stall does not fling the craft across the level
}

void WindowGame::State::apply_script() {
  const sf::Script& script = game->script();
  script.apply(game->world(), script_gui, static_cast<int>(frame));
  for (const auto& e : script.entries())
    if (e.frame == frame && e.action.contains("control")) {
      const std::string path = e.action["control"].get<std::string>();
      if (e.action["held"].get<bool>()) held_by_script.insert(path);
      else held_by_script.erase(path);
    }
}

bool WindowGame::State::take_screenshot(std::size_t items) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!window.read_pixels(rgba, w, h) || !sf::platform::write_png(cl.screenshot, rgba, w, h)) {
    *err << "skyfront: --screenshot: cannot write " << cl.screenshot << "\n";
    status = sf::kExitFailedWrite;
    return false;
  }
  screenshot_taken = true;
  *out << "screenshot of frame " << frame << " (" << w << "x" << h << ", scene \"" << game->world().scene_name() << "\", "
       << renderer.draw_calls() << " draw calls, " << items << " items) written to " << cl.screenshot << "\n";
  char line[160];
  std::snprintf(line, sizeof line, "frame times over %lld frames: simulation %.2f ms (worst %.2f), drawing %.2f ms (worst %.2f)\n",
                frame, sim_total / frame, sim_worst, draw_total / frame, draw_worst);
  *out << line << std::flush;
  return true;
}

WindowGame::WindowGame(std::unique_ptr<State> state) : s_(std::move(state)) {}
WindowGame::~WindowGame() {
  if (s_) s_->audio.shutdown();
}

long long WindowGame::frames_run() const { return s_->frame; }
const sf::World& WindowGame::world() const { return s_->game->world(); }
glm::vec4 WindowGame::drawn_rect(const sf::Control& control) const {
  return s_->presenter ? s_->presenter->input().rect_of(control) : control.rect;
}
sf::platform::Audio& WindowGame::audio() { return s_->audio; }
void WindowGame::last_frame_times(float& sim_ms, float& draw_ms) const {
  sim_ms = s_->sim_ms;
  draw_ms = s_->draw_ms;
}

std::unique_ptr<WindowGame> WindowGame::start(const sf::CommandLine& command_line, int& status, std::ostream& out,
                                              std::ostream& err) {
  auto state = std::make_unique<State>(command_line);
  state->out = &out;
  state->err = &err;
  try {
    const auto clock_seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    state->open(state->screenshot_mode ? 1 : clock_seed);
  } catch (const std::exception& e) {
    status = sf::report_failure(e, err);
    return nullptr;
  }
  status = sf::kExitOk;
  return std::unique_ptr<WindowGame>(new WindowGame(std::move(state)));
}

bool WindowGame::one_frame() {
  State& s = *s_;
  sf::World& world = s.game->world();
  if (world.quit_requested() || s.frame >= s.last_frame || s.status != sf::kExitOk) return false;
  try {
    if (s.drawn && !s.sound_started) s.start_sound();
    sf::platform::InputEvents in = s.window.poll();
    if (in.quit) return false;
    const double now = s.now();
    const sf::platform::WindowRequests asked = s.presenter->take(in);
    if (asked.toggle_overlay) s.show_overlay = !s.show_overlay;
    if (asked.toggle_fullscreen) s.window.set_fullscreen(!s.window.fullscreen());
    const glm::vec2 screen{static_cast<float>(in.width), static_cast<float>(in.height)};

    // The world's frames due now: 60 a second whatever the display; none while the
    // last picture of a scene holds.
    const int due = s.presenter->frames_due(now);
    if (due == 0 && !s.presenter->animating(now)) return true;
    s.hud.begin_frame(in);
    const auto t0 = Clock::now();
    for (int i = 0; i < due && s.frame < s.last_frame && !world.quit_requested(); ++i) {
      ++s.frame;
      const double dt = s.paced ? s.presenter->frame_seconds() : s.frame_time();
      s.frame_ms = static_cast<float>(dt * 1000.0);
      if (s.recording) {
        s.recording->begin_frame(s.frame);
        const glm::vec2 size = s.gui->screen_size();
        s.recording->screen(size.x, size.y);
      }
      s.apply_script();
      s.presenter->input().held_by_script = s.held_by_script;
      s.presenter->input().set_gui_holds_pointer(s.hud.gui_holds_pointer());
      s.presenter->set_blocked(sf::ads::AdService::instance().showing().active);
      s.presenter->before_step(now);
      world.step(dt);
      s.gui->end_frame();
      if (s.recording) s.recording->frame_time(dt);
      s.presenter->after_step(now);
    }
    const auto t1 = Clock::now();
    const auto& render_frame = s.presenter->picture(now);
    s.renderer.draw(render_frame, in.width, in.height);
    s.presenter->draw_hud(s.hud, now);
    if (draw_advert_overlay(s.hud, screen, asked.close_advert)) {
      s.presenter->advert_closed();
      if (s.recording) s.recording->next_frame({{"ad", {{"action", "close"}}}});
    }
    if (s.show_overlay)
      s.hud.overlay(s.frame_ms, s.sim_ms, s.draw_ms, world.physics_ticks_last_frame(), static_cast<int>(world.live_objects()),
                    s.renderer.draw_calls());
    s.hud.end_frame();
    s.renderer.finish();  // the drawing time includes the GPU's work
    const auto t2 = Clock::now();
    s.sim_ms = std::chrono::duration<float, std::milli>(t1 - t0).count();
    s.draw_ms = std::chrono::duration<float, std::milli>(t2 - t1).count();
    s.sim_total += s.sim_ms;
    s.draw_total += s.draw_ms;
    s.sim_worst = std::max<double>(s.sim_worst, s.sim_ms);
    s.draw_worst = std::max<double>(s.draw_worst, s.draw_ms);

    if (s.screenshot_mode && s.frame == s.cl.screenshot_frame && !s.take_screenshot(render_frame.items.size())) return false;
    s.window.swap();
    s.drawn = true;
    // A long session keeps its recording on disk as it goes: a crash leaves all but the last seconds.
    if (s.recording && s.frame % 600 == 0) s.recording->save();
    return true;
  } catch (const std::exception& e) {
    s.status = sf::report_failure(e, *s.err);
    return false;
  }
}

double WindowGame::seconds_to_next_frame() const {
  return s_->presenter->wait(s_->now());
}

void WindowGame::set_clock(std::function<double()> seconds) { s_->clock = std::move(seconds); }

int WindowGame::finish() {
  State& s = *s_;
  // Each file on its own: a dump that cannot be written still leaves the recording's last
  // seconds and the trace's end on disk.
  auto attempt = [&s](auto write) {
    try {
      write();
    } catch (const std::exception& e) {
      const int status = sf::report_failure(e, *s.err);
      if (s.status == sf::kExitOk) s.status = status;
    }
  };
  // A run that quit before its screenshot frame has not done what it was asked.
  if (s.screenshot_mode && !s.screenshot_taken && s.status == sf::kExitOk) {
    *s.err << "skyfront: --screenshot: the run ended at frame " << s.frame << ", before --screenshot-frame "
           << s.cl.screenshot_frame << "; " << s.cl.screenshot << " is not written\n";
    s.status = sf::kExitFailedWrite;
  }
  attempt([&] { sf::write_dump(s.game->world(), s.cl.run.dump_file); });
  attempt([&] { s.trace->finish(); });
  attempt([&] {
    if (s.recording) s.recording->save();
  });
  return s.status;
}

int run_window(const sf::CommandLine& command_line, std::ostream& out, std::ostream& err) {
  int status = sf::kExitOk;
  std::unique_ptr<WindowGame> game = WindowGame::start(command_line, status, out, err);
  if (!game) return status;
  while (game->one_frame()) {
    // Between frames, the desktop sleeps rather than spin (a display that does not hold
    // the loop to its refresh, or a frame not due yet).
    const double wait = game->seconds_to_next_frame();
    if (wait > 0.001) SDL_Delay(static_cast<Uint32>(std::min(wait, 0.02) * 1000.0));
  }
  return game->finish();
}

}  // namespace app
