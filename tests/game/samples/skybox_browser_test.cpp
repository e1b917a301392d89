// The skybox browser: its button column, the hint and slider rows, switching and turning
// the sky, a missing material, and the mouse look it puts on the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/script.h"
#include "game/samples/skybox_browser.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using json = nlohmann::json;
using sf::Rect;

// Records every widget of a GUI pass; buttons press when the test names their caption.
class RecordingGui : public sf::ScriptedGui {
 public:
  // For a slider, text holds its range as "lo..hi"; for the other kinds it's the caption or label.
  struct Widget {
    std::string kind, text;
    Rect rect;
  };
  // Recording comes first, then the base class decides whether this caption was pressed, so
  // press() keeps working.
  bool button(Rect r, std::string_view caption) override {
    widgets.push_back({"button", std::string(caption), r});
    return ScriptedGui::button(r, caption);
  }
  void label(Rect r, std::string_view text) override { widgets.push_back({"label", std::string(text), r}); }
  // With no slider_value set it hands back the value it was given, as an untouched slider would.
  // Once set, the value applies in every later pass until the test changes it.
  float horizontal_slider(Rect r, float value, float lo, float hi) override {
    widgets.push_back({"slider", std::to_string(lo) + ".." + std::to_string(hi), r});
    return slider_value.value_or(value);
  }
  // Returns copies in drawing order, which the column and label tests index into.
  std::vector<Widget> of(const std::string& kind) const {
    std::vector<Widget> out;
    for (const auto& w : widgets)
      if (w.kind == kind) out.push_back(w);
    return out;
  }
  std::vector<Widget> widgets;
  std::optional<float> slider_value;
};

void expect_rect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.w, w);
  EXPECT_FLOAT_EQ(r.h, h);
}

// Gives "Skybox2_3/Skybox2_3" for 3. The path is spelled out here instead of taken from
// examplescene, so the tests don't follow a change made there.
std::string sky_path(int n) { return "Skybox2_" + std::to_string(n) + "/Skybox2_" + std::to_string(n); }

// Builds a scene with a camera, a decoy and the browser object, and drives it frame by frame
// through the recording GUI. The GUI is attached before the scene loads, so the first pass is
// already recorded.
class SkyboxBrowser {
 public:
  // Every skybox but those listed as missing has its material resource.
  explicit SkyboxBrowser(std::vector<int> missing = {}) {
    for (int n = 1; n <= examplescene::kSkyboxCount; ++n) {
      // A skipped number gets no resource at all, so loading its path finds nothing.
      if (std::find(missing.begin(), missing.end(), n) != missing.end()) continue;
      game.content.add_resource(sky_path(n), {{"kind", "material"},
                                              {"sky", "Skybox2_" + std::to_string(n)},
                                              {"floats", {{"_Rotation", 0}}}});
    }
    game.scene("skybox", json::array({{{"name", "Main Camera"}, {"components", {{"camera", json::object()}}}},
                                      // Carries the camera's tag but not its name: the look is not for it.
                                      {{"name", "Decoy"}, {"tag", "MainCamera"}},
                                      {{"name", "Browser"}, {"behaviours", {{{"class", "examplescene"}}}}}}));
    game.make_world().set_gui(&gui);
    game.world->load_scene_now("skybox");
  }
  // Clearing first means the recorder holds the widgets of the latest pass alone, which is why
  // tests can expect exactly 11 buttons after several frames. Presses must be queued before this
  // call.
  void frame() {
    gui.widgets.clear();
    game.world->step(1.0 / 60.0);
    gui.end_frame();
  }
  sf::World& world() { return *game.world; }
  examplescene& browser() { return game.behaviour<examplescene>("Browser"); }
  // Loads by path again, and the tests rely on getting the same material the browser holds: they
  // compare it with the current sky and read the rotation written to it.
  sf::Ref<sf::Material> material(int n) { return world().load_material(sky_path(n)); }

  sf::test::GameFixture game;
  RecordingGui gui;
};

TEST(SkyboxBrowser, StartsOnTheFirstSkyAndPutsTheLookOnTheNamedCamera) {
  SkyboxBrowser s;
  s.frame();
  ASSERT_TRUE(s.world().skybox());
  EXPECT_EQ(s.world().skybox(), s.material(1));
  EXPECT_EQ(s.browser().current, s.material(1));
  EXPECT_TRUE(s.game.object("Main Camera").get<SmoothMouseLook>());
  // The decoy shows that the camera is looked up by name, not by tag.
  EXPECT_FALSE(s.game.object("Decoy").get<SmoothMouseLook>());
  EXPECT_EQ(s.game.of("failure").size(), 0u);
}

