// The game in a window: the same content, behaviours and frame loop as the headless
// runner, with the platform layer on top (SDL2 window and input, renderer, HUD, audio).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/window_app.h"
#include "app/window_view.h"
#include "engine/ads/ad_service.h"
#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/core/headless.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/platform/hud.h"
#include "engine/platform/image_io.h"
#include "engine/platform/renderer.h"
#include "engine/platform/start_up_log.h"
#include "engine/platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Parses the arguments into one set of options, then plays the game in a single loop that polls
// input, steps the world, draws it and swaps the window. A leading `run` selects an offscreen
// screenshot run, which takes its seed and frame time from the options, applies the script and
// ends at the chosen frame. Without it, play follows real elapsed time until quit is requested.
// The window has to open first, since the HUD takes its handle and context. Exceptions from
// parsing and loading become exit statuses at the entry point.
struct WindowOptions {
  sf::platform::WindowConfig window;
  sf::RunOptions run;           // content, prefs, and (screenshot mode) the run's settings
  std::string screenshot;       // empty: play interactively
  int screenshot_frame = 120;
};

// The count of characters used is compared with the length because stoi stops quietly at the first
// non-digit: "640px" gives 640 with 3 of 5 characters used, and is refused. Bad text, overflow and
// a value outside lo..hi all meet in the one catch, which names the flag. Both bounds are allowed
// values.
int parse_int(const std::string& flag, const std::string& v, int lo, int hi) {
  try {
    std::size_t used = 0;
    const int n = std::stoi(v, &used);
    if (used != v.size() || n < lo || n > hi) throw std::invalid_argument("");
    return n;
  } catch (const std::exception&) {
    throw std::invalid_argument(flag + " expects a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                ", got \"" + v + "\"");
  }
}

// After `run`, a flag not handled here is passed on to the runner's parser, which judges it.
// Without `run`, just the prefs and content directories are passed on, and other unknown flags are
// refused here.
WindowOptions parse_window_options(const std::vector<std::string>& args) {
  WindowOptions o;
  const bool run_mode = !args.empty() && args[0] == "run";
  std::vector<std::string> run_args;  // handed on to the runner's own option parser
  for (std::size_t i = run_mode ? 1 : 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Taking a value moves i onto it, so the loop's own step then lands on the next flag. The
    // reference a stays on the flag itself, which keeps error messages right.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--screenshot" && run_mode) o.screenshot = value();
    else if (a == "--screenshot-frame" && run_mode) o.screenshot_frame = parse_int(a, value(), 1, 1000000);
    else if (a == "--fullscreen") o.window.fullscreen = true;
    else if (a == "--width") o.window.width = parse_int(a, value(), 320, 7680);
    else if (a == "--height") o.window.height = parse_int(a, value(), 240, 4320);
    else if (run_mode || a == "--prefs-dir" || a == "--content") {
      run_args.push_back(a);
      // The runner's flags may or may not take a value, so in a run the next word goes along
      // unless it starts with "--"; a single dash, as in "-1", still counts as a value. Outside a
      // run both accepted flags need one, and value() throws if it is absent.
      if (!run_mode || (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)) run_args.push_back(value());
    } else {
      throw std::invalid_argument("unknown option \"" + a + "\" (see skyfront --help)");
    }
  }
  if (run_mode && o.screenshot.empty()) throw std::invalid_argument("a run in a window needs --screenshot FILE.png");
  o.run = sf::parse_run_options(run_args);
  if (o.run.content_dir.empty()) o.run.content_dir = SKYFRONT_DEFAULT_CONTENT;
  o.window.offscreen = run_mode;
  return o;
}

std::string user_prefs_dir() {
  if (char* p = SDL_GetPrefPath("skyfront", "skyfront")) {
    // SDL allocates this path, so it is copied before being given back with SDL_free.
    std::string dir(p);
    SDL_free(p);
    return dir;
  }
  return sf::Prefs::default_dir();
}

