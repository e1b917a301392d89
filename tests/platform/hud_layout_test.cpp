// The HUD in drawable pixels: on a screen whose drawable differs from its window size
// (phones, HiDPI desktops, a browser canvas at devicePixelRatio > 1) labels keep their share
// of the screen, pads cover the same part of it, and a finger and a mouse on the middle of a
// pad both hold it.
#include <gtest/gtest.h>

#include "engine/platform/hud_layout.h"

namespace sf::platform {
namespace {

struct Screen {
  const char* name;
  glm::ivec2 window_points, drawable_pixels;
};

const Screen kScreens[] = {
    {"desktop 1x", {1280, 720}, {1280, 720}},
    {"HiDPI desktop 2x", {1280, 720}, {2560, 1440}},
    {"phone 3x", {844, 390}, {2532, 1170}},
    {"phone capped at 2x", {844, 390}, {1688, 780}},
    {"odd ratio", {1000, 500}, {1500, 750}},
};

TEST(HudLayout, LaysOutInDrawablePixelsOnEveryScreen) {
  // A pad in the lower right, as the level's FIRE pad is placed.
  const glm::vec2 pad_pos{0.80f, 0.62f}, pad_size{0.16f, 0.30f};
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    const HudLayout l = hud_layout(s.window_points, s.drawable_pixels);
    EXPECT_EQ(l.display, glm::vec2(s.drawable_pixels));

    // A label keeps its share of the screen height: 36 points at 720 is 5 % of it.
    EXPECT_FLOAT_EQ(hud_text_pixels(36, l.display) / l.display.y, 0.05f);

    // The pad stays inside the drawable, wherever the density.
    const PixelRect pad = hud_rect(pad_pos, pad_size, l.display);
    EXPECT_LE(pad.min.x + pad.size.x, l.display.x);
    EXPECT_LE(pad.min.y + pad.size.y, l.display.y);

    // A finger (SDL gives 0..1 of the window) and a mouse (window points) on the pad's middle.
    const glm::vec2 middle01 = pad_pos + pad_size * 0.5f;
    EXPECT_TRUE(pad.contains(middle01 * glm::vec2(s.drawable_pixels))) << "finger";
    const glm::vec2 mouse_points = middle01 * glm::vec2(s.window_points);
    EXPECT_TRUE(pad.contains(mouse_points * l.points_to_pixels)) << "mouse";
    // ...and one just left of the pad holds nothing.
    const glm::vec2 outside_points = (pad_pos - glm::vec2(0.01f, -0.05f)) * glm::vec2(s.window_points);
    EXPECT_FALSE(pad.contains(outside_points * l.points_to_pixels));
  }
}

TEST(HudLayout, UnknownSizesFallBackToEachOther) {
  // An offscreen or minimised window may report one of its sizes as 0.
  const HudLayout no_window = hud_layout({0, 0}, {800, 600});
  EXPECT_EQ(no_window.display, glm::vec2(800, 600));
  EXPECT_EQ(no_window.points_to_pixels, glm::vec2(1, 1));
  const HudLayout no_drawable = hud_layout({640, 360}, {0, 0});
  EXPECT_EQ(no_drawable.display, glm::vec2(640, 360));
  EXPECT_EQ(no_drawable.points_to_pixels, glm::vec2(1, 1));
}

}  // namespace
}  // namespace sf::platform
