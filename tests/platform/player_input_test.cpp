// The player's input path end to end: SDL events into an offscreen window's queue, the
// window's frame of edges, PlayerInput, and the shipped scenes reacting.
#include <gtest/gtest.h>

#include <functional>

#include "platform/player_harness.h"

namespace sf::platform::test {
namespace {

class PlayerPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
    p.frames(2);
    ASSERT_EQ(p.world().scene_name(), "mainmenu");
  }
  void to_level_one() {
    p.click("Panel1/Play");
    p.frames(2);
    ASSERT_EQ(p.world().scene_name(), "1");
  }
  bool paused() { return p.world().time_scale() == 0 && p.shown("PausePanel"); }

  PlayerHarness p;
};

// The whole way a new player goes, on each device, is in player_journey_test.cpp.

TEST_F(PlayerPath, AButtonFiresOnReleaseInsideItOnly) {
  glm::vec2 play = p.point_on("Panel1/Play");
  p.mouse(true, play.x, play.y);
  p.frames(3);
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "a press alone does nothing";
  p.mouse(false, play.x, play.y + 200);  // slid off before letting go
  p.frames(3);
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "released outside: no press";
  p.mouse(true, play.x, play.y);
  p.frame();
  p.mouse(false, play.x + 10, play.y);
  p.frames(2);
  EXPECT_EQ(p.world().scene_name(), "1");
}

TEST_F(PlayerPath, APressThatBeganBeforeAPanelAppearedNeverPressesIt) {
  to_level_one();
  // The thumb rests where RESUME will be; Escape brings the pause panel up under it.
  const glm::vec2 resume = p.point_on("PausePanel/Resume");
  p.mouse(true, resume.x, resume.y);
  p.frame();
  p.key_tap(SDL_SCANCODE_ESCAPE);
  p.frames(2);
  ASSERT_TRUE(paused());
  p.mouse(false, resume.x, resume.y);
  p.frames(2);
  EXPECT_TRUE(paused()) << "the release of an older press must not resume";
  p.click("PausePanel/Resume");
  EXPECT_FALSE(p.shown("PausePanel"));
  EXPECT_EQ(p.world().time_scale(), 1);
}

TEST_F(PlayerPath, PauseToMenuWithThePointerHeldPressesNothingThere) {
  to_level_one();
  p.click("Pause");
  ASSERT_TRUE(paused());
  // A finger goes down on MAIN MENU and lifts; a second finger was resting on the spot
  // where the menu's buttons will be, and keeps resting there.
  const glm::vec2 joker = p.point_on("PausePanel/Restart");
  p.finger(SDL_FINGERDOWN, 9, joker.x, joker.y);
  p.click("PausePanel/MainMenu");
  p.frames(2);
  ASSERT_EQ(p.world().scene_name(), "mainmenu");
  p.past_adverts();
  p.finger(SDL_FINGERUP, 9, joker.x, joker.y);
  p.frames(3);
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "nothing under the held finger was pressed";
  EXPECT_EQ(p.count("failure"), 0);
}

TEST_F(PlayerPath, PrivacyOpensWithoutPressingItsCloseAndCloseBringsTheMenuBack) {
  p.click("Panel1/PrivacyButton", 0.5f, 0.9f);  // the lower half overlaps CLOSE's place
  p.frames(2);
  EXPECT_TRUE(p.shown("Panel3"));
  EXPECT_FALSE(p.shown("Panel1"));
  p.click("Panel3/Close");
  p.frame();
  EXPECT_FALSE(p.shown("Panel3"));
  EXPECT_TRUE(p.shown("Panel1")) << "the menu is back with its buttons";
}

TEST_F(PlayerPath, ATapShorterThanAFrameActsOnce) {
  to_level_one();
  const int shots = p.count("sound", "clip", "shot");
  const glm::vec2 fire = p.point_on("Controls/Fire");
  p.mouse(true, fire.x, fire.y);
  p.mouse(false, fire.x, fire.y);
  p.frame();
  EXPECT_TRUE(p.control("Controls/Fire").held()) << "held for the frame of the tap";
  p.frame();
  EXPECT_FALSE(p.control("Controls/Fire").held());
  EXPECT_EQ(p.count("sound", "clip", "shot"), shots + 1);
  p.frames(40);  // past the cool-down
  p.key_tap(SDL_SCANCODE_SPACE);
  p.frames(2);
  EXPECT_EQ(p.count("sound", "clip", "shot"), shots + 2) << "a key tap fires once too";
}

