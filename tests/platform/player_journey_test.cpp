// A new player's whole way through the game, once per device (and by touch on a phone's
// screen, by mouse on a 4:3 one), through the window loop's own presenter on a 60 Hz
// clock: menu → level 1 → pause → menu → play → a real crash (GAME OVER seen, then faded)
// → menu → privacy → back → arcade → pause → menu. Every press goes in as SDL events (a
// virtual gamepad for the gamepad), never as a call.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/player_harness.h"

namespace sf::platform::test {
namespace {

enum class Device { touch, mouse, keyboard, gamepad };

struct Way {
  Device device;
  int width, height;       // the window
  bool left_handed = false;  // the player's stored settings: pads swapped sides, made larger
};

std::string name_of(Device d) {
  switch (d) {
    case Device::touch: return "Touch";
    case Device::mouse: return "Mouse";
    case Device::keyboard: return "Keyboard";
    case Device::gamepad: return "Gamepad";
  }
  return "";
}

std::string name_of(const Way& w) {
  return name_of(w.device) + (w.width == 1280 && w.height == 720 ? "" : "At" + std::to_string(w.width) + "x" + std::to_string(w.height)) +
         (w.left_handed ? "LeftHanded" : "");
}
void PrintTo(const Way& w, std::ostream* os) { *os << name_of(w); }

class Journey : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    p.width = GetParam().width;
    p.height = GetParam().height;
    if (GetParam().left_handed) {
      p.prefs().set("solak", 1);
      p.prefs().set("pedboyu", 130);
    }
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
    if (device() == Device::gamepad && !p.attach_gamepad()) GTEST_SKIP() << "SDL cannot attach a virtual gamepad here";
    p.ticks(3);
    ASSERT_EQ(p.world().scene_name(), "mainmenu");
  }
  Device device() const { return GetParam().device; }
  PlayerInput& input() { return p.presenter->input(); }

  // The gamepad's button down for one pass and up on the next, as a thumb does it.
  void pad_press(SDL_GameControllerButton b) {
    p.pad_hold(b, true);
    p.tick();
    p.pad_hold(b, false);
    p.tick();
  }
  // Works the button at `path` the device's way: a tap or click on it, or the focus moved
  // onto it and fired.
  void press(const std::string& path) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(p.shown(path)) << "the button is on screen";
    const glm::vec2 at = p.point_on(path);
    switch (device()) {
      case Device::touch:
        p.finger(SDL_FINGERDOWN, 4, at.x, at.y);
        p.finger(SDL_FINGERUP, 4, at.x, at.y);
        p.tick();
        break;
      case Device::mouse:
        p.mouse(true, at.x, at.y);
        p.tick();
        p.mouse(false, at.x, at.y);
        p.tick();
        break;
      case Device::keyboard:
      case Device::gamepad: {
        for (int i = 0; i < 12 && !input().look(p.control(path)).focused; ++i) {
          if (device() == Device::keyboard) {
            p.key_tap(SDL_SCANCODE_DOWN);
            p.tick();
          } else {
            pad_press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
          }
        }
        ASSERT_TRUE(input().look(p.control(path)).focused) << "the focus reaches it";
        if (device() == Device::keyboard) {
          p.key_tap(SDL_SCANCODE_RETURN);
          p.tick();
        } else {
          pad_press(SDL_CONTROLLER_BUTTON_A);
        }
        break;
      }
    }
    p.ticks(2);
  }
  // Pause in a level: the II pad, Escape, or Start.
  void pause() {
    if (device() == Device::keyboard) {
      p.key_tap(SDL_SCANCODE_ESCAPE);
      p.ticks(2);
    } else if (device() == Device::gamepad) {
      pad_press(SDL_CONTROLLER_BUTTON_START);
    } else {
      press("Pause");
    }
  }
  // Back from a panel: its CLOSE, Escape, or B.
  void back(const std::string& close) {
    if (device() == Device::keyboard) {
      p.key_tap(SDL_SCANCODE_ESCAPE);
      p.ticks(2);
    } else if (device() == Device::gamepad) {
      pad_press(SDL_CONTROLLER_BUTTON_B);
    } else {
      press(close);
    }
  }
  // Forward held (the ▲ pad, W, or the stick pushed up) or let go.
  void hold_forward(bool on) {
    if (on && (device() == Device::touch || device() == Device::mouse)) up_ = p.point_on("Controls/Up");
    switch (device()) {
      case Device::touch: p.finger(on ? SDL_FINGERDOWN : SDL_FINGERUP, 5, up_.x, up_.y); break;
      case Device::mouse: p.mouse(on, up_.x, up_.y); break;
      case Device::keyboard: p.key(on, SDL_SCANCODE_W); break;
      case Device::gamepad: p.pad_stick(SDL_CONTROLLER_AXIS_LEFTY, on ? -1.0f : 0.0f); break;
    }
  }
  // The arcade's ▶ pad, D, or the stick pushed right.
  void steer_right(bool on) {
    if (on && (device() == Device::touch || device() == Device::mouse)) right_ = p.point_on("ArcadeControls/Right");
    switch (device()) {
      case Device::touch: p.finger(on ? SDL_FINGERDOWN : SDL_FINGERUP, 6, right_.x, right_.y); break;
      case Device::mouse: p.mouse(on, right_.x, right_.y); break;
      case Device::keyboard: p.key(on, SDL_SCANCODE_D); break;
      case Device::gamepad: p.pad_stick(SDL_CONTROLLER_AXIS_LEFTX, on ? 1.0f : 0.0f); break;
    }
  }
  bool paused() { return p.world().time_scale() == 0 && p.shown("PausePanel"); }
  // Passes until the interstitial of every second menu visit is gone.
  void past_adverts() {
    for (int i = 0; i < 600 && ads::AdService::instance().showing().active; ++i) {
      if (i > 150) ads::AdService::instance().skip_or_close();
      p.tick();
    }
    p.ticks(2);
  }
  bool held_hud_says(const std::string& text) {
    const auto& hud = p.presenter->held_hud();
    return std::any_of(hud.begin(), hud.end(), [&](const HudItem& i) { return i.text == text; });
  }

  PlayerHarness p;
  glm::vec2 up_{0, 0}, right_{0, 0};  // where the thumb holds ▲ and ▶
};

