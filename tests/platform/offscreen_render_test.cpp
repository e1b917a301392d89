// Frames rendered without a display (SDL's offscreen driver on Mesa's software GL).
// Every test here skips when no GL context can be made at all.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/platform/hud.h"
#include "engine/platform/image_io.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window.h"

namespace sf::platform {
namespace {

constexpr int kWidth = 320, kHeight = 180;

struct Image {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  glm::vec3 at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
  // Pixels in the box (fractions of the image) whose every channel is above `level`.
  int bright_pixels(glm::vec2 lo, glm::vec2 hi, int level) const {
    int n = 0;
    for (int y = static_cast<int>(lo.y * h); y < static_cast<int>(hi.y * h); ++y)
      for (int x = static_cast<int>(lo.x * w); x < static_cast<int>(hi.x * w); ++x) {
        const glm::vec3 c = at(x, y);
        n += c.x > level && c.y > level && c.z > level;
      }
    return n;
  }
  glm::vec3 mean(glm::vec2 lo, glm::vec2 hi) const {
    glm::vec3 sum(0);
    int n = 0;
    for (int y = static_cast<int>(lo.y * h); y < static_cast<int>(hi.y * h); ++y)
      for (int x = static_cast<int>(lo.x * w); x < static_cast<int>(hi.x * w); ++x) sum += at(x, y), ++n;
    return sum / static_cast<float>(std::max(n, 1));
  }
};

glm::mat4 placed(glm::vec3 p, float scale = 1) {
  return glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(scale));
}

class OffscreenFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = std::make_unique<Window>();
    WindowConfig cfg;
    cfg.width = kWidth;
    cfg.height = kHeight;
    cfg.offscreen = true;
    if (!window_->open(cfg, &why_)) return window_.reset();
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->init(&why_)) return renderer_.reset(), window_.reset();
    hud_ = std::make_unique<Hud>();
    hud_->init(window_->sdl_window(), window_->gl_context());
  }
  static void TearDownTestSuite() {
    hud_.reset();
    renderer_.reset();
    window_.reset();
  }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no GL context: " << why_;
  }

  // The camera sits at the origin looking down +Z.
  static RenderFrame frame_with(std::vector<DrawItem> items) {
    RenderFrame f;
    f.items = std::move(items);
    return f;
  }

  static Image render(const RenderFrame& f, const std::function<void(Hud&)>& hud_pass = {}) {
    InputEvents in = window_->poll();
    renderer_->draw(f, in.width, in.height);
    if (hud_pass) {
      hud_->begin_frame(in);
      hud_pass(*hud_);
      hud_->end_frame();
    }
    Image img;
    EXPECT_TRUE(window_->read_pixels(img.rgba, img.w, img.h));
    window_->swap();
    return img;
  }

  static Hud& hud() { return *hud_; }
  static Renderer& renderer() { return *renderer_; }

  static inline std::unique_ptr<Window> window_;
  static inline std::unique_ptr<Renderer> renderer_;
  static inline std::unique_ptr<Hud> hud_;
  static inline std::string why_;
};

TEST_F(OffscreenFrame, CraftAndHudTextLandInAScreenshot) {
  const Image sky_only = render(frame_with({}));
  const RenderFrame f = frame_with({{"craft", placed({0, 0, 40})}});
  const Image shot = render(f, [](Hud& h) { h.text("SKYFRONT", {0.5f, 0.12f}, 24, {1, 1, 1, 1}); });
  ASSERT_EQ(shot.w, kWidth);
  ASSERT_EQ(shot.h, kHeight);

  // Sky in the corners: the blue planet sky, untouched by the craft.
  const glm::vec3 corner = shot.mean({0, 0.3f}, {0.1f, 0.4f});
  EXPECT_GT(corner.z, corner.x + 20) << "sky should be blue";
  EXPECT_LT(glm::distance(corner, sky_only.mean({0, 0.3f}, {0.1f, 0.4f})), 2.0f);
  // The craft fills the centre.
  EXPECT_GT(glm::distance(shot.mean({0.45f, 0.45f}, {0.55f, 0.55f}), sky_only.mean({0.45f, 0.45f}, {0.55f, 0.55f})), 30.0f);
  // The white title over the sky.
  EXPECT_EQ(sky_only.bright_pixels({0.3f, 0.05f}, {0.7f, 0.2f}, 235), 0);
  EXPECT_GT(shot.bright_pixels({0.3f, 0.05f}, {0.7f, 0.2f}, 235), 40);
  // ...with a dark outline so it also reads over a bright sky.
  int dark = 0;
  for (int y = static_cast<int>(0.05f * shot.h); y < static_cast<int>(0.2f * shot.h); ++y)
    for (int x = static_cast<int>(0.3f * shot.w); x < static_cast<int>(0.7f * shot.w); ++x)
      dark += glm::length(shot.at(x, y)) < 60;
  EXPECT_GT(dark, 20);

  const std::string path = (std::filesystem::temp_directory_path() / "skyfront_offscreen_test.png").string();
  ASSERT_TRUE(write_png(path, shot.rgba, shot.w, shot.h));
  Image back;
  ASSERT_TRUE(read_png(path, back.rgba, back.w, back.h));
  EXPECT_EQ(back.rgba, shot.rgba);
  std::filesystem::remove(path);
}