TEST_F(PlayerPath, KeysCountByPositionWhateverTheLayout) {
  to_level_one();
  // On AZERTY the key where QWERTY has W types "z".
  p.key(true, SDL_SCANCODE_W, SDLK_z);
  p.frame();
  EXPECT_TRUE(p.control("Controls/Up").held());
  EXPECT_FLOAT_EQ(p.world().input().axis("Vertical"), 1);
  p.key(false, SDL_SCANCODE_W, SDLK_z);
  p.key(true, SDL_SCANCODE_A, SDLK_q);
  p.frame();
  EXPECT_FALSE(p.control("Controls/Up").held());
  EXPECT_TRUE(p.control("Controls/Left").held());
  EXPECT_FALSE(p.control("Controls/TurnLeft").held()) << "the layout's q is not the turn key's place";
  p.key(false, SDL_SCANCODE_A, SDLK_q);
  p.frame();
}

TEST_F(PlayerPath, TheMenuWorksWithKeysAndWithAGamepad) {
  // Keyboard: arrows move a focus in reading order, Enter fires it, Escape goes back.
  for (int i = 0; i < 4; ++i) p.key_tap(SDL_SCANCODE_DOWN);  // PLAY, ARCADE, JOKER, PRIVACY
  p.frame();
  EXPECT_TRUE(p.input.look(p.control("Panel1/PrivacyButton")).focused);
  p.key_tap(SDL_SCANCODE_RETURN);
  p.frames(2);
  ASSERT_TRUE(p.shown("Panel3"));
  p.key_tap(SDL_SCANCODE_ESCAPE);
  p.frames(2);
  ASSERT_TRUE(p.shown("Panel1"));
  // Gamepad: D-pad and A, B to go back.
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the focus appears on PLAY
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_UP);    // EXIT
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_UP);    // SETTINGS
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_UP);    // PRIVACY
  p.frame();
  EXPECT_TRUE(p.input.look(p.control("Panel1/PrivacyButton")).focused) << "up from the top wraps to the bottom";
  p.pad_tap(SDL_CONTROLLER_BUTTON_A);
  p.frames(2);
  ASSERT_TRUE(p.shown("Panel3"));
  p.pad_tap(SDL_CONTROLLER_BUTTON_B);
  p.frames(2);
  EXPECT_TRUE(p.shown("Panel1"));
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  p.pad_tap(SDL_CONTROLLER_BUTTON_A);
  p.frames(2);
  EXPECT_EQ(p.world().scene_name(), "1") << "PLAY, the first button, by the gamepad";
}

TEST_F(PlayerPath, EscapeStartAndBackPauseALevelAndGoBackOnItsPanel) {
  to_level_one();
  struct Way {
    const char* name;
    std::function<void()> press;
  };
  const Way ways[] = {{"Escape", [] { PlayerHarness::key_tap(SDL_SCANCODE_ESCAPE); }},
                      {"phone Back", [] { PlayerHarness::key_tap(SDL_SCANCODE_AC_BACK); }},
                      {"gamepad Start", [] { PlayerHarness::pad_tap(SDL_CONTROLLER_BUTTON_START); }}};
  for (const Way& way : ways) {
    way.press();
    p.frames(2);
    EXPECT_TRUE(paused()) << way.name;
    way.press();
    p.frames(2);
    EXPECT_FALSE(paused()) << way.name << " again resumes";
  }
  p.pad_tap(SDL_CONTROLLER_BUTTON_START);
  p.frame();
  p.pad_tap(SDL_CONTROLLER_BUTTON_B);
  p.frames(2);
  EXPECT_FALSE(paused()) << "B goes back from the pause panel";
}

