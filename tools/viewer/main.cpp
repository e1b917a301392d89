// A look-and-feel bench for the window layer: showcase scenes rendered to PNG files
// without a display, or shown live in a window. Its flags are read by the game's own
// command line (engine/runtime/command_line.h), as strictly as the game's:
//
//   skyfront_viewer --out DIR       write every showcase shot to DIR/*.png
//   skyfront_viewer --bench [N]     time a 1280x720 frame with N items (default 2000)
//                   [--sky KIND]    ... under the given sky (default Skybox2_4)
//   skyfront_viewer --live          fly-by in a window (Esc quits)
//
// The shots show only what the game has: the planet shot's HUD is level 1's own, read from
// the shipped content.
#include <SDL.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <iostream>
#include <memory>

#include "engine/art/sky_style.h"
#include "engine/core/script_actions.h"
#include "engine/core/world.h"
#include "engine/platform/gl.h"
#include "engine/platform/hud.h"
#include "engine/platform/hud_scene.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/game.h"

using namespace sf::platform;

namespace {

// Read from the right: the model is scaled, then turned, then moved, so the scale and rotation
// never shift the position p.
glm::mat4 at(glm::vec3 p, float scale = 1, glm::quat q = glm::quat(1, 0, 0, 0)) {
  return glm::translate(glm::mat4(1), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1), glm::vec3(scale));
}

// The two points must differ, and the line between them must not be vertical: either case
// normalises a zero vector and gives NaN.
glm::quat look(glm::vec3 from, glm::vec3 to) {
  // Rotation taking +Z to the view direction with +Y kept up.
  const glm::vec3 f = glm::normalize(to - from);
  // The order of both cross products keeps the basis right-handed. For f = +Z, r is Y x Z = +X and
  // u is Z x X = +Y, which is the identity rotation.
  const glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
  const glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

// A linear congruential generator that advances the caller's state, wrapping on overflow. The top
// 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a float holds each of
// them exactly.
float rnd(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f;
}

RenderFrame planet_scene() {
  RenderFrame f;
  f.camera.position = {0, 900, -60};
  f.camera.rotation = look(f.camera.position, {0, 860, 40});
  f.items.push_back({"terrain", glm::scale(glm::translate(glm::mat4(1), {0, 0, 46000}), glm::vec3(100000))});
  // This must stay the second item: live() moves the craft through items[1].
  f.items.push_back({"craft", at({0, 880, 0}, 1, glm::angleAxis(glm::radians(-20.0f), glm::vec3(0, 0, 1)))});
  // Six jets from x = -150 to 150, each 80 farther away than the last, alternating between heights
  // 950 and 970 and turned round to face the camera.
  for (int i = 0; i < 6; ++i)
    f.items.push_back({"jet", at({-150.0f + 60 * i, 950.0f + 20 * (i % 2), 600.0f + 80 * i}, 1,
                                 glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)))});
  // Two columns, at x = -2 and x = 2, running from z = 30 to z = 205.
  for (int i = 0; i < 8; ++i) f.items.push_back({"bullet", at({-2.0f + (i % 2) * 4, 880, 30.0f + 25 * i})});
  f.items.push_back({"explosion", at({40, 960, 420}, 14), {1, 1, 1}, 0.8f});
  f.items.push_back({"rocket", at({-25, 885, 60}, 1.5f, glm::angleAxis(0.3f, glm::vec3(1, 0, 0)))});
  return f;
}

