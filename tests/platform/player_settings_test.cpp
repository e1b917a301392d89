// The settings panel reaches the player: set by taps on the shipped menu, the stored
// settings move and resize the pads, turn the look axis over and set the volumes; the
// controls table names the keys of the player's layout; buttons fired from the keyboard
// light up as pressed ones do.
#include <gtest/gtest.h>

#include <map>

#include "engine/content/content.h"
#include "engine/platform/audio.h"
#include "platform/player_harness.h"

namespace sf::platform::test {
namespace {

class PlayerSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
    p.tick();
    p.presenter->set_audio(&audio);
    p.ticks(2);
  }
  void tap(const std::string& path, int times = 1) {
    for (int i = 0; i < times; ++i) {
      const glm::vec2 at = p.point_on(path);
      p.finger(SDL_FINGERDOWN, 2, at.x, at.y);
      p.finger(SDL_FINGERUP, 2, at.x, at.y);
      p.ticks(2);
    }
  }
  // Where a pad is on screen now, in window pixels (its centre).
  glm::vec2 centre_of(const std::string& path) {
    const glm::vec4 r = p.presenter->input().rect_of(p.control(path));
    return {(r.x + r.z * 0.5f) * static_cast<float>(p.width), (r.y + r.w * 0.5f) * static_cast<float>(p.height)};
  }
  PlayerHarness p;
  Audio audio;  // never opened: its mix is what the test reads
};

TEST_F(PlayerSettings, LeftHandedAndLargerPadsMoveWhereTheThumbsFire) {
  tap("Panel1/SettingsButton");
  ASSERT_TRUE(p.shown("Panel4"));
  tap("Panel4/LeftHanded");
  tap("Panel4/PadSizeUp", 5);
  tap("Panel4/Back");
  tap("Panel1/Play");
  ASSERT_EQ(p.world().scene_name(), "1");
  const Control& fire = p.control("Controls/Fire");
  const glm::vec4 at = p.presenter->input().rect_of(fire);
  EXPECT_LT(at.x + at.z, 0.5f) << "FIRE is under the left thumb";
  EXPECT_NEAR(at.z, fire.rect.z * 1.5f, 1e-4f) << "and half as large again";
  EXPECT_GT(p.presenter->input().rect_of(p.control("Controls/Right")).x, 0.5f) << "steering under the right one";
  EXPECT_EQ(p.presenter->input().rect_of(p.control("Pause")), p.control("Pause").rect) << "buttons keep their place";

  const int shots = p.count("sound", "clip", "shot");
  const glm::vec2 old_place = {(fire.rect.x + fire.rect.z * 0.5f) * static_cast<float>(p.width),
                               (fire.rect.y + fire.rect.w * 0.5f) * static_cast<float>(p.height)};
  p.finger(SDL_FINGERDOWN, 3, old_place.x, old_place.y);
  p.finger(SDL_FINGERUP, 3, old_place.x, old_place.y);
  p.ticks(2);
  EXPECT_EQ(p.count("sound", "clip", "shot"), shots) << "where FIRE was, nothing fires";
  const glm::vec2 now = centre_of("Controls/Fire");
  p.finger(SDL_FINGERDOWN, 3, now.x, now.y);
  p.finger(SDL_FINGERUP, 3, now.x, now.y);
  p.ticks(2);
  EXPECT_EQ(p.count("sound", "clip", "shot"), shots + 1);
}

TEST_F(PlayerSettings, InvertLookTurnsTheLookAxisOver) {
  p.mouse_motion(0, 10);
  p.tick();
  const float plain = p.world().input().axis("Mouse Y");
  ASSERT_NE(plain, 0);
  tap("Panel1/SettingsButton");
  tap("Panel4/InvertLook");
  p.mouse_motion(0, 10);
  p.tick();
  EXPECT_FLOAT_EQ(p.world().input().axis("Mouse Y"), -plain);
}

TEST_F(PlayerSettings, VolumesFollowTheStoredSettings) {
  EXPECT_FLOAT_EQ(audio.music_volume(), 0.6f) << "the default mix while nothing is stored";
  EXPECT_FLOAT_EQ(audio.effects_volume(), 1.0f);
  tap("Panel1/SettingsButton");
  tap("Panel4/MusicDown", 2);
  tap("Panel4/EffectsDown", 3);
  EXPECT_FLOAT_EQ(audio.music_volume(), 0.4f);
  EXPECT_FLOAT_EQ(audio.effects_volume(), 0.7f);
}