// A panel that opens takes the focus's first step: Down (key or D-pad) on the pause panel
// lands on RESUME, not on the II above it that the panel's shade covers; Up on its last.
TEST_F(PlayerPath, TheFirstStepOfTheFocusLandsOnThePanelJustOpened) {
  to_level_one();
  struct Step {
    const char* name;
    std::function<void()> press;
    const char* lands_on;
  };
  const Step steps[] = {{"Down", [] { PlayerHarness::key_tap(SDL_SCANCODE_DOWN); }, "PausePanel/Resume"},
                        {"D-pad down", [] { PlayerHarness::pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }, "PausePanel/Resume"},
                        {"Up", [] { PlayerHarness::key_tap(SDL_SCANCODE_UP); }, "PausePanel/Quit"},
                        {"Tab", [] { PlayerHarness::key_tap(SDL_SCANCODE_TAB); }, "PausePanel/Resume"}};
  for (const Step& step : steps) {
    p.key_tap(SDL_SCANCODE_ESCAPE);
    p.frames(2);
    ASSERT_TRUE(paused());
    step.press();
    p.frame();
    EXPECT_TRUE(p.input.look(p.control(step.lands_on)).focused) << step.name << " first lands on " << step.lands_on;
    p.key_tap(SDL_SCANCODE_ESCAPE);
    p.frames(2);
    ASSERT_FALSE(paused());
  }
  // From there the focus goes on through every button, the II too.
  p.key_tap(SDL_SCANCODE_ESCAPE);
  p.frames(2);
  p.key_tap(SDL_SCANCODE_DOWN);
  p.key_tap(SDL_SCANCODE_DOWN);
  p.frame();
  EXPECT_TRUE(p.input.look(p.control("PausePanel/MainMenu")).focused);
}

TEST_F(PlayerPath, LosingFocusPausesAndComingBackDoesNotResume) {
  to_level_one();
  p.window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  p.frame();
  EXPECT_TRUE(paused());
  EXPECT_TRUE(p.last_requests.mute);
  p.frames(5);
  p.window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  p.frame();
  EXPECT_TRUE(p.last_requests.unmute);
  p.frames(5);
  EXPECT_TRUE(paused()) << "the player resumes, not the window";
  // Losing focus again while paused keeps it paused (the toggle is not pressed twice).
  p.window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  p.frames(2);
  EXPECT_TRUE(paused());
}

TEST_F(PlayerPath, FullscreenAndOverlayShortcutsGoToTheWindow) {
  p.key_tap(SDL_SCANCODE_F11);
  p.frame();
  EXPECT_TRUE(p.last_requests.toggle_fullscreen);
  p.key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  p.key(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  p.frames(1);
  EXPECT_TRUE(p.last_requests.toggle_fullscreen);
  p.frames(2);
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "Alt+Enter is not Enter on PLAY";
  p.key_tap(SDL_SCANCODE_F3);
  p.frame();
  EXPECT_TRUE(p.last_requests.toggle_overlay);
}

}  // namespace
}  // namespace sf::platform::test

namespace sf::platform::test {
namespace {

// The window loop's presenter: 60 frames a second, and GAME OVER seen before the menu.
class Presented : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
  }
  // Passes of a display at `hz` from `from` for `seconds`; the world frames they ran.
  int run(double hz, double from, double seconds) {
    int frames = 0;
    for (int i = 0; i < static_cast<int>(seconds * hz); ++i) frames += p.pass(from + i / hz);
    return frames;
  }
  PlayerHarness p;
};

TEST_F(Presented, SixtyFramesASecondOnAFastDisplay) {
  EXPECT_EQ(run(144, 0, 2.0), 120);
  EXPECT_EQ(run(75, 2.0, 2.0), 120);
}