// The asteroids argument counts the rocks alone; five fixed models are added after them, so 0
// still gives a scene with something in it.
RenderFrame space_scene(const std::string& sky, int asteroids) {
  RenderFrame f;
  f.sky.kind = sky;
  f.sky.fog_color = {0.05f, 0.06f, 0.12f};
  f.sky.fog_start = 20000;
  f.sky.fog_end = 120000;
  f.camera.position = {0, 0, -40};
  f.camera.rotation = look(f.camera.position, {0, 0, 100});
  // A fixed seed repeats the same sequence of numbers on every run, so shots and timings can be
  // compared.
  unsigned s = 7;
  const char* rocks[] = {"asteroid", "asteroid2", "asteroid3"};
  for (int i = 0; i < asteroids; ++i) {
    // Rocks spread over x ±3000, y ±1500 and z from 200 to 15200, all in front of the camera at z
    // = -40.
    const glm::vec3 p((rnd(s) - 0.5f) * 6000, (rnd(s) - 0.5f) * 3000, 200 + rnd(s) * 15000);
    // Sizes run from 20 to 140. The constant 0.3 in the axis keeps it from being a zero vector,
    // which could not be normalised.
    f.items.push_back({rocks[i % 3], at(p, 20 + 120 * rnd(s), glm::angleAxis(rnd(s) * 6.28f, glm::normalize(glm::vec3(rnd(s), rnd(s), 0.3f))))});
  }
  f.items.push_back({"craft", at({0, -8, 10})});
  f.items.push_back({"spaceship", at({120, 30, 400}, 1, glm::angleAxis(2.5f, glm::vec3(0, 1, 0)))});
  f.items.push_back({"starship", at({-900, 200, 2600}, 3, glm::angleAxis(1.9f, glm::vec3(0, 1, 0)))});
  f.items.push_back({"fighter", at({-60, 20, 250}, 1, glm::angleAxis(3.0f, glm::vec3(0, 1, 0)))});
  f.items.push_back({"enemy_bullet", at({-40, 15, 180}, 1, glm::angleAxis(3.0f, glm::vec3(0, 1, 0)))});
  return f;
}

RenderFrame lineup() {
  RenderFrame f;
  f.camera.position = {0, 18, -62};
  f.camera.rotation = look(f.camera.position, {0, 0, 0});
  const char* names[] = {"craft", "jet", "fighter", "spaceship", "rocket"};
  // Matched to names by index, so the two arrays must change together, along with the loop's
  // count.
  const float scales[] = {1, 1, 1, 0.7f, 2};
  for (int i = 0; i < 5; ++i)
    f.items.push_back({names[i], at({-44.0f + 22 * i, 0, 0}, scales[i], glm::angleAxis(glm::radians(-35.0f), glm::vec3(0, 1, 0)))});
  const char* small[] = {"asteroid", "asteroid2", "asteroid3", "sphere", "cube", "bullet", "enemy_bullet", "explosion"};
  // Placed 12 apart from x = -42 to 42. The size follows the index: 8 for the first five, 2 for
  // the two bullets, 4 for the explosion, so reordering small changes sizes.
  for (int i = 0; i < 8; ++i)
    f.items.push_back({small[i], at({-42.0f + 12 * i, -14, 10}, i < 5 ? 8.0f : (i < 7 ? 2.0f : 4.0f))});
  f.items.push_back({"starship", at({0, 30, 160}, 0.6f, glm::angleAxis(glm::radians(-60.0f), glm::vec3(0, 1, 0)))});
  return f;
}

// Three-quarter front views, close up, to judge silhouettes and colours.
RenderFrame hero() {
  RenderFrame f;
  // The camera stands on the +Z side looking back, so models left unrotated show the side they
  // turn towards +Z.
  f.camera.position = {14, 7, 26};
  f.camera.rotation = look(f.camera.position, {0, 0, 0});
  f.items.push_back({"craft", at({-7, 0, 0})});
  f.items.push_back({"jet", at({14, 1, -16})});
  f.items.push_back({"fighter", at({-22, 4, -22})});
  return f;
}

// Members are destroyed in reverse order, so hud and renderer go before the window whose GL
// context they were started with.
struct App {
  Window window;
  Renderer renderer;
  Hud hud;
  std::vector<HudItem> level_hud;  // level 1's HUD as the game lays it out
};

// Level 1's HUD as it stands on its first frame: gauges, the kill count, the hints, the
// touch pads and the pause button, from the shipped content.
std::vector<HudItem> level_hud() {
  // A real game is started on the scene and stepped once, instead of copying the layout here. If
  // that throws, main() catches it and exits with kExitBadInput.
  sf::RunOptions options;
  options.scene = "1";
  options.content_dir = SKYFRONT_DEFAULT_CONTENT;
  options.prefs_dir = "/tmp/skyfront-viewer-prefs";
  sf::Game game(options, 1, options.prefs_dir);
  sf::ScriptedGui gui;
  game.world().set_gui(&gui);
  game.start();
  // One step lets the behaviours write their starting texts before the HUD is collected.
  game.world().step(1.0 / 60);
  return collect_hud(game.world(), nullptr);
}

void draw_hud(App& app, const InputEvents& in) {
  app.hud.begin_frame(in);
  // The qualified name picks the platform layer's function, not this wrapper of the same name.
  sf::platform::draw_hud(app.hud, app.level_hud);
  app.hud.end_frame();
}

