// The sample scenes as a player sees them: what their GUI pass draws fits where it is drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/gui.h"
#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/window.h"
#include "platform/offscreen_hud.h"

namespace sf::platform {
namespace {

// A GUI pass that keeps what it was asked to draw.
class SeenGui : public Gui {
 public:
  struct Label {
    Rect r;
    std::string text;
  };
  glm::vec2 screen{1280, 720};
  std::vector<Label> labels;
  std::vector<Rect> others;  // buttons, sliders, pictures
  bool button(Rect r, std::string_view) override { return others.push_back(r), false; }
  void label(Rect r, std::string_view text) override { labels.push_back({r, std::string(text)}); }
  float horizontal_slider(Rect r, float value, float, float) override { return others.push_back(r), value; }
  void draw_texture(Rect r, std::string_view) override { others.push_back(r); }
  glm::vec2 screen_size() const override { return screen; }
};

class SampleGui : public OffscreenHud {};

// The skybox browser's hint and its slider's "Rotation:" once came out too big for their
// rects: the hint wrapped and lost its second line under the screen's edge, the colon went
// under the slider. Each label stays whole on its one line inside its rect.
TEST_F(SampleGui, TheSkyboxBrowsersLabelsFitTheirRectsOnOneLine) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 720), glm::vec2(1688, 780), glm::vec2(2560, 1440)}) {
    Prefs prefs;
    World world(*content, prefs);
    SeenGui gui;
    gui.screen = screen;
    world.set_gui(&gui);
    world.load_scene_now("skybox");
    world.step(1.0 / 60);
    ASSERT_EQ(gui.labels.size(), 2u) << "the hint and the slider's label";
    for (const auto& l : gui.labels) {
      const std::string where = "\"" + l.text + "\" at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
      const Hud::TextFit fit = hud_->fit_label({l.r.w, l.r.h}, l.text);
      EXPECT_EQ(fit.lines.size(), 1u) << where << " breaks into lines its rect has no room for";
      EXPECT_LE(fit.widest, l.r.w) << where << " is wider than its rect";
      EXPECT_LE(fit.height, l.r.h) << where << " is taller than its rect";
      EXPECT_GE(fit.size, 12.0f) << where << " shrunk past reading";
      EXPECT_LE(l.r.y + l.r.h, screen.y) << where << " runs off the screen";
    }
  }
}

}  // namespace
}  // namespace sf::platform
