// Multisampled drawing, offscreen: the same frame with and without it differs only along
// the edges of what is drawn, where the samples blend the two sides. (Skips where no GL
// context can be made.)
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>

#include "engine/platform/renderer.h"
#include "engine/platform/window.h"

namespace sf::platform {
namespace {

struct Shot {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
};

Shot draw(Window& window, Renderer& renderer, const RenderFrame& f) {
  const InputEvents in = window.poll();
  renderer.draw(f, in.width, in.height);
  Shot s;
  EXPECT_TRUE(window.read_pixels(s.rgba, s.w, s.h));
  window.swap();
  return s;
}

TEST(Multisample, SmoothsEdgesAndLeavesTheRestAlone) {
  Window window;
  WindowConfig cfg;
  cfg.width = 320;
  cfg.height = 180;
  cfg.offscreen = true;
  std::string why;
  if (!window.open(cfg, &why)) GTEST_SKIP() << "no GL context: " << why;
  Renderer renderer;
  ASSERT_TRUE(renderer.init(&why)) << why;

  RenderFrame f;
  f.camera.position = {0, 0, -40};
  // A white block turned on two axes: slanted edges across the sky.
  const glm::mat4 block = glm::rotate(glm::rotate(glm::scale(glm::mat4(1), glm::vec3(12)), 0.6f, glm::vec3(0, 0, 1)), 0.4f,
                                      glm::vec3(1, 0, 0));
  f.items.push_back({"cube", block, {1, 1, 1}, 1, true});

  renderer.set_multisample(0);
  const Shot plain = draw(window, renderer, f);
  renderer.set_multisample(4);
  if (renderer.multisample() < 2) GTEST_SKIP() << "no multisampling on this GL";
  const Shot smooth = draw(window, renderer, f);
  EXPECT_GE(renderer.multisample(), 2) << "the target was made";
  ASSERT_EQ(plain.rgba.size(), smooth.rgba.size());

  int differ = 0;
  const std::size_t pixels = plain.rgba.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(plain.rgba[i * 4 + c] - smooth.rgba[i * 4 + c]));
    differ += d > 12;
  }
  EXPECT_GT(differ, 40) << "edge pixels blend";
  EXPECT_LT(differ, static_cast<int>(pixels) / 20) << "and nothing else moves";
}

}  // namespace
}  // namespace sf::platform
