// An advert closed without a finger or a mouse: a player on the keyboard or a gamepad
// closes the rewarded video early (and forgoes the joker) with Escape or B / Back, as the
// touch player does with its CLOSE button; a video left to play out still pays. While the
// video shows the game's music and sounds are silent; they come back when it closes, and a
// close by the player clicks like every other button.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/window_game.h"
#include "engine/ads/ad_service.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "platform/player_harness.h"

namespace {

namespace fs = std::filesystem;

using sf::platform::test::PlayerHarness;

struct Way {
  const char* name;
  std::function<void(bool)> press;  // null: the video is left to play out
};

TEST(AdvertKeys, TheRewardedVideoClosesByKeyOrGamepadAsByItsButton) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const Way ways[] = {
      {"Escape", [](bool down) { PlayerHarness::key(down, SDL_SCANCODE_ESCAPE); }},
      {"gamepad B", [](bool down) { PlayerHarness::pad(SDL_CONTROLLER_BUTTON_B, down); }},
      {"gamepad Back", [](bool down) { PlayerHarness::pad(SDL_CONTROLLER_BUTTON_BACK, down); }},
      {"left to play out", nullptr},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const fs::path dir = fs::temp_directory_path() / ("skyfront-advert-keys-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The joker button at frame 100, once the menu's video has loaded (1.5 s).
    std::ofstream(dir / "joker.json") << R"([{"frame": 100, "control": "Panel1/Joker", "held": true},
                                             {"frame": 102, "control": "Panel1/Joker", "held": false}])";
    std::ostringstream out, err;
    const sf::CommandLine cl = sf::parse_command_line(
        {"--scene", "0", "--frames", "420", "--dt", "0.0166666667", "--width", "320", "--height", "240", "--script",
         (dir / "joker.json").string(), "--prefs-dir", (dir / "prefs").string(), "--content", SKYFRONT_SOURCE_DIR "/content"},
        out, err);
    ASSERT_EQ(cl.mode, sf::CommandLine::Mode::window) << err.str();
    int status = 0;
    auto game = app::WindowGame::start(cl, status, out, err);
    if (!game && status == 1) GTEST_SKIP() << "no offscreen window here: " << err.str();
    ASSERT_TRUE(game) << err.str();
    auto& ads = sf::ads::AdService::instance();
    sf::platform::Audio& audio = game->audio();
    int clicks = 0;  // since the video began
    audio.set_listener([&](std::string_view kind, std::string_view name) { clicks += kind == "clip" && name == "click"; });

    int shown_at = 0, closed_at = 0;
    float loudest_under_video = 0;  // of the music and the effects, once the video covers the game
    float music_after = -1, effects_after = -1;
    for (int frame = 1; frame <= 420 && game->one_frame(); ++frame) {
      const bool showing = ads.showing().active;
      if (showing && !shown_at) {
        shown_at = frame;
        clicks = 0;  // the joker button's own
      }
      if (shown_at && !showing && !closed_at) closed_at = frame;
      // The frame a video begins was stepped before it showed: silence from the next one.
      if (showing && frame > shown_at) loudest_under_video = std::max({loudest_under_video, audio.music_gain(), audio.effects_gain()});
      if (closed_at && frame == closed_at + 2) {
        music_after = audio.music_gain();
        effects_after = audio.effects_gain();
      }
      if (way.press && frame == shown_at + 60) way.press(true);  // a second into the video
      if (way.press && frame == shown_at + 62) way.press(false);
    }
    ASSERT_GT(shown_at, 0) << "the joker button showed the video";
    ASSERT_NE(audio.driver(), "none") << "the dummy driver plays";
    EXPECT_EQ(audio.music(), "music_menu");
    EXPECT_EQ(loudest_under_video, 0.0f) << "nothing of the game is heard under the video";
    EXPECT_GT(audio.music_volume(), 0.0f);
    EXPECT_EQ(music_after, audio.music_volume()) << "the menu's music is back after the video";
    EXPECT_EQ(effects_after, audio.effects_volume());
    EXPECT_EQ(clicks, way.press ? 1 : 0) << "a close by the player clicks; a video that ends by itself does not";
    auto& prefs = const_cast<sf::World&>(game->world()).prefs();
    if (way.press) {
      EXPECT_GT(closed_at, 0);
      EXPECT_LE(closed_at - shown_at, 64) << "closed on the press, not at the video's end";
      EXPECT_NE(prefs.get("jokersayaci"), 1) << "a video closed early earns no joker";
    } else {
      EXPECT_GE(closed_at - shown_at, 290) << "a five-second video";
      EXPECT_EQ(prefs.get("jokersayaci"), 1);
    }
    EXPECT_EQ(game->world().scene_name(), "mainmenu");
    EXPECT_EQ(game->finish(), 0) << err.str();
    game.reset();
    fs::remove_all(dir);
  }
}

}  // namespace
