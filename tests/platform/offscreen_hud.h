#pragma once
// A fixture for tests that measure text with the HUD's own layout and fonts: one small
// offscreen window and HUD for the whole suite, its font atlas built. Without a GL context
// every test of the suite is skipped, saying why.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/hud.h"
#include "engine/platform/window.h"

namespace sf::platform {

class OffscreenHud : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowConfig cfg;
    cfg.width = 320;
    cfg.height = 240;
    cfg.offscreen = true;
    window_ = std::make_unique<Window>();
    if (!window_->open(cfg, &why_)) return window_.reset();
    hud_ = std::make_unique<Hud>();
    hud_->init(window_->sdl_window(), window_->gl_context());
    hud_->begin_frame(window_->poll());  // the first frame builds the font atlas
    hud_->end_frame();
  }
  static void TearDownTestSuite() {
    hud_.reset();
    window_.reset();
  }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no GL context: " << why_;
  }
  static inline std::unique_ptr<Window> window_;
  static inline std::unique_ptr<Hud> hud_;
  static inline std::string why_;
};

}  // namespace sf::platform