TEST_F(OffscreenFrame, PositiveXIsOnTheRightAndUpIsUp) {
  const Image img = render(frame_with({{"cube", placed({12, 6, 40}, 4), {1, 0.1f, 0.1f}}}));
  glm::vec2 sum(0);
  int n = 0;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      if (const glm::vec3 c = img.at(x, y); c.x > c.z + 40) sum += glm::vec2(x, y), ++n;
  ASSERT_GT(n, 20) << "the red cube is on screen";
  const glm::vec2 centre = sum / static_cast<float>(n) / glm::vec2(img.w, img.h);
  // Expected from a 60 degree vertical view: x = 0.5 + 12 / (2 * 40 tan 30 * 16/9).
  EXPECT_NEAR(centre.x, 0.65f, 0.03f);
  EXPECT_NEAR(centre.y, 0.37f, 0.03f);
}

TEST_F(OffscreenFrame, FiveThousandAsteroidsTakeOneDrawPerMeshAndDetailLevel) {
  std::vector<DrawItem> items;
  const char* rocks[] = {"asteroid", "asteroid2", "asteroid3"};
  for (int i = 0; i < 5000; ++i)
    items.push_back({rocks[i % 3], placed({(i % 70 - 35) * 10.0f, (i / 70 % 40 - 20) * 10.0f, 500.0f + i}, 10)});
  render(frame_with(items));
  // Three rock meshes, each in at most three levels of detail, plus the sky.
  EXPECT_LE(renderer().draw_calls(), 3 * 3 + 1);
  EXPECT_EQ(renderer().skipped_items(), 0);
  EXPECT_EQ(renderer().culled_items(), 0);
}

TEST_F(OffscreenFrame, ItemsOutOfViewAreCulledButEdgeItemsAreKept) {
  std::vector<DrawItem> items;
  for (int i = 0; i < 10; ++i) items.push_back({"cube", placed({0, 0, -50.0f - i}, 4)});  // behind the camera
  items.push_back({"cube", placed({0, 0, 200000}, 4)});                                 // beyond the far plane
  items.push_back({"cube", placed({-1000, 0, 40}, 4)});                                 // far off to the left
  // Centre just off the right edge, but big enough to poke into view.
  items.push_back({"cube", placed({0.5f + 40 * 0.5774f * 16 / 9, 0, 40}, 6), {1, 0.1f, 0.1f}});
  const Image img = render(frame_with(items));
  EXPECT_EQ(renderer().culled_items(), 12);
  EXPECT_EQ(renderer().draw_calls(), 1 + 1);
  const glm::vec3 edge = img.mean({0.97f, 0.45f}, {1.0f, 0.55f});
  EXPECT_GT(edge.x, edge.z + 40) << "the edge cube is drawn";
}

TEST_F(OffscreenFrame, UnknownMeshesAreSkippedAndCounted) {
  render(frame_with({{"boundary", placed({0, 0, 40})}, {"cube", placed({0, 0, 40})}, {"no_such_mesh", placed({0, 0, 40})}}));
  EXPECT_EQ(renderer().skipped_items(), 2);
  EXPECT_EQ(renderer().draw_calls(), 1 + 1);
}