TEST_P(Journey, MenuLevelPauseMenuCrashPrivacyArcadeAndBack) {
  press("Panel1/Play");
  ASSERT_EQ(p.world().scene_name(), "1");
  pause();
  ASSERT_TRUE(paused());
  press("PausePanel/MainMenu");
  ASSERT_EQ(p.world().scene_name(), "mainmenu");
  past_adverts();

  press("Panel1/Play");
  ASSERT_EQ(p.world().scene_name(), "1");
  ASSERT_TRUE(paused()) << "a level entered while paused shows its panel";
  press("PausePanel/Resume");
  ASSERT_FALSE(paused());

  // Straight on from the start the craft flies into the second hill.
  hold_forward(true);
  int frames = 0;
  while (p.world().scene_name() == "1" && frames < 2400) frames += p.tick();
  ASSERT_EQ(p.world().scene_name(), "mainmenu") << "the craft crashed and the rule went to the menu";
  EXPECT_EQ(p.count("create", "template", "player_explosion"), 1) << "a crash, not a call";
  EXPECT_EQ(p.count("label", "text", "GAME OVER"), 1);
  // The player still sees the level with GAME OVER; the forward control is let go now.
  hold_forward(false);
  const int frame_at_change = p.world().frame();
  p.ticks(60);
  EXPECT_TRUE(p.presenter->holding(p.clock)) << "GAME OVER is on screen a second later";
  EXPECT_TRUE(held_hud_says("GAME OVER"));
  EXPECT_EQ(p.world().frame(), frame_at_change);
  p.ticks(120);
  ASSERT_FALSE(p.presenter->holding(p.clock)) << "then the menu fades in";
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "the let-go forward control pressed nothing on the menu";
  past_adverts();

  press("Panel1/PrivacyButton");
  ASSERT_TRUE(p.shown("Panel3"));
  EXPECT_FALSE(p.shown("Panel1"));
  back("Panel3/Close");
  ASSERT_FALSE(p.shown("Panel3"));
  ASSERT_TRUE(p.shown("Panel1")) << "the menu is back";

  press("Panel1/Arcade");
  ASSERT_EQ(p.world().scene_name(), "arcade");
  steer_right(true);
  p.ticks(2);
  EXPECT_FLOAT_EQ(p.world().input().axis("Horizontal"), 1) << "the arcade craft answers the device";
  steer_right(false);
  p.ticks(2);
  EXPECT_FLOAT_EQ(p.world().input().axis("Horizontal"), 0);
  pause();
  ASSERT_TRUE(paused());
  press("PausePanel/MainMenu");
  EXPECT_EQ(p.world().scene_name(), "mainmenu");
  past_adverts();
  EXPECT_TRUE(p.shown("Panel1"));
  EXPECT_EQ(p.count("failure"), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, Journey,
                         ::testing::Values(Way{Device::touch, 1280, 720}, Way{Device::mouse, 1280, 720},
                                           Way{Device::keyboard, 1280, 720}, Way{Device::gamepad, 1280, 720},
                                           Way{Device::touch, 844, 390}, Way{Device::mouse, 960, 720},
                                           Way{Device::touch, 844, 390, true}),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace sf::platform::test
