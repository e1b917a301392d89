// The advertising service inside a World: pumped with real time each frame, driven by
// headless scripts, and started afresh for each run.
#include <gtest/gtest.h>

#include "game/menus/menu_world.h"

namespace game::test {
namespace {

using sf::ads::AdEvent;
using sf::ads::AdService;

// The empty scene has no manager, so the one load in play is the one requested here. Time scale 0
// stops game time, which means the load can finish only if the service is fed real time.
TEST(AdvertWorldGlue, PumpsWithRealTimeEvenWhileTimeStands) {
  MenuWorld m;
  m.game.scene("empty", json::array());
  m.start("empty");
  m.world().set_time_scale(0);
  sf::ads::RewardedVideo& video = AdService::instance().rewarded_video();
  video.load(sf::ads::AdRequest{}, "test-rewarded");
  // Five frames come to about 0.083 s, just short of the delay; seven come to about 0.117 s.
  m.frames(5);
  EXPECT_FALSE(video.is_loaded());
  m.frames(2);  // 7 frames of 1/60 s pass the 0.1 s load delay
  EXPECT_TRUE(video.is_loaded());
}

TEST(AdvertWorldGlue, ScriptEntriesReachTheServiceAndBadOnesAreLogged) {
  MenuWorld m(scripted_network());
  m.game.scene("empty", json::array());
  m.start("empty");
  std::vector<std::string> seen;
  AdService::instance().rewarded_video().subscribe(AdEvent::Rewarded, [&](const sf::ads::AdEventArgs& a) {
    seen.push_back(a.reward_type + ":" + std::to_string(static_cast<int>(a.reward_amount)));
  });
  // Of the six entries, the first and the last are well formed. The other four fail on an unknown
  // event, an unknown advert, an unknown action and a message that is not a string, and each
  // leaves one log line in entry order. The close logs nothing although no video is showing.
  const sf::Script script = sf::Script::parse(
      json::array({{{"frame", 1}, {"ad", {{"event", "rewarded"}, {"type", "coins"}, {"amount", 10}}}},
                   {{"frame", 1}, {"ad", {{"event", "sparkled"}}}},
                   {{"frame", 1}, {"ad", {{"event", "loaded"}, {"advert", "banner"}}}},
                   {{"frame", 1}, {"ad", {{"action", "rewind"}}}},
                   {{"frame", 1}, {"ad", {{"event", "failed"}, {"message", 7}}}},
                   {{"frame", 1}, {"ad", {{"action", "close"}}}}}),
      "test script");
  sf::apply_script(m.world(), m.game.gui, script, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"coins:10"}));
  const auto lines = m.game.log_lines();
  ASSERT_EQ(lines.size(), 4u);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (const auto& line : lines) EXPECT_EQ(line.rfind("script: ", 0), 0u) << line;
  EXPECT_NE(lines[0].find("sparkled"), std::string::npos);
  EXPECT_NE(lines[1].find("banner"), std::string::npos);
  EXPECT_NE(lines[2].find("rewind"), std::string::npos);
  EXPECT_NE(lines[3].find("message"), std::string::npos);
}

// The inner scope destroys the first world before the second is built, as separate runs would.
TEST(AdvertWorldGlue, EachRunStartsWithAFreshService) {
  {
    MenuWorld first(quick_network());
    first.game.scene("empty", json::array());
    first.start("empty");
    AdService::instance().rewarded_video().load(sf::ads::AdRequest{}, "x");
    first.frames(10);
    // Without a video loaded in the first run, finding none in the second would prove nothing.
    ASSERT_TRUE(AdService::instance().rewarded_video().is_loaded());
  }
  MenuWorld second(scripted_network());
  second.game.scene("empty", json::array());
  second.start("empty");
  EXPECT_FALSE(AdService::instance().rewarded_video().is_loaded());
  EXPECT_TRUE(AdService::instance().settings().scripted());
}

}  // namespace
}  // namespace game::test