// Depth slices: two walls 2 units apart, 60 km out, must not z-fight.
TEST_F(OffscreenFrame, NearSurfacesStaySortedFarAway) {
  RenderFrame f = frame_with({{"cube", placed({0, 0, 60000}, 2000), {0.1f, 1, 0.1f}},
                              {"cube", placed({0, 0, 60002}, 2000), {1, 0.1f, 0.1f}}});
  f.sky.fog_start = f.sky.fog_end = 1e6f;
  const Image img = render(f);
  for (int y = kHeight / 2 - 10; y < kHeight / 2 + 10; ++y)
    for (int x = kWidth / 2 - 10; x < kWidth / 2 + 10; ++x) {
      const glm::vec3 c = img.at(x, y);
      ASSERT_GT(c.y, c.x) << "red wall showing through at " << x << "," << y;
    }
}

// A floor running from the camera out past where the near depth slice ends: no sky
// shows through where the two slices meet, and a block standing on it at the seam hides it.
TEST_F(OffscreenFrame, SurfacesCrossingTheDepthSlicesLeaveNoGap) {
  RenderFrame f = frame_with({{"cube", glm::scale(glm::translate(glm::mat4(1), {0, -40, 4000}), {600, 1, 8000}), {1, 0.1f, 0.1f}},
                              {"cube", placed({0, -20, 1900}, 40), {0.1f, 1, 0.1f}}});
  f.sky.fog_start = f.sky.fog_end = 1e6f;
  const Image img = render(f);
  int floor = 0, block = 0;
  for (int y = kHeight / 2 + 1; y < kHeight; ++y)
    for (int x = kWidth / 2 - 6; x < kWidth / 2 + 6; ++x) {
      const glm::vec3 c = img.at(x, y);
      ASSERT_FALSE(c.z > c.x && c.z > c.y) << "sky showing through the floor at " << x << "," << y;
      floor += c.x > c.y;
      block += c.y > c.x;
    }
  EXPECT_GT(floor, 100);
  EXPECT_GT(block, 4);
}

// The sky is left out where the ground certainly hides it, and only there: every view below
// draws the same picture as the whole sky grid does. The ground is placed as the planet level
// places it (its top 60 units under the origin, its bottom 300).
TEST_F(OffscreenFrame, SkyLeftOutUnderTheGroundChangesNoPixel) {
  const glm::mat4 ground = glm::scale(glm::translate(glm::mat4(1), {0, -300, 50000}), {120000, 4000, 120000});
  const float pitch_down = glm::radians(35.0f);
  struct Case {
    const char* what;
    glm::vec3 eye;
    glm::quat look;
    bool trimmed;  // whether some of the sky is left out
  } cases[] = {
      {"flying level over it", {2000, 120, 0}, glm::quat(1, 0, 0, 0), true},
      {"diving at it", {2000, 120, 0}, glm::angleAxis(pitch_down, glm::vec3(1, 0, 0)), true},
      {"banking over it", {2000, 120, 0}, glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 0, 1)), true},
      {"turned round, high up", {2000, 3000, 60000}, glm::angleAxis(glm::radians(160.0f), glm::vec3(0, 1, 0)) * glm::angleAxis(pitch_down, glm::vec3(1, 0, 0)), true},
      {"climbing away", {2000, 120, 0}, glm::angleAxis(-pitch_down, glm::vec3(1, 0, 0)), false},
      {"low among its hills, under their tops", {40000, -250, 0}, glm::quat(1, 0, 0, 0), false},
      {"beside it, off its edge", {70000, 120, 0}, glm::angleAxis(-glm::radians(90.0f), glm::vec3(0, 1, 0)), false},
  };
  for (const Case& c : cases) {
    RenderFrame f = frame_with({{"terrain", ground, {0.55f, 0.62f, 0.45f}}});
    f.camera.position = c.eye;
    f.camera.rotation = c.look;
    f.camera.far_plane = 150000;
    renderer().set_sky_trimming(false);
    const Image whole = render(f);
    EXPECT_EQ(renderer().sky_cells(), 192) << c.what;
    renderer().set_sky_trimming(true);
    const Image trimmed = render(f);
    EXPECT_EQ(renderer().sky_cells() < 192, c.trimmed) << c.what << ": " << renderer().sky_cells() << " cells";
    EXPECT_EQ(trimmed.rgba, whole.rgba) << c.what;
  }
}