// Draws one frame and saves it. The pixels are read before swap(), since the back buffer's content
// is undefined afterwards.
bool shoot(App& app, const RenderFrame& f, const std::string& path, bool with_hud) {
  const InputEvents in = app.window.poll();
  app.renderer.draw(f, in.width, in.height);
  if (with_hud) draw_hud(app, in);
  // A GL error is only printed; the result depends on reading the pixels and writing the file.
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) std::printf("GL error 0x%x\n", e);
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  const bool ok = app.window.read_pixels(px, w, h) && write_png(path, px, w, h);
  app.window.swap();
  if (ok)
    std::printf("wrote %s (%d draw calls)\n", path.c_str(), app.renderer.draw_calls());
  else
    std::fprintf(stderr, "skyfront_viewer: --out: cannot write %s\n", path.c_str());
  return ok;
}

// All eleven skyboxes side by side, each shrunk 4x, for judging them against each other.
bool skybox_sheet(App& app, const std::string& path) {
  // The 4x3 grid has twelve cells for eleven skies, so the last cell keeps the zeros the sheet is
  // filled with.
  constexpr int kCols = 4, kRows = 3, kShrink = 4;
  std::vector<std::uint8_t> sheet;
  int sheet_w = 0, sheet_h = 0;
  for (int n = 1; n <= 11; ++n) {
    const InputEvents in = app.window.poll();
    app.renderer.draw(space_scene("Skybox2_" + std::to_string(n), 60), in.width, in.height);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!app.window.read_pixels(px, w, h)) return false;
    app.window.swap();
    // Whole-number division: a 1280x720 shot gives a 320x180 tile, and leftover pixels at the
    // right and bottom are dropped.
    const int tw = w / kShrink, th = h / kShrink;
    // The sheet is sized once, from the first shot, so the window must keep its size for the whole
    // loop.
    if (sheet.empty()) {
      sheet_w = tw * kCols;
      sheet_h = th * kRows;
      sheet.assign(static_cast<std::size_t>(sheet_w) * sheet_h * 4, 0);
    }
    // Sky 6, for example, lands in column 5 % 4 = 1 and row 5 / 4 = 1.
    const int ox = ((n - 1) % kCols) * tw, oy = ((n - 1) / kCols) * th;
    // Each tile pixel is the first one of its 4x4 block, copied without averaging, with four bytes
    // per pixel.
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x)
        for (int c = 0; c < 4; ++c)
          sheet[((oy + y) * sheet_w + ox + x) * 4 + c] = px[((y * kShrink) * w + x * kShrink) * 4 + c];
  }
  return write_png(path, sheet, sheet_w, sheet_h);
}

// Times whole frames, the GPU's work included (glFinish before the clock is read), with
// a trivial frame (clear and swap) beside them: on a shared machine the ratio of the two
// says more than either figure alone.
int bench(App& app, int items, const std::string& sky) {
  RenderFrame f = space_scene(sky, items);
  InputEvents in = app.window.poll();
  // One frame is drawn and finished untimed, so that first-use work does not count in the
  // averages.
  app.renderer.draw(f, in.width, in.height);
  Renderer::finish();
  const int frames = 20;
  using clock = std::chrono::steady_clock;
  auto since = [](clock::time_point t) { return std::chrono::duration<double, std::milli>(clock::now() - t).count(); };
  double trivial_ms = 0;
  for (int i = 0; i < frames; ++i) {
    in = app.window.poll();
    // The clock starts after poll(), leaving event handling out of the figure; the second loop
    // does the same.
    const auto t = clock::now();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    app.window.swap();
    Renderer::finish();
    trivial_ms += since(t);
  }
  // Finishing the GPU after each stage charges its work to that stage and not to the next one.
  double world_ms = 0, hud_ms = 0, swap_ms = 0;
  for (int i = 0; i < frames; ++i) {
    in = app.window.poll();
    auto t = clock::now();
    app.renderer.draw(f, in.width, in.height);
    Renderer::finish();
    world_ms += since(t);
    t = clock::now();
    draw_hud(app, in);
    Renderer::finish();
    hud_ms += since(t);
    t = clock::now();
    app.window.swap();
    Renderer::finish();
    swap_ms += since(t);
  }
  const double frame_ms = (world_ms + hud_ms + swap_ms) / frames;
  // The sums are divided by the frame count here, while the draw call and cull counts are the
  // renderer's latest. The 1e-6 floor keeps the ratio finite if the trivial frame measures as
  // zero.
  std::printf("%dx%d, %d items under %s: %.1f ms per frame (world %.1f, hud %.1f, swap %.1f), %d draw calls, %d culled;"
              " trivial frame %.2f ms (%.0fx)\n",
              in.width, in.height, items, sky.c_str(), frame_ms, world_ms / frames, hud_ms / frames, swap_ms / frames,
              app.renderer.draw_calls(), app.renderer.culled_items(), trivial_ms / frames,
              frame_ms / std::max(1e-6, trivial_ms / frames));
  return 0;
}

