#pragma once
// Where the HUD lives: in drawable pixels, on every screen. On a high-density screen (a
// phone at 3x, a HiDPI desktop, a browser canvas) the window's size in points and its
// drawable size in pixels differ; text sizes, pad rects and fingers all work in pixels,
// so mouse positions, which SDL reports in points, are brought over to pixels too.
#include <glm/vec2.hpp>

namespace sf::platform {

struct HudLayout {
  glm::vec2 display{0, 0};            // the HUD's coordinate space: the drawable, in pixels
  glm::vec2 points_to_pixels{1, 1};   // multiply a position in window points by this
};

// `window_points` may be 0 when the window cannot tell; the drawable then stands for both.
inline HudLayout hud_layout(glm::ivec2 window_points, glm::ivec2 drawable_pixels) {
  HudLayout l;
  if (drawable_pixels.x <= 0 || drawable_pixels.y <= 0) drawable_pixels = window_points;
  if (window_points.x <= 0 || window_points.y <= 0) window_points = drawable_pixels;
  l.display = glm::vec2(drawable_pixels);
  if (window_points.x > 0 && window_points.y > 0)
    l.points_to_pixels = glm::vec2(drawable_pixels) / glm::vec2(window_points);
  return l;
}

// A rect given in 0..1 of the screen, in HUD pixels.
struct PixelRect {
  glm::vec2 min, size;
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= min.x + size.x && p.y >= min.y && p.y <= min.y + size.y;
  }
};
inline PixelRect hud_rect(glm::vec2 pos01, glm::vec2 size01, glm::vec2 display) {
  return {pos01 * display, size01 * display};
}

// Label sizes are authored in points at 720 pixels high; the HUD scales them with the
// drawable's height so they keep their share of the screen.
inline float hud_text_pixels(float size_at_720, glm::vec2 display) { return size_at_720 * display.y / 720.0f; }

}  // namespace sf::platform