TEST_F(PlayerSettings, TheControlsTableNamesTheKeysOfTheLayout) {
  tap("Panel1/SettingsButton");
  const auto hud = collect_hud(p.world(), &p.presenter->input());
  auto shows = [&](const std::string& text) {
    return std::any_of(hud.begin(), hud.end(), [&](const HudItem& i) { return i.text == text; });
  };
  const std::string w = PlayerInput::key_label("W"), q = PlayerInput::key_label("Q");
  EXPECT_TRUE(shows("Move: " + w + " " + PlayerInput::key_label("A") + " " + PlayerInput::key_label("S") + " " +
                    PlayerInput::key_label("D") + " or arrows"));
  EXPECT_TRUE(shows("Turn: " + q + " and " + PlayerInput::key_label("E")));
}

// Left / Right (keys or D-pad) on a setting's row change that setting; elsewhere they
// move the focus as before.
TEST_F(PlayerSettings, LeftAndRightChangeTheFocusedSetting) {
  p.key_tap(SDL_SCANCODE_RIGHT);
  p.tick();
  p.key_tap(SDL_SCANCODE_RIGHT);
  p.tick();
  EXPECT_TRUE(p.presenter->input().look(p.control("Panel1/Arcade")).focused) << "the menu's buttons: Right moves on";
  tap("Panel1/SettingsButton");
  auto focus_on = [&](const std::string& path) {
    for (int i = 0; i < 12 && !p.presenter->input().look(p.control(path)).focused; ++i) {
      p.key_tap(SDL_SCANCODE_DOWN);
      p.tick();
    }
    ASSERT_TRUE(p.presenter->input().look(p.control(path)).focused) << path;
  };
  struct Step {
    const char* focus;
    bool pad;  // the D-pad instead of the arrow keys
    SDL_Scancode key;
    float music, effects;
    int pads;
    bool left_handed;
  };
  const Step steps[] = {
      {"Panel4/MusicDown", false, SDL_SCANCODE_RIGHT, 0.7f, 1.0f, 100, false},
      {"Panel4/MusicUp", false, SDL_SCANCODE_RIGHT, 0.8f, 1.0f, 100, false},
      {"Panel4/MusicUp", true, SDL_SCANCODE_LEFT, 0.7f, 1.0f, 100, false},
      {"Panel4/EffectsUp", false, SDL_SCANCODE_LEFT, 0.7f, 0.9f, 100, false},
      {"Panel4/PadSizeDown", true, SDL_SCANCODE_RIGHT, 0.7f, 0.9f, 110, false},
      {"Panel4/LeftHanded", false, SDL_SCANCODE_RIGHT, 0.7f, 0.9f, 110, true},
      {"Panel4/LeftHanded", true, SDL_SCANCODE_LEFT, 0.7f, 0.9f, 110, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.focus) + (s.pad ? " d-pad " : " key ") + (s.key == SDL_SCANCODE_LEFT ? "left" : "right"));
    focus_on(s.focus);
    if (s.pad) p.pad_tap(s.key == SDL_SCANCODE_LEFT ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    else p.key_tap(s.key);
    p.ticks(2);
    EXPECT_FLOAT_EQ(audio.music_volume(), s.music);
    EXPECT_FLOAT_EQ(audio.effects_volume(), s.effects);
    EXPECT_EQ(p.prefs().has("pedboyu") ? p.prefs().get("pedboyu") : 100, s.pads);
    EXPECT_EQ(p.prefs().has("solak") && p.prefs().get("solak") != 0, s.left_handed);
    EXPECT_TRUE(p.shown("Panel4")) << "the panel stays";
  }
  focus_on("Panel4/Back");
  p.key_tap(SDL_SCANCODE_RIGHT);
  p.ticks(2);
  EXPECT_TRUE(p.shown("Panel4")) << "Right on BACK moves the focus, it does not leave";
}