TEST_F(Presented, GameOverStaysOnScreenThenTheMenuFadesInWithInputHeldOff) {
  double t = 0;
  p.click("Panel1/Play");
  for (int i = 0; i < 5; ++i) p.pass(t += 1.0 / 60);
  ASSERT_EQ(p.world().scene_name(), "1");
  // W held: straight on, the craft flies into the second hill.
  p.key(true, SDL_SCANCODE_W);
  for (int i = 0; i < 2400 && p.world().scene_name() == "1"; ++i) p.pass(t += 1.0 / 60);
  ASSERT_EQ(p.world().scene_name(), "mainmenu") << "the rule moved on at once";
  ASSERT_EQ(p.count("create", "template", "player_explosion"), 1) << "the craft crashed";
  p.key(false, SDL_SCANCODE_W);
  const int frame_at_change = p.world().frame();
  // A second later the old picture, GAME OVER and all, is still what the player sees.
  const glm::vec2 play = p.point_on("Panel1/Play");
  for (int i = 0; i < 60; ++i) {
    if (i == 30) {
      p.mouse(true, play.x, play.y);
      p.mouse(false, play.x, play.y);
    }
    p.pass(t += 1.0 / 60);
  }
  EXPECT_TRUE(p.presenter->holding(t));
  EXPECT_EQ(p.world().frame(), frame_at_change) << "the world waits while the picture holds";
  const RenderFrame& held = p.presenter->picture(t);
  EXPECT_TRUE(std::any_of(held.items.begin(), held.items.end(), [](const DrawItem& i) { return i.mesh == "PlayerExplosion"; }))
      << "the level's picture, the craft's explosion in it";
  const auto& hud = p.presenter->held_hud();
  EXPECT_TRUE(std::any_of(hud.begin(), hud.end(), [](const HudItem& i) { return i.text == "GAME OVER"; }))
      << "with the text the rule wrote in its last frame";
  // Then the menu fades in, and only then do clicks count.
  for (int i = 0; i < 90; ++i) p.pass(t += 1.0 / 60);
  EXPECT_FALSE(p.presenter->holding(t));
  EXPECT_EQ(p.world().scene_name(), "mainmenu") << "the click during the fade pressed nothing";
  for (int i = 0; i < 30; ++i) p.pass(t += 1.0 / 60);
  p.past_adverts();
  p.mouse(true, play.x, play.y);
  p.mouse(false, play.x, play.y);
  for (int i = 0; i < 5; ++i) p.pass(t += 1.0 / 60);
  EXPECT_EQ(p.world().scene_name(), "1");
}

// A rewarded video watched to its end takes the player back to the level last entered: the
// menu it closes to, and the menu's own move on to the level in its first frame, were never
// seen, so no old picture holds and the level is there as the video goes.
TEST_F(Presented, AfterARewardedVideoTheStoredLevelComesStraightOn) {
  double t = 0;
  p.prefs().set("kayit", 1);
  for (int i = 0; i < 150; ++i) p.pass(t += 1.0 / 60);  // past the moment a joker tap is ignored
  const glm::vec2 joker = p.point_on("Panel1/Joker");
  p.mouse(true, joker.x, joker.y);
  p.mouse(false, joker.x, joker.y);
  for (int i = 0; i < 60 && !ads::AdService::instance().showing().active; ++i) p.pass(t += 1.0 / 60);
  ASSERT_TRUE(ads::AdService::instance().showing().rewarded) << "the video plays";
  for (int i = 0; i < 900 && ads::AdService::instance().showing().active; ++i) p.pass(t += 1.0 / 60);
  ASSERT_FALSE(ads::AdService::instance().showing().active) << "the video ran to its end";
  const double closed_at = t;
  bool held = false;
  int frames_in_level = 0;
  for (int i = 0; i < 240; ++i) {
    p.pass(t += 1.0 / 60);
    held = held || p.presenter->holding(t);
    if (p.world().scene_name() == "1" && ++frames_in_level == 1) {
      EXPECT_LT(t - closed_at, 0.25) << "the level comes as the video goes";
    }
  }
  EXPECT_FALSE(held) << "no picture of a menu the player never saw holds the screen";
  EXPECT_EQ(p.world().scene_name(), "1");
  EXPECT_GT(frames_in_level, 200) << "the level runs from the start";
  EXPECT_EQ(p.prefs().get("odul"), 0);
}

}  // namespace
}  // namespace sf::platform::test