// A surface wholly nearer than the fog's start is drawn without the fog's work, to the same
// pixels as when the fog reaches its far end: the floor's near part looks the same both ways.
TEST_F(OffscreenFrame, SurfacesTheFogCannotReachLookTheSameWithoutIt) {
  auto floor_with_fog_from = [](float start) {
    RenderFrame f = frame_with({{"cube", glm::scale(glm::translate(glm::mat4(1), {0, -40, 4000}), {600, 1, 8000}), {0.8f, 0.5f, 0.2f}},
                                {"craft", placed({0, -10, 60}), {1, 1, 1}}});
    f.sky.fog_start = start;
    f.sky.fog_end = start + 20000;
    return render(f);
  };
  const Image reached = floor_with_fog_from(7000), free = floor_with_fog_from(9000);
  for (int y = kHeight * 3 / 4; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(reached.at(x, y), free.at(x, y)) << x << "," << y;
}

TEST_F(OffscreenFrame, TheSunIsDrawnOnlyWhenItCanBeSeen) {
  RenderFrame ahead = frame_with({});
  ahead.light_dir = {0, 0, -1};  // sunlight coming straight at the camera
  const Image sun = render(ahead);
  EXPECT_EQ(renderer().draw_calls(), 2) << "the dome and the sun";
  const glm::vec3 centre = sun.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(std::min({centre.x, centre.y, centre.z}), 240) << "the sun's disc is white";
  const Image behind = render(frame_with({}));
  EXPECT_EQ(renderer().draw_calls(), 1) << "the sun is behind: the dome only";
  EXPECT_LT(glm::length(sun.mean({0, 0}, {0.1f, 0.1f}) - behind.mean({0, 0}, {0.1f, 0.1f})), 40.0f);
}

TEST_F(OffscreenFrame, FarObjectsFadeIntoTheFogColour) {
  RenderFrame f = frame_with({{"cube", placed({0, 0, 90000}, 9000), {1, 0.1f, 0.1f}}});
  f.sky.fog_color = {0.2f, 0.9f, 0.2f};
  f.sky.fog_start = 1000;
  f.sky.fog_end = 80000;
  const glm::vec3 c = render(f).mean({0.48f, 0.48f}, {0.52f, 0.52f});
  EXPECT_NEAR(c.x, 0.2f * 255, 6);
  EXPECT_NEAR(c.y, 0.9f * 255, 6);
}

TEST_F(OffscreenFrame, SeeThroughItemsBlendOverTheWorld) {
  const glm::vec2 lo{0.45f, 0.45f}, hi{0.55f, 0.55f};
  const glm::vec3 solid = render(frame_with({{"cube", placed({0, 0, 20}, 4), {1, 0.1f, 0.1f}}})).mean(lo, hi);
  const glm::vec3 sky = render(frame_with({})).mean(lo, hi);
  const glm::vec3 half = render(frame_with({{"cube", placed({0, 0, 20}, 4), {1, 0.1f, 0.1f}, 0.5f}})).mean(lo, hi);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(half[ch], (solid[ch] + sky[ch]) / 2, 12) << "channel " << ch;
}

TEST_F(OffscreenFrame, SkyRotationTurnsTheStarfield) {
  RenderFrame f = frame_with({});
  f.sky.kind = "Skybox2_1";
  const Image a = render(f);
  f.sky.rotation_deg = 90;
  const Image b = render(f);
  int changed = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) changed += std::abs(a.rgba[i] - b.rgba[i]) > 20;
  EXPECT_GT(changed, 100);
}

// The sky is painted into a cube map once per change of sky, not every frame.
TEST_F(OffscreenFrame, SkyIsRepaintedOnlyWhenItChanges) {
  RenderFrame f = frame_with({});
  f.sky.kind = "Skybox2_5";
  render(f);
  const int after_first = renderer().sky_bakes();
  f.sky.rotation_deg = 45;  // turning is free
  render(f);
  render(f);
  EXPECT_EQ(renderer().sky_bakes(), after_first);
  f.sky.kind = "Skybox2_6";
  render(f);
  EXPECT_EQ(renderer().sky_bakes(), after_first + 1);
  f.light_dir = {0.5f, -0.5f, 0.5f};  // planets are lit by the sun, so it repaints
  render(f);
  EXPECT_EQ(renderer().sky_bakes(), after_first + 2);
}