// Keys held right now, from the frame's ups and downs.
void track_keys(std::vector<int>& held, const sf::platform::InputEvents& in) {
  // The search keeps a repeated down from listing a key twice. Ups come after downs, so a key
  // pressed and released within one frame ends it not held.
  for (int k : in.keys_down)
    if (std::find(held.begin(), held.end(), k) == held.end()) held.push_back(k);
  for (int k : in.keys_up) std::erase(held, k);
}

int play(const WindowOptions& o) {
  auto content = sf::Content::load(o.run.content_dir);
  const bool screenshot_mode = !o.screenshot.empty();
  // Screenshots are taken on machines without a sound card: go straight to silence.
  if (screenshot_mode) setenv("SDL_AUDIODRIVER", "dummy", 0);
  // A directory given on the command line wins over the user's own.
  sf::Prefs prefs(o.run.prefs_dir.empty() ? user_prefs_dir() : o.run.prefs_dir);
  if (prefs.problem()) std::cerr << "skyfront: " << *prefs.problem() << "\n";

  sf::platform::Window window;
  std::string error;
  if (!window.open(o.window, &error)) {
    std::cerr << "skyfront: cannot open a window: " << error << "\n";
    return 1;
  }
  sf::platform::Renderer renderer;
  if (!renderer.init(&error)) {
    std::cerr << "skyfront: cannot start the renderer: " << error << "\n";
    return 1;
  }
  sf::platform::Hud hud;
  hud.init(window.sdl_window(), window.gl_context());
  sf::platform::Audio audio;
  audio.init();

  sf::WorldConfig cfg;
  // An interactive session gets a different seed from the clock at each start, while a screenshot
  // run keeps the one in its options.
  cfg.seed = screenshot_mode ? o.run.seed : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  // A positive step from the options wins, then the content's "fixed_step", then 0.02.
  cfg.fixed_step = static_cast<float>(o.run.fixed_step > 0 ? o.run.fixed_step : content->settings().value("fixed_step", 0.02));
  sf::World world(*content, prefs, cfg);
  world.set_gui(&hud);
  world.log_sink = sf::platform::game_log;
  world.failure_sink = sf::platform::report_problem;
  // The sink holds a reference to audio, which is declared before the world and so is destroyed
  // after it. Keep that order if these locals are moved.
  world.audio_sink = [&audio](std::string_view clip, float volume) { audio.play(clip, volume); };
  sf::ads::attach(world, sf::advert_settings(content->dir()));

  sf::Script script;
  if (!o.run.script_file.empty()) script = sf::Script::load(o.run.script_file);
  // Applying a script needs a GUI to receive its entries. The world itself uses the HUD, so
  // entries sent to this object do not reach it.
  sf::ScriptedGui unused_gui;

  // Scene 0 is enough for interactive play, as the parser accepts no scene option without `run`.
  world.load_scene_now(screenshot_mode ? sf::resolve_start_scene(*content, o.run.scene) : 0);

  std::vector<int> held_keys;
  std::set<std::string> held_by_script;  // controls a screenshot's script holds down
  bool show_overlay = false;
  float sim_ms = 0, draw_ms = 0, frame_ms = 16;
  double sim_total = 0, draw_total = 0, draw_worst = 0, sim_worst = 0;
  auto last = Clock::now();
  // Frames count from 1, the same numbers that script entries and the screenshot frame are
  // compared with.
  for (int frame = 1; !world.quit_requested(); ++frame) {
    sf::platform::InputEvents in = window.poll();
    if (in.quit) break;
    track_keys(held_keys, in);
    if (std::find(in.keys_down.begin(), in.keys_down.end(), SDLK_F3) != in.keys_down.end()) show_overlay = !show_overlay;
    const glm::vec2 screen{static_cast<float>(in.width), static_cast<float>(in.height)};

    const auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (screenshot_mode) dt = o.run.dt;
    // A two-second stall steps the world by 0.1, while a 16.7 ms frame passes unchanged. The lower
    // bound keeps the step above zero, and a screenshot run's own frame time is held to the same
    // range.
    dt = std::clamp(dt, 0.0005, 0.1);  // a stall does not fling the craft across the level
    frame_ms = static_cast<float>(dt * 1000.0);

    // The HUD frame opens before the step because the world has the HUD as its GUI, and closes
    // after the overlay is drawn.
    hud.begin_frame(in);
    if (screenshot_mode) {
      sf::apply_script(world, unused_gui, script, frame);
      for (const auto& e : script.entries())
        if (e.frame == frame && e.action.contains("control")) {
          const std::string path = e.action["control"].get<std::string>();
          // A control stays in the set until an entry releases it: held at frame 10 and released
          // at frame 40, it is down for frames 10 to 39.
          if (e.action["held"].get<bool>()) held_by_script.insert(path);
          else held_by_script.erase(path);
        }
    }
    app::map_input(world, in, held_keys);
    // While an advert shows, input is still mapped into the world but the game's controls are not
    // driven.
    const bool advert_on_screen = sf::ads::AdService::instance().showing().active;
    if (!advert_on_screen) app::drive_controls(world, &hud, in, held_keys, held_by_script);

    const auto t0 = Clock::now();
    world.step(dt);
    const auto t1 = Clock::now();
    const auto render_frame = app::build_render_frame(world, screen.x / std::max(1.0f, screen.y));
    renderer.draw(render_frame, in.width, in.height);
    app::draw_hud(world, hud, screen);
    app::draw_advert_overlay(hud, screen);
    // The simulation and drawing times shown belong to the previous frame, since this frame's are
    // known only after the HUD ends; on the first frame they are zero.
    if (show_overlay)
      hud.overlay(frame_ms, sim_ms, draw_ms, world.physics_ticks_last_frame(), static_cast<int>(world.live_objects()),
                  renderer.draw_calls());
    hud.end_frame();
    renderer.finish();  // the drawing time includes the GPU's work
    const auto t2 = Clock::now();
    sim_ms = std::chrono::duration<float, std::milli>(t1 - t0).count();
    draw_ms = std::chrono::duration<float, std::milli>(t2 - t1).count();
    sim_total += sim_ms;
    draw_total += draw_ms;
    sim_worst = std::max<double>(sim_worst, sim_ms);
    draw_worst = std::max<double>(draw_worst, draw_ms);

    // The pixels are read before the swap, because the back buffer's contents are undefined after
    // it.
    if (screenshot_mode && frame >= o.screenshot_frame) {
      std::vector<std::uint8_t> rgba;
      int w = 0, h = 0;
      if (!window.read_pixels(rgba, w, h) || !sf::platform::write_png(o.screenshot, rgba, w, h)) {
        std::cerr << "skyfront: cannot write the screenshot " << o.screenshot << "\n";
        return 1;
      }
      std::cout << "screenshot of frame " << frame << " (" << w << "x" << h << ", scene \"" << world.scene_name()
                << "\", " << renderer.draw_calls() << " draw calls, " << render_frame.items.size() << " items) written to "
                << o.screenshot << "\n";
      std::printf("frame times over %d frames: simulation %.2f ms (worst %.2f), drawing %.2f ms (worst %.2f)\n", frame,
                  sim_total / frame, sim_worst, draw_total / frame, draw_worst);
      break;
    }
    window.swap();
  }
  audio.shutdown();
  return 0;
}

}  // namespace

// Argument errors need their own handler, since std::invalid_argument is a logic_error and the
// runtime_error handler would not catch it. These handlers give status 2, whereas play returns 1
// when the window, the renderer or the screenshot fails.
int run_window(const std::vector<std::string>& args) {
  try {
    return play(parse_window_options(args));
  } catch (const sf::LoadError& e) {
    std::cerr << "skyfront: " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "skyfront: " << e.what() << "\n";
    return 2;
  } catch (const std::runtime_error& e) {
    std::cerr << "skyfront: " << e.what() << "\n";
    return 2;
  }
}
