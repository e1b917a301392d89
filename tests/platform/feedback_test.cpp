// The sounds the window adds to what the world does: labels that speak when their text
// appears, gauges that warn while low and chime when raised, music by scene, button clicks.
#include "engine/platform/feedback.h"

#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "support/game_fixture.h"

namespace sf::platform {
namespace {

using nlohmann::json;

// Each test drives a real scene frame by frame and collects the clip names Feedback asks for, so
// no audio device is needed. Fuel has only a warning and Ammo only a rise clip, so each name heard
// points to one cause.
class FeedbackOnAScene : public ::testing::Test {
 protected:
  void SetUp() override {
    game.scene("level", {{{"name", "Said"}, {"components", {{"label", {{"text", ""}, {"sound", "alarm"}}}}}},
                         {{"name", "Fuel"},
                          {"components", {{"gauge", {{"warn_below", 0.2}, {"warn_clip", "lowfuel"}}}}}},
                         {{"name", "Ammo"}, {"components", {{"gauge", {{"rise_by", 0.15}, {"rise_clip", "pickup"}}}}}}});
    game.start("level");
  }
  // The world steps first, so Feedback sees the state this frame left behind. The clip name
  // arrives as a view and is stored as a string of its own.
  void frame(bool button = false, bool arrived = false) {
    game.frames(1);
    feedback.after_frame(*game.world, button, arrived, [this](std::string_view clip) { heard.emplace_back(clip); });
  }
  // A gauge's fill is the x scale of its object: 1 is full.
  void fill(const std::string& path, float v) { game.object(path).transform().set_local_scale({v, 1, 1}); }

  test::GameFixture game;
  Feedback feedback{json{{"music", {{"mainmenu", "music_menu"}, {"*", "music_level"}}},
                         {"button_clip", "click"},
                         {"arrival_clips", {{"level", "complete"}}}}};
  std::vector<std::string> heard;
};

TEST_F(FeedbackOnAScene, LabelsGaugesButtonsAndArrivalsAreHeard) {
  frame();
  game.object("Said").get<TextLabel>()->set_text("ENEMY : 0/5");
  frame();
  EXPECT_TRUE(heard.empty()) << "nothing has happened yet: the text a scene starts with is silent";
  game.object("Said").get<TextLabel>()->set_text("GAME OVER");
  frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"alarm"}));
  heard.clear();
  // The drop from full to 0.5 is silent. The rise to 0.75 is 0.25, over the 0.15 threshold, and
  // the one to 0.8 is only 0.05, so one pickup is heard.
  fill("Ammo", 0.5f);
  frame();
  fill("Ammo", 0.75f);  // a supply rocket's +25
  frame();
  fill("Ammo", 0.8f);
  frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"pickup"})) << "a supply's +25, not a small change";
  heard.clear();
  // 0.1 lies below warn_below, 0.2, and stays there, so two warning periods must give exactly two
  // warnings.
  fill("Fuel", 0.1f);
  for (int i = 0; i < Feedback::kWarnEvery * 2; ++i) frame();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "lowfuel"), 2) << "low fuel warns now and then, not every frame";
  game.world->set_time_scale(0);
  heard.clear();
  for (int i = 0; i < Feedback::kWarnEvery * 2; ++i) frame();
  EXPECT_TRUE(heard.empty()) << "no warning while paused";
  // Time is still stopped and fuel still low, yet the click and the arrival are heard, in that
  // order.
  frame(true, true);
  EXPECT_EQ(heard, (std::vector<std::string>{"click", "complete"}));
}

// A scene's own entry wins over the "*" entry, which serves the other scenes. Without a music
// setting the answer is an empty name.
TEST(Feedback, MusicByScene) {
  const Feedback f(json{{"music", {{"mainmenu", "music_menu"}, {"*", "music_level"}}}});
  EXPECT_EQ(f.music_for("mainmenu"), "music_menu");
  EXPECT_EQ(f.music_for("1"), "music_level");
  EXPECT_EQ(Feedback(json::object()).music_for("1"), "");
  EXPECT_EQ(Feedback(json{{"music", "loud"}}).music_for("1"), "") << "a malformed setting is no music, not a crash";
}

}  // namespace
}  // namespace sf::platform
