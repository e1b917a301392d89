// The sample scenes as a player sees them: what their GUI pass draws fits where it is drawn.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/gui.h"
#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/window.h"
#include "platform/offscreen_hud.h"
#include "platform/player_harness.h"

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

// What the skybox browser's first GUI pass draws on a screen of that many GUI units.
SeenGui skybox_pass(const Content& content, glm::vec2 screen) {
  SeenGui gui;  // outlives the world that draws on it
  gui.screen = screen;
  Prefs prefs;
  World world(content, prefs);
  world.set_gui(&gui);
  world.load_scene_now("skybox");
  world.step(1.0 / 60);
  return gui;
}

// The skybox browser's hint and its slider's "Rotation:" once came out too big for their
// rects: the hint wrapped and lost its second line under the screen's edge, the colon went
// under the slider. Each label stays whole on its one line inside its rect.
TEST_F(SampleGui, TheSkyboxBrowsersLabelsFitTheirRectsOnOneLine) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 720), glm::vec2(1688, 780), glm::vec2(2560, 1440)}) {
    const SeenGui gui = skybox_pass(*content, screen);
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

// The skybox browser's column of eleven buttons, its hint and its slider row all stay on the
// screen apart from each other, on a desktop window and on a phone held sideways, whose GUI
// measures 640 units high (Hud::kLeastGuiHeight): in fewer, the rows kept above the bottom
// would run over the column's lower buttons, and in points (390) most of it is off the screen.
TEST(SkyboxBrowser, ItsWidgetsNeitherOverlapNorLeaveTheScreen) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 720), glm::vec2(1385, Hud::kLeastGuiHeight), glm::vec2(1024, 768)}) {
    const SeenGui gui = skybox_pass(*content, screen);
    std::vector<Rect> all = gui.others;
    for (const auto& l : gui.labels) all.push_back(l.r);
    ASSERT_EQ(all.size(), 11u + 1 + 2) << "eleven buttons, the slider, the hint and the slider's label";
    const std::string at = " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Rect& a = all[i];
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= screen.x && a.y + a.h <= screen.y) << "widget " << i << at << " leaves the screen";
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const Rect& b = all[j];
        EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) << "widgets " << i << " and " << j << at;
      }
    }
  }
}

// A finger on a phone has no secondary button: one finger dragged on the open sky turns
// the skybox browser's camera as the held secondary button and the mouse do, and runs
// out smoothly after. Two fingers (flying and firing), a finger that began on a GUI
// widget, and a still finger turn nothing.
TEST(SkyboxLook, OneFingerDraggedOnTheSkyTurnsTheCamera) {
  struct Case {
    const char* what;
    int fingers;
    bool on_widget;
    float move;  // pixels a frame
    bool turns;
  };
  for (const Case c : {Case{"one finger dragged", 1, false, 30, true}, Case{"two fingers dragged", 2, false, 30, false},
                       Case{"a finger on a GUI widget", 1, true, 30, false}, Case{"a still finger", 1, false, 0, false}}) {
    test::PlayerHarness p;
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
    p.world().load_scene_now("skybox");
    p.frame();
    const Ref<SceneObject> camera = p.world().find("Main Camera");
    ASSERT_TRUE(camera);
    const quat before = camera->transform().rotation();
    p.input.set_gui_holds_pointer(c.on_widget);
    for (int f = 0; f < c.fingers; ++f) p.finger(SDL_FINGERDOWN, 10 + f, 700 + 100.0f * f, 400);
    p.frame();
    for (int step = 1; step <= 5; ++step) {
      for (int f = 0; f < c.fingers; ++f) p.finger(SDL_FINGERMOTION, 10 + f, 700 + 100.0f * f + c.move * step, 400);
      p.frame();
      if (c.turns) {
        EXPECT_TRUE(p.world().input().mouse_button(1)) << c.what << ": held as the secondary button";
      }
    }
    for (int f = 0; f < c.fingers; ++f) p.finger(SDL_FINGERUP, 10 + f, 700 + 100.0f * f + c.move * 5, 400);
    p.frames(60);
    EXPECT_FALSE(p.world().input().mouse_button(1)) << c.what << ": let go";
    const float turned = glm::degrees(glm::angle(camera->transform().rotation() * glm::inverse(before)));
    if (c.turns) {
      EXPECT_GT(turned, 5.0f) << c.what;
    } else {
      EXPECT_LT(turned, 0.01f) << c.what;
    }
  }
}

}  // namespace
}  // namespace sf::platform
