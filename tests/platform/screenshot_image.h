#pragma once
// Screenshots through the game's own window path, offscreen, and region checks on them
// (shares of pixels that pass a test, not exact pixels). Every screenshot is also kept in
// the build's screens/ folder, where CI picks it up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <glm/glm.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "app/window_game.h"
#include "engine/platform/image_io.h"

namespace sf::platform::test {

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

inline bool near_white(glm::vec3 c) { return c.x > 0.85f && c.y > 0.85f && c.z > 0.85f; }
inline bool near_black(glm::vec3 c) { return c.x + c.y + c.z < 0.4f; }

// The folder the screenshots are kept in (the build's screens/).
inline std::filesystem::path screens_dir() {
  const std::filesystem::path dir = SKYFRONT_SCREENS_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs `skyfront run ARGS --screenshot screens/NAME.png` through the window path; false
// (the test skipped) where no GL context can be made.
inline bool shoot(const std::string& name, std::vector<std::string> args, Image& img) {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("skyfront-shot-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const std::string png = (screens_dir() / (name + ".png")).string();
  fs::remove(png);
  args.insert(args.begin(), "run");
  for (const std::string& a : {std::string("--screenshot"), png, std::string("--prefs-dir"), (scratch / "prefs").string()})
    args.push_back(a);
  sf::CommandLine cl = sf::parse_command_line(args, std::cout, std::cerr);
  EXPECT_EQ(cl.mode, sf::CommandLine::Mode::run);
  if (cl.run.content_dir.empty()) cl.run.content_dir = SKYFRONT_SOURCE_DIR "/content";
  const int rc = app::run_window(cl, std::cout, std::cerr);
  fs::remove_all(scratch);
  if (rc == 1 && !fs::exists(png)) return false;
  EXPECT_EQ(rc, 0);
  return sf::platform::read_png(png, img.rgba, img.w, img.h);
}

}  // namespace sf::platform::test