// Each of the eleven skyboxes paints its own sky.
TEST_F(OffscreenFrame, SkyboxesLookDifferentFromEachOther) {
  std::vector<glm::vec3> means;
  for (int n = 1; n <= 11; ++n) {
    RenderFrame f = frame_with({});
    f.sky.kind = "Skybox2_" + std::to_string(n);
    means.push_back(render(f).mean({0, 0}, {1, 1}));
  }
  for (int i = 0; i < 11; ++i)
    for (int j = i + 1; j < 11; ++j) EXPECT_GT(glm::distance(means[i], means[j]), 3.0f) << i + 1 << " vs " << j + 1;
}

InputEvents touches(std::vector<InputEvents::Pointer> pointers) {
  InputEvents in;
  in.width = kWidth;
  in.height = kHeight;
  in.pointers = std::move(pointers);
  return in;
}

TEST_F(OffscreenFrame, TouchPadsFollowEveryFingerAtOnce) {
  struct Case {
    const char* what;
    std::vector<InputEvents::Pointer> pointers;
    bool left, right, fire;
  };
  const Case cases[] = {
      {"nothing down", {}, false, false, false},
      {"two thumbs", {{1, 40, 150, true, true, false}, {2, 290, 150, true, false, false}}, true, false, true},
      {"lifted finger", {{1, 40, 150, false, false, true}}, false, false, false},
      {"mouse on right pad", {{0, 120, 150, true, true, false}}, false, true, false},
      {"tap shorter than a frame", {{1, 290, 150, false, true, true}}, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hud().begin_frame(touches(c.pointers));
    EXPECT_EQ(hud().touch_pad("left", {0.05f, 0.7f}, {0.2f, 0.25f}, "\u25C0"), c.left);
    EXPECT_EQ(hud().touch_pad("right", {0.3f, 0.7f}, {0.2f, 0.25f}, "\u25B6"), c.right);
    EXPECT_EQ(hud().touch_pad("fire", {0.8f, 0.7f}, {0.15f, 0.25f}, "FIRE"), c.fire);
    hud().end_frame();
  }
}

TEST_F(OffscreenFrame, GaugesClampTheirFill) {
  auto gauge = [](float fill) {
    const auto draw = [fill](Hud& h) { h.bar({0.1f, 0.4f}, {0.8f, 0.2f}, fill, {1, 0, 0, 1}, ""); };
    render(frame_with({}), draw);  // a gauge that holds still is a picture from its second frame on
    return render(frame_with({}), draw);
  };
  const Image full = gauge(1), over = gauge(3.5f), empty = gauge(0), under = gauge(-2), half = gauge(0.5f);
  EXPECT_EQ(over.rgba, full.rgba);
  EXPECT_EQ(under.rgba, empty.rgba);
  const glm::vec2 right_half_lo{0.7f, 0.45f}, right_half_hi{0.85f, 0.55f};
  EXPECT_GT(full.mean(right_half_lo, right_half_hi).x, half.mean(right_half_lo, right_half_hi).x + 60);
}

// Fuel drains a fraction of a pixel a frame: the gauge is a picture between the frames where
// its end moves a pixel, and looks as if drawn afresh.
TEST_F(OffscreenFrame, ADrainingGaugeIsAPictureBetweenWholePixels) {
  const auto gauge = [](float fill) { return [fill](Hud& h) { h.bar({0.1f, 0.4f}, {0.8f, 0.2f}, fill, {1, 0, 0, 1}, ""); }; };
  const std::size_t before = hud().kept_pictures();
  Image drained;
  float fill = 0.7f;
  for (int f = 0; f < 30; ++f, fill -= 1e-4f) drained = render(frame_with({}), gauge(fill));  // 256 px wide: 0.03 px a frame
  EXPECT_GE(hud().kept_pictures(), before + 1) << "the draining gauge is kept as a picture";
  EXPECT_LE(hud().kept_pictures(), before + 2);
  const Image fresh = render(frame_with({}), gauge(fill + 1e-4f));  // the last fill, drawn by itself
  int worst = 0;
  for (std::size_t i = 0; i < fresh.rgba.size(); ++i) worst = std::max(worst, std::abs(int(fresh.rgba[i]) - int(drained.rgba[i])));
  EXPECT_LE(worst, 3);
}

TEST_F(OffscreenFrame, GuiButtonReportsAClickAndIgnoresCallsOutsideAFrame) {
  EXPECT_FALSE(hud().button({10, 10, 100, 40}, "Play")) << "no frame in progress";
  EXPECT_EQ(hud().horizontal_slider({10, 60, 100, 20}, 0.25f, 0, 1), 0.25f);
  // Press, then release over the button: ImGui reports the click on release.
  bool clicked = false;
  for (bool down : {false, true, false}) {
    hud().begin_frame(touches({{0, 50, 30, down, down, !down}}));
    clicked |= hud().button({10, 10, 100, 40}, "Play");
    EXPECT_EQ(hud().screen_size(), glm::vec2(kWidth, kHeight));
    hud().end_frame();
  }
  EXPECT_TRUE(clicked);
}

// GUI units are window points: on a 2x screen a GUI rect covers twice the pixels each way,
// taps land on it where the player sees it, and the screen the GUI is told is the window's
// size in points. A phone held sideways (844x390 points, drawn at 2x) is shorter than GUI
// layouts are made for: its units shrink so it measures 640 high, still larger than pixels.
TEST_F(OffscreenFrame, GuiUnitsArePointsOnAHighDensityScreen) {
  struct Case {
    const char* what;
    int width, height;  // drawable pixels
    float ratio;        // pixels a point
    float unit;         // pixels a GUI unit
  };
  for (const Case c : {Case{"a 1280x720 window at 2x", 2560, 1440, 2, 2}, Case{"a phone in the browser", 1688, 780, 2, 780 / 640.0f},
                       Case{"a plain window", 1280, 720, 1, 1}}) {
    bool clicked = false;
    for (bool down : {false, true, false}) {
      InputEvents in = touches({{0, 50 * c.unit, 25 * c.unit, down, down, !down}});  // (50, 25) in GUI units
      in.width = c.width;
      in.height = c.height;
      in.points_to_pixels = {c.ratio, c.ratio};
      hud().begin_frame(in);
      clicked |= hud().button({10, 10, 60, 20}, "Play");
      EXPECT_NEAR(hud().gui_scale(), c.unit, 1e-4f) << c.what;
      EXPECT_NEAR(hud().screen_size().y, static_cast<float>(c.height) / c.unit, 1e-2f) << c.what << ": in GUI units";
      EXPECT_EQ(hud().display_size(), glm::vec2(c.width, c.height)) << c.what << ": the HUD's pixels";
      hud().end_frame();
    }
    EXPECT_TRUE(clicked) << c.what << ": a tap at (50, 25) is on a button at 10..70 x 10..30";
  }
}

// A finger pressed on a GUI widget is the widget's (the view does not turn under it); one
// pressed on the GUI's empty background is not.
TEST_F(OffscreenFrame, AGuiWidgetHeldIsToldApartFromTheEmptyBackground) {
  for (const bool on_button : {true, false}) {
    const glm::vec2 at = on_button ? glm::vec2(40, 20) : glm::vec2(250, 150);
    bool held = false;
    for (bool down : {false, true, true, false}) {  // a frame first: the GUI's window is made in it
      hud().begin_frame(touches({{1, at.x, at.y, down, down, false}}));
      hud().button({10, 10, 100, 40}, "Play");
      hud().end_frame();
      held = held || hud().gui_holds_pointer();
    }
    EXPECT_EQ(held, on_button) << (on_button ? "on the button" : "on the background");
    EXPECT_FALSE(hud().gui_holds_pointer()) << "let go";
  }
}

TEST_F(OffscreenFrame, GuiButtonClicksOnceForATapShorterThanAFrame) {
  // Down and up between two frames, then nothing: the button still reports one click.
  int clicks = 0;
  for (int frame = 0; frame < 4; ++frame) {
    const bool tapped = frame == 1;
    hud().begin_frame(touches({{0, 50, 30, false, tapped, tapped}}));
    clicks += hud().button({10, 10, 100, 40}, "Play") ? 1 : 0;
    hud().end_frame();
  }
  EXPECT_EQ(clicks, 1);
  // The same quick tap beside the button clicks nothing.
  for (int frame = 0; frame < 3; ++frame) {
    const bool tapped = frame == 1;
    hud().begin_frame(touches({{0, 300, 300, false, tapped, tapped}}));
    clicks += hud().button({10, 10, 100, 40}, "Play") ? 1 : 0;
    hud().end_frame();
  }
  EXPECT_EQ(clicks, 1);
}

TEST_F(OffscreenFrame, GuiDrawsLoadedTexturesAndIgnoresUnknownOnes) {
  const std::string path = (std::filesystem::temp_directory_path() / "skyfront_red_icon.png").string();
  const std::vector<std::uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  ASSERT_TRUE(write_png(path, red, 2, 2));
  ASSERT_TRUE(hud().load_texture("icon", path));
  EXPECT_FALSE(hud().load_texture("missing", "/no/such/icon.png"));
  std::filesystem::remove(path);
  const Image img = render(frame_with({}), [](Hud& h) {
    h.draw_texture({40, 40, 60, 60}, "icon");
    h.draw_texture({200, 40, 60, 60}, "missing");
  });
  const glm::vec3 icon = img.mean({50.0f / kWidth, 50.0f / kHeight}, {90.0f / kWidth, 90.0f / kHeight});
  EXPECT_GT(icon.x, 240);
  EXPECT_LT(icon.y, 15);
  const glm::vec3 blank = img.mean({210.0f / kWidth, 50.0f / kHeight}, {250.0f / kWidth, 90.0f / kHeight});
  EXPECT_GT(blank.z, blank.x) << "no texture: the sky shows through";
}

// Pads, buttons and outlined text that stay the same are drawn once into pictures and the
// pictures reused: the screen must look as if every shape were drawn again.
TEST_F(OffscreenFrame, ReusedHudPiecesLookAsIfDrawnAgain) {
  const auto pieces = [](Hud& h) {
    h.panel({0.02f, 0.02f}, {0.5f, 0.3f}, {0.1f, 0.1f, 0.2f, 0.6f}, 0.03f);
    h.text("ENEMY : 3/5", {0.3f, 0.12f}, 22, {1, 1, 1, 1});
    h.bar({0.55f, 0.05f}, {0.4f, 0.08f}, 0.6f, {0.2f, 0.8f, 0.3f, 1}, "FUEL");
    h.control({0.05f, 0.4f}, {0.45f, 0.18f}, "\u25B6 PLAY", {.held = false, .focused = true, .button = true});
    h.control({0.55f, 0.4f}, {0.4f, 0.18f}, "SETTINGS", {.held = true, .focused = false, .button = true});
    h.touch_pad("fire", {0.8f, 0.66f}, {0.17f, 0.3f}, "FIRE");
    h.control({0.05f, 0.66f}, {0.2f, 0.3f}, "\u25C0", {.held = true});
  };
  const RenderFrame sky = frame_with({});
  const Image first = render(sky, pieces);  // drawn shape by shape
  const std::size_t before = hud().kept_pictures();
  render(sky, pieces);  // drawn into pictures
  const Image reused = render(sky, pieces);
  EXPECT_GE(hud().kept_pictures(), before + 6) << "the label, the gauge's caption, two buttons and two pads";
  ASSERT_EQ(first.rgba.size(), reused.rgba.size());
  int changed = 0, worst = 0;
  for (std::size_t i = 0; i < first.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) {
      const int d = std::abs(int(first.rgba[i + c]) - int(reused.rgba[i + c]));
      worst = std::max(worst, d);
      changed += d > 0 && c == 0;
    }
  EXPECT_LE(worst, 3) << "a picture is rounded to 8 bits once more, nothing else (" << changed << " pixels moved)";
  EXPECT_GT(first.bright_pixels({0.8f, 0.66f}, {0.97f, 0.96f}, 200), 30) << "FIRE is drawn at all";
  EXPECT_NEAR(reused.bright_pixels({0.8f, 0.66f}, {0.97f, 0.96f}, 200), first.bright_pixels({0.8f, 0.66f}, {0.97f, 0.96f}, 200), 3);
}

// Text that changes every frame is drawn directly, and pictures nobody asks for any more are
// let go: a long run keeps no more than a screenful.
TEST_F(OffscreenFrame, HudPicturesOfPassingTextAreNotKept) {
  const RenderFrame sky = frame_with({});
  for (int f = 0; f < 3; ++f) render(sky, [](Hud& h) { h.text("SCORE", {0.5f, 0.5f}, 24, {1, 1, 1, 1}); });
  const std::size_t steady = hud().kept_pictures();
  EXPECT_GE(steady, 1u);
  for (int f = 0; f < 200; ++f)
    render(sky, [f](Hud& h) { h.text("SCORE " + std::to_string(f), {0.5f, 0.5f}, 24, {1, 1, 1, 1}); });
  EXPECT_LT(hud().kept_pictures(), steady) << "the changing score made no picture and the old one went";
}

}  // namespace
}  // namespace sf::platform
