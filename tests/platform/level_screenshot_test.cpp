// A screenshot of level 1 through the game's own window path, offscreen: the sky, the
// world and the HUD text must all be there (regions compared, not exact pixels).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/window_game.h"
#include <glm/glm.hpp>

#include "engine/platform/image_io.h"

namespace {

namespace fs = std::filesystem;

struct Image {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  glm::vec3 at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
  }
  // Share of pixels in a region (fractions of the image) that pass a test.
  template <class F>
  float share(float x0, float y0, float x1, float y1, F test) const {
    int hits = 0, all = 0;
    for (int y = int(y0 * h); y < int(y1 * h); ++y)
      for (int x = int(x0 * w); x < int(x1 * w); ++x, ++all) hits += test(at(x, y)) ? 1 : 0;
    return all ? float(hits) / all : 0;
  }
  float variety(float x0, float y0, float x1, float y1) const {
    glm::vec3 lo(1), hi(0);
    for (int y = int(y0 * h); y < int(y1 * h); ++y)
      for (int x = int(x0 * w); x < int(x1 * w); ++x) {
        lo = glm::min(lo, at(x, y));
        hi = glm::max(hi, at(x, y));
      }
    return glm::length(hi - lo);
  }
};

TEST(LevelScreenshot, ShowsSkyWorldAndHud) {
  const fs::path dir = fs::temp_directory_path() / ("skyfront-shot-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string png = (dir / "level1.png").string();
  sf::CommandLine cl = sf::parse_command_line({"run", "--scene", "1", "--seed", "3", "--screenshot", png, "--screenshot-frame",
                                               "45", "--prefs-dir", (dir / "prefs").string()},
                                              std::cout, std::cerr);
  ASSERT_EQ(cl.mode, sf::CommandLine::Mode::run);
  cl.run.content_dir = SKYFRONT_SOURCE_DIR "/content";
  const int rc = app::run_window(cl, std::cout, std::cerr);
  if (rc == 1 && !fs::exists(png)) GTEST_SKIP() << "no GL context can be made here";
  ASSERT_EQ(rc, 0);
  Image img;
  ASSERT_TRUE(sf::platform::read_png(png, img.rgba, img.w, img.h));
  EXPECT_EQ(img.w, 1280);
  EXPECT_EQ(img.h, 720);
  // Sky: the top band is bluish.
  EXPECT_GT(img.share(0.0f, 0.0f, 1.0f, 0.08f, [](glm::vec3 c) { return c.z > c.x && c.z > 0.35f; }), 0.5f);
  // World: the lower half is not a flat fill.
  EXPECT_GT(img.variety(0.0f, 0.55f, 1.0f, 1.0f), 0.25f);
  // HUD: the score text at the top centre has near-white glyph pixels and dark outlines.
  EXPECT_GT(img.share(0.35f, 0.0f, 0.65f, 0.1f, [](glm::vec3 c) { return c.x > 0.85f && c.y > 0.85f && c.z > 0.85f; }), 0.005f);
  EXPECT_GT(img.share(0.35f, 0.0f, 0.65f, 0.1f, [](glm::vec3 c) { return c.x + c.y + c.z < 0.4f; }), 0.005f);
  fs::remove_all(dir);
}

}  // namespace