TEST(SkyboxBrowser, ElevenButtonsInAColumn) {
  SkyboxBrowser s;
  s.frame();
  const auto buttons = s.gui.of("button");
  ASSERT_EQ(buttons.size(), 11u);
  for (int n = 1; n <= 11; ++n) {
    SCOPED_TRACE(n);
    const auto& b = buttons[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(b.text, "Skybox " + std::to_string(n));
    // Rows are 40 apart and 30 high, leaving a gap of 10: button 1 is at y 50, button 3 at 130 and
    // button 11 at 450.
    expect_rect(b.rect, 50, 50 + 40.0f * static_cast<float>(n - 1), 300, 30);
  }
  EXPECT_FLOAT_EQ(buttons.back().rect.y, 450);
}

class SkyboxButton : public ::testing::TestWithParam<int> {};

TEST_P(SkyboxButton, PressLoadsThatSky) {
  const int n = GetParam();
  SkyboxBrowser s;
  s.frame();
  // The press is answered in the GUI pass of the next frame, and the sky has changed by the time
  // that frame ends.
  s.gui.press("Skybox " + std::to_string(n));
  s.frame();
  EXPECT_EQ(s.world().skybox(), s.material(n));
  EXPECT_EQ(s.world().skybox()->sky, "Skybox2_" + std::to_string(n));
  EXPECT_EQ(s.browser().current, s.material(n));
  // The column is drawn in full in the pass of the press.
  EXPECT_EQ(s.gui.of("button").size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SkyboxButton, ::testing::Values(3, 11));

class SkyboxRows : public ::testing::TestWithParam<float> {};

TEST_P(SkyboxRows, HintAndSliderKeepTheirPlaceAboveTheBottom) {
  const float h = GetParam();
  SkyboxBrowser s;
  // The screen height must be set before the frame, since the rows are placed during its GUI pass.
  s.gui.size = {1600, h};
  s.frame();
  const auto labels = s.gui.of("label");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "Double-click and drag to rotate view");
  // Measured up from the bottom edge: at height 720 the hint is at y 670 and the slider row at
  // 590.
  expect_rect(labels[0].rect, 50, h - 50, 300, 30);
  EXPECT_EQ(labels[1].text, "Rotation:");
  expect_rect(labels[1].rect, 50, h - 130, 150, 40);
  const auto sliders = s.gui.of("slider");
  ASSERT_EQ(sliders.size(), 1u);
  // The slider begins at x 200, where the 150-wide label starting at 50 ends.
  expect_rect(sliders[0].rect, 200, h - 130, 600, 40);
  // Built with std::to_string like the recorded text, so both sides print the same decimals.
  EXPECT_EQ(sliders[0].text, std::to_string(0.0f) + ".." + std::to_string(360.0f));
}

INSTANTIATE_TEST_SUITE_P(Heights, SkyboxRows, ::testing::Values(720.0f, 1080.0f, 480.0f));

TEST(SkyboxBrowser, SliderTurnsTheCurrentSkyOneFrameLater) {
  SkyboxBrowser s;
  s.gui.slider_value = 45;
  s.frame();  // the pass reads the slider after this frame's tick
  EXPECT_FLOAT_EQ(s.browser().rotation, 45);
  EXPECT_FLOAT_EQ(s.material(1)->get_float("_Rotation"), 0);
  // This frame's tick writes the 45 that the previous pass stored in rotation.
  s.frame();
  EXPECT_FLOAT_EQ(s.material(1)->get_float("_Rotation"), 45);
  // A new sky takes the same turn; the one left behind keeps its last.
  s.gui.slider_value = 90;
  s.gui.press("Skybox 2");
  // The tick still writes 45 to sky 1, then the pass switches to sky 2 and stores 90. The second
  // frame's tick writes 90 to sky 2, so sky 1 stays at 45.
  s.frame();
  s.frame();
  EXPECT_FLOAT_EQ(s.material(2)->get_float("_Rotation"), 90);
  EXPECT_FLOAT_EQ(s.material(1)->get_float("_Rotation"), 45);
}

TEST(SkyboxBrowser, MissingMaterialClearsTheSkyUntilAnotherLoads) {
  SkyboxBrowser s({5});
  // The slider stays at 30 throughout, so the turn outlives the spell without a sky and reaches
  // sky 2 at the end.
  s.gui.slider_value = 30;
  s.frame();
  s.gui.press("Skybox 5");
  s.frame();
  EXPECT_FALSE(s.world().skybox());
  EXPECT_FALSE(s.browser().current);
  // Runs a whole frame with no current material: the tick has nothing to turn and must not raise a
  // failure.
  s.frame();
  EXPECT_EQ(s.game.of("failure").size(), 0u);
  s.gui.press("Skybox 2");
  // The first frame loads sky 2 in its pass; the second is needed for the tick to write the
  // rotation.
  s.frame();
  s.frame();
  EXPECT_EQ(s.world().skybox(), s.material(2));
  EXPECT_FLOAT_EQ(s.material(2)->get_float("_Rotation"), 30);
}

TEST(SkyboxBrowser, WithoutTheNamedCameraTheStartFailsAfterTheSky) {
  sf::test::GameFixture game;
  game.content.add_resource(sky_path(1), {{"kind", "material"}, {"sky", "Skybox2_1"}});
  // The camera has the tag but not the name "Main Camera", so the lookup during the start fails.
  game.scene("skybox", json::array({{{"name", "Camera"}, {"tag", "MainCamera"}},
                                    {{"name", "Browser"}, {"behaviours", {{{"class", "examplescene"}}}}}}));
  sf::World& w = game.start("skybox");
  game.frames(2);
  // The sky is in place despite the failure, so it's set before the camera is looked up.
  EXPECT_EQ(w.skybox(), w.load_material(sky_path(1)));
  // One failure over two frames shows that the failed start isn't tried again. The assertion also
  // guards the index below.
  ASSERT_EQ(game.of("failure").size(), 1u);
  EXPECT_EQ(game.of("failure")[0]["behaviour"], "examplescene");
}

// ---------------------------------------------------------------- mouse look

struct LookCase {
  const char* name;
  bool held_after;  // the secondary button stays down after the push
};

class MouseLookDecay : public ::testing::TestWithParam<LookCase> {};

// Each frame adds the axis to the stored turn and keeps nine tenths: (0 + 10) x 0.9 = 9, then 9 x
// 0.9 = 8.1, then 7.29. The button gates new motion but not the decay, so both cases expect the
// same numbers.
TEST_P(MouseLookDecay, TurnRunsOutByTheSameShareEachFrame) {
  SkyboxBrowser s;
  s.frame();
  sf::Input& in = s.world().input();
  in.set_mouse_button(1, true);
  in.set_axis("Mouse X", 10);
  in.set_axis("Mouse Y", 10);
  s.frame();
  // The look is added to the camera when the browser starts, so it can be fetched only after a
  // frame has run.
  auto& look = s.game.behaviour<SmoothMouseLook>("Main Camera");
  EXPECT_FLOAT_EQ(look.mouseAccel.x, 9);
  EXPECT_FLOAT_EQ(look.mouseAccel.y, -9);  // the vertical axis enters reversed
  in.set_axis("Mouse X", 0);
  in.set_axis("Mouse Y", 0);
  in.set_mouse_button(1, GetParam().held_after);
  s.frame();
  EXPECT_FLOAT_EQ(look.mouseAccel.x, 8.1f);
  s.frame();
  EXPECT_FLOAT_EQ(look.mouseAccel.x, 7.29f);
  EXPECT_FLOAT_EQ(look.mouseAccel.y, -7.29f);
}

INSTANTIATE_TEST_SUITE_P(Button, MouseLookDecay,
                         ::testing::Values(LookCase{"Released", false}, LookCase{"HeldStill", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holding the primary button while the mouse moves must leave both the stored turn and the
// camera's rotation untouched.
TEST(MouseLook, MotionWithoutTheSecondaryButtonDoesNothing) {
  SkyboxBrowser s;
  s.frame();
  s.world().input().set_axis("Mouse X", 10);
  s.world().input().set_mouse_button(0, true);
  s.frame();
  EXPECT_EQ(s.game.behaviour<SmoothMouseLook>("Main Camera").mouseAccel, sf::vec3(0));
  EXPECT_FLOAT_EQ(std::abs(s.game.object("Main Camera").transform().rotation().w), 1.0f);
}

TEST(MouseLook, TurnsAboutItsUpThenAboutItsNewRight) {
  SkyboxBrowser s;
  s.frame();
  sf::Input& in = s.world().input();
  in.set_mouse_button(1, true);
  // The nine-tenths factor applies in the first frame too: 100 x 0.9 = 90, and -50 reversed gives
  // 50 x 0.9 = 45.
  in.set_axis("Mouse X", 100);   // 90 degrees about up
  in.set_axis("Mouse Y", -50);   // 45 degrees about the right after that turn
  s.frame();
  // The second factor on the right turns about the already turned right axis; swapping the two
  // would describe a different pose.
  const sf::quat expected = sf::angle_axis(90, sf::kWorldUp) * sf::angle_axis(45, sf::kWorldRight);
  const sf::quat got = s.game.object("Main Camera").transform().rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(got, expected)), 1.0f, 1e-5);
}

}  // namespace
}  // namespace game