TEST(KeyNames, PlaceholdersBecomeTheLayoutsKeys) {
  struct Case {
    const char* text;
    std::string shows;
  };
  for (const Case& c : {Case{"Fire: {key:Space}", "Fire: " + PlayerInput::key_label("Space")},
                        Case{"{key:W}{key:A}", PlayerInput::key_label("W") + PlayerInput::key_label("A")},
                        Case{"no keys here", "no keys here"},
                        Case{"unclosed {key:W", "unclosed {key:W"},
                        Case{"{key:NoSuchKey} stays named", "NoSuchKey stays named"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlayerInput::with_key_names(c.text), c.shows);
  }
}

TEST_F(PlayerSettings, AButtonFiredFromTheKeyboardLightsUp) {
  p.key_tap(SDL_SCANCODE_DOWN);
  p.tick();
  ASSERT_TRUE(p.presenter->input().look(p.control("Panel1/Play")).focused);
  for (int i = 0; i < 4; ++i) {  // ARCADE, JOKER, PRIVACY, SETTINGS
    p.key_tap(SDL_SCANCODE_DOWN);
    p.tick();
  }
  ASSERT_TRUE(p.presenter->input().look(p.control("Panel1/SettingsButton")).focused);
  p.key_tap(SDL_SCANCODE_RETURN);
  p.tick();
  ASSERT_TRUE(p.shown("Panel4"));
  // The panel's own buttons: ▶ of MUSIC fired by keys lights up for a moment, then not.
  for (int i = 0; i < 12 && !p.presenter->input().look(p.control("Panel4/MusicUp")).focused; ++i) {
    p.key_tap(SDL_SCANCODE_DOWN);
    p.tick();
  }
  p.key_tap(SDL_SCANCODE_RETURN);
  p.tick();
  EXPECT_TRUE(p.presenter->input().look(p.control("Panel4/MusicUp")).held) << "pressed";
  p.ticks(PlayerInput::kFlashFrames);
  EXPECT_FALSE(p.presenter->input().look(p.control("Panel4/MusicUp")).held) << "and let go";
}

}  // namespace
}  // namespace sf::platform::test