// Time advances 1/60 per drawn frame and not by the clock, so the fly-by's speed follows the rate
// at which frames are shown. Only a quit request or Escape ends the loop.
int live(App& app) {
  RenderFrame f = planet_scene();
  for (float t = 0;; t += 1.0f / 60) {
    const InputEvents in = app.window.poll();
    if (in.quit) return 0;
    for (int k : in.keys_down)
      if (k == SDLK_ESCAPE) return 0;
    // The camera and the craft both move 120 per unit of t, 2 per frame, so the camera stays 60
    // behind.
    f.camera.position.z = -60 + t * 120;
    // The craft rolls up to half a radian to either side; the other items stay where
    // planet_scene() put them.
    f.items[1].model = at({0, 880, t * 120}, 1, glm::angleAxis(std::sin(t) * 0.5f, glm::vec3(0, 0, 1)));
    app.renderer.draw(f, in.width, in.height);
    draw_hud(app, in);
    app.window.swap();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const sf::CommandLine cl =
      sf::parse_viewer_command_line(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // The command line has already been dealt with in full, so its own status becomes the exit code.
  if (cl.mode == sf::CommandLine::Mode::done) return cl.status;
  const std::vector<std::string> skies = sf::art::sky_names();
  const std::string sky = cl.viewer_sky.empty() ? "Skybox2_4" : cl.viewer_sky;  // a starry one
  // Checked before any window opens, and in every mode, so a misspelt name fails at once with the
  // list of valid ones.
  if (std::find(skies.begin(), skies.end(), sky) == skies.end()) {
    std::string known;
    for (const std::string& k : skies) known += (known.empty() ? "" : ", ") + k;
    std::fprintf(stderr, "skyfront_viewer: --sky: no sky is called \"%s\" (the skies: %s)\n", sky.c_str(),
                 known.c_str());
    return sf::kExitBadInput;
  }
  App app;
  WindowConfig cfg;
  // Only --live shows a window; shots and timings work without a display.
  cfg.offscreen = !cl.viewer_live;
  std::string error;
  if (!app.window.open(cfg, &error)) {
    std::fprintf(stderr, "skyfront_viewer: cannot open a window: %s\n", error.c_str());
    return sf::kExitFailedWrite;
  }
  // glGetString needs a current GL context, so this has to follow a successful open().
  std::printf("video driver %s, GL %s, %s\n", app.window.video_driver().c_str(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (!app.renderer.init(&error) || !app.hud.init(app.window.sdl_window(), app.window.gl_context())) {
    std::fprintf(stderr, "skyfront_viewer: cannot start the renderer: %s\n", error.c_str());
    return sf::kExitFailedWrite;
  }
  try {
    app.level_hud = level_hud();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyfront_viewer: %s\n", e.what());
    return sf::kExitBadInput;
  }
  // A negative count means --bench was not given; 0 is a real request, for the fixed models alone.
  // Bench is tested first, so it wins over --live.
  if (cl.viewer_bench >= 0) return bench(app, static_cast<int>(cl.viewer_bench), sky);
  if (cl.viewer_live) return live(app);
  const std::string& out = cl.viewer_out;
  bool ok = shoot(app, planet_scene(), out + "/planet.png", true);
  // &= does not short-circuit, so the remaining pictures are still attempted after one fails, and
  // a single failure is enough for kExitFailedWrite.
  ok &= shoot(app, lineup(), out + "/lineup.png", false);
  ok &= shoot(app, hero(), out + "/hero.png", false);
  ok &= shoot(app, space_scene("space", 400), out + "/space.png", false);
  ok &= skybox_sheet(app, out + "/skyboxes.png");
  return ok ? sf::kExitOk : sf::kExitFailedWrite;
}