namespace sf::platform::test {
namespace {

// Every shipped scene, loaded in a world of its own, handed to `play`.
template <class F>
void for_each_shipped_scene(F play) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  for (const std::string& scene : content->build_order()) {
    World world(*content, prefs);
    world.load_scene_now(scene);
    play(scene, world);
  }
}

// However large or small the player makes the pads, and with either hand, no two pads of
// a shipped scene overlap (a thumb on one would hold both) and none leaves the screen.
TEST(PadLayouts, PadsNeverOverlapOrLeaveTheScreen) {
  int pairs = 0;
  for_each_shipped_scene([&](const std::string& scene, World& world) {
    std::vector<const Control*> pads;
    for (const auto& o : world.objects())
      if (const Control* c = o->get<Control>().get(); c && !c->is_button()) pads.push_back(c);
    for (const float scale : {0.7f, 1.0f, 1.3f, 1.5f})
      for (const bool mirrored : {false, true}) {
        PlayerInput input;
        input.set_layout({scale, mirrored});
        input.feed(world, InputEvents{});  // it sees the scene's pads
        for (std::size_t i = 0; i < pads.size(); ++i) {
          const glm::vec4 a = input.rect_of(*pads[i]);
          const std::string where = scene + " " + pads[i]->object().path() + " at " + std::to_string(scale) +
                                    (mirrored ? " left-handed" : "");
          EXPECT_GE(a.x, 0) << where;
          EXPECT_GE(a.y, 0) << where;
          EXPECT_LE(a.x + a.z, 1.0001f) << where;
          EXPECT_LE(a.y + a.w, 1.0001f) << where;
          // FIRE sits in the outer lower corner of its group, under the thumb, with either hand.
          if (pads[i]->object().name() == "Fire")
            for (const Control* other : pads) {
              const glm::vec4 o = input.rect_of(*other);
              if ((a.x < 0.5f) != (o.x < 0.5f) || other == pads[i]) continue;
              if (mirrored) {
                EXPECT_LT(a.x, o.x) << where << " beside " << other->object().path();
              } else {
                EXPECT_GT(a.x + a.z, o.x + o.z) << where << " beside " << other->object().path();
              }
            }
          for (std::size_t j = i + 1; j < pads.size(); ++j, ++pairs) {
            const glm::vec4 b = input.rect_of(*pads[j]);
            // Pads side by side on one row keep their order for the other hand: ◀ stays left of ▶.
            auto left = [](const Control* c) { return c->rect.x + c->rect.z * 0.5f < 0.5f; };
            if (left(pads[i]) == left(pads[j]) && pads[i]->rect.y == pads[j]->rect.y && pads[i]->rect.x < pads[j]->rect.x) {
              EXPECT_LT(a.x, b.x) << where << " and " << pads[j]->object().path();
            }
            const bool overlap = a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
            EXPECT_FALSE(overlap) << where << " overlaps " << pads[j]->object().path();
          }
        }
      }
  });
  EXPECT_GT(pairs, 100) << "the levels' and the arcade's pads were all compared";
}

// At the least pad size a phone still gets pads a fingertip across (44 CSS px each way):
// in the browser (844 x 390 CSS px drawn at 2x) and on a 3x screen the pads shrink only
// as far as that; on a desktop window, where 70 % is still large, they are the size set.
struct Screen {
  const char* what;
  int width, height;  // drawable pixels
  float ratio;        // pixels a point
};

// One frame of a screen, so the pads are laid out for it.
void feed_screen(PlayerInput& input, World& world, const Screen& s) {
  InputEvents frame;
  frame.width = s.width;
  frame.height = s.height;
  frame.points_to_pixels = {s.ratio, s.ratio};
  input.feed(world, frame);
}

TEST(PadLayouts, AtTheLeastSizeEveryPadIsStillAFingertipAcross) {
  constexpr Screen kScreens[] = {{"phone in the browser", 1688, 780, 2}, {"phone at 3x", 2532, 1170, 3},
                                 {"desktop 1280x720", 1280, 720, 1}};
  int pads_seen = 0;
  for_each_shipped_scene([&](const std::string& scene, World& world) {
    for (const Screen& s : kScreens)
      for (const bool mirrored : {false, true}) {
        PlayerInput input;
        input.set_layout({0.7f, mirrored});
        feed_screen(input, world, s);
        for (const auto& o : world.objects()) {
          const Control* c = o->get<Control>().get();
          if (!c || c->is_button()) continue;
          const glm::vec4 r = input.rect_of(*c);
          const glm::vec2 points = glm::vec2(r.z * s.width, r.w * s.height) / s.ratio;
          const std::string where = scene + " " + o->path() + " on a " + s.what + (mirrored ? " left-handed" : "");
          EXPECT_GE(std::min(points.x, points.y), PlayerInput::kMinPadPoints - 0.01f)
              << where << ": " << points.x << " x " << points.y << " points";
          if (s.ratio == 1) {
            EXPECT_NEAR(r.w, c->rect.w * 0.7f, 1e-5f) << where << ": the size the player set";
          }
          ++pads_seen;
        }
      }
  });
  EXPECT_GT(pads_seen, 3 * 2 * 2 * 7) << "every pad of both levels and the arcade";
}

// Each step of PAD SIZE, from its least to its most, shows on the screen it is played on:
// on a phone, where the least would come out under a fingertip and is taken up to it,
// the steps above it still make every pad bigger than the step before (by a point or
// more), not the same size as the floor; on a desktop window each step is the size set.
TEST(PadLayouts, EveryStepOfThePadSizeShowsOnEveryScreen) {
  constexpr Screen kScreens[] = {{"844x390 phone in the browser", 1688, 780, 2}, {"667x375 phone in the browser", 1334, 750, 2},
                                 {"844x390 phone at 3x", 2532, 1170, 3}, {"desktop 1280x720", 1280, 720, 1}};
  constexpr int kStep = 10;  // the settings panel's ◀ ▶
  int steps_seen = 0;
  for_each_shipped_scene([&](const std::string& scene, World& world) {
    for (const Screen& s : kScreens) {
      std::map<std::string, float> before;  // each pad's lesser side in points at the step before
      for (int size = PlayerSettingKeys::kPadLeast; size <= PlayerSettingKeys::kPadMost; size += kStep) {
        PlayerInput input;
        input.set_layout({static_cast<float>(size) / 100.0f, false});
        feed_screen(input, world, s);
        for (const auto& o : world.objects()) {
          const Control* c = o->get<Control>().get();
          if (!c || c->is_button()) continue;
          const glm::vec4 r = input.rect_of(*c);
          const float across = std::min(r.z * static_cast<float>(s.width), r.w * static_cast<float>(s.height)) / s.ratio;
          const std::string where = scene + " " + o->path() + " on a " + s.what + " at " + std::to_string(size) + "%";
          EXPECT_GE(across, PlayerInput::kMinPadPoints - 0.01f) << where;
          if (s.ratio == 1) {
            EXPECT_NEAR(r.w, c->rect.w * static_cast<float>(size) / 100.0f, 1e-5f) << where << ": the size the player set";
          }
          if (const auto was = before.find(o->path()); was != before.end()) {
            EXPECT_GE(across, was->second + 1.0f) << where << ": no bigger than " << was->second << " points a step lower";
            ++steps_seen;
          }
          before[o->path()] = across;
        }
      }
    }
  });
  EXPECT_GT(steps_seen, 4 * 8 * 3 * 5) << "every pad of both levels and the arcade, at every step";
}

}  // namespace
}  // namespace sf::platform::test
