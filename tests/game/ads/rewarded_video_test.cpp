// The self-showing rewarded video: its retry clock, the armed show and its log lines.
#include <gtest/gtest.h>

#include "game/ads/rewarded.h"
#include "game/menus/menu_world.h"

namespace game::test {
namespace {

using sf::ads::AdService;

constexpr double kFrame = 0.125;  // exact in binary, so the clock counts without drift
constexpr const char* kRequest = "rewarded test-rewarded: load requested";
constexpr const char* kNotLoaded = "Yüklenemedi. \n";

json rewarded_object(const std::string& name = "Video") {
  return with_behaviour({{"name", name}}, "Rewarded", {{"Rewarded_ID", "test-rewarded"}});
}

class RewardedVideo : public ::testing::Test {
 protected:
  RewardedVideo() : m(scripted_network()) {
    m.game.scene("video", json::array({rewarded_object()}));
    m.game.scene("video2", json::array({rewarded_object("Other")}));
  }
  void frames(int n) { m.game.frames(n, kFrame); }
  Rewarded& video() { return m.game.behaviour<Rewarded>("Video"); }
  MenuWorld m;
};

TEST_F(RewardedVideo, FirstRequestAtPointFourSecondsThenEveryThree) {
  m.start("video");
  frames(3);  // 0.375 s
  EXPECT_EQ(m.count_network(kRequest), 0);
  frames(1);  // 0.5 s: the first tick past 0.4 s
  EXPECT_EQ(m.count_network(kRequest), 1);
  frames(23);
  EXPECT_EQ(m.count_network(kRequest), 1);
  frames(1);  // 3 s later
  EXPECT_EQ(m.count_network(kRequest), 2);
  frames(24);
  EXPECT_EQ(m.count_network(kRequest), 3);
}

TEST_F(RewardedVideo, TheClockStandsWhilePausedAndOnceAVideoHasLoaded) {
  m.start("video");
  m.world().set_time_scale(0);
  frames(100);
  EXPECT_EQ(m.count_network(kRequest), 0);
  m.world().set_time_scale(1);
  frames(4);
  EXPECT_EQ(m.count_network(kRequest), 1);
  m.script({{"event", "loaded"}});
  EXPECT_TRUE(video().rewarded_yuklu);
  frames(100);
  EXPECT_EQ(m.count_network(kRequest), 1);
}

TEST_F(RewardedVideo, EveryWaitingInstanceRunsTheSharedClockDown) {
  m.game.scene("pair", json::array({rewarded_object("Video"), rewarded_object("Other")}));
  m.start("pair");
  frames(1);  // two subtractions of 0.125: 0.15 left
  EXPECT_EQ(m.count_network(kRequest), 0);
  frames(1);  // the second instance takes it below 0 and resets it
  EXPECT_EQ(m.count_network(kRequest), 1);
  EXPECT_FLOAT_EQ(Rewarded::time_Rew.get(), 3);
  frames(11);  // counted twice over: 2.75 of the 3 s gone
  EXPECT_EQ(m.count_network(kRequest), 1);
  frames(1);  // 1.5 s of play after the first request
  EXPECT_EQ(m.count_network(kRequest), 2);
}

TEST_F(RewardedVideo, TheClockIsSharedAcrossScenes) {
  m.start("video");
  frames(2);  // 0.25 s of the 0.4 s gone
  m.world().load_scene("video2");
  frames(1);  // loads at the end of this frame: 0.375 s
  EXPECT_EQ(m.count_network(kRequest), 0);
  frames(1);  // the new instance goes on from where the old one stood
  EXPECT_EQ(m.count_network(kRequest), 1);
}

TEST_F(RewardedVideo, AShowWithNothingLoadedArmsAndShowsOnceLoaded) {
  m.start("video");
  frames(1);
  ASSERT_TRUE(m.world().call_op(m.world().find("Video"), "Rewarded", "ShowRewardBasedVideo", json::array()));
  EXPECT_EQ(m.count_logs(kNotLoaded), 1);
  EXPECT_TRUE(video().otomatik_ac);
  frames(1);
  EXPECT_FALSE(AdService::instance().showing().active);
  m.script({{"event", "loaded"}});
  frames(1);
  EXPECT_TRUE(AdService::instance().showing().active);
  m.script({{"event", "opened"}});
  EXPECT_FALSE(video().otomatik_ac);
}

TEST_F(RewardedVideo, AnArmedShowThatFindsNothingLoadedStaysArmedAndWaitsAgain) {
  m.start("video");
  frames(4);  // the first request is out; the clock stands at 3
  ASSERT_EQ(m.count_network(kRequest), 1);
  video().ShowRewardBasedVideo();  // nothing loaded: armed
  // A loaded report that the service itself does not bear out.
  video().HandleRewardBasedVideoLoaded({});
  frames(1);
  EXPECT_EQ(m.count_logs(kNotLoaded), 2);
  EXPECT_TRUE(video().otomatik_ac);
  EXPECT_FALSE(video().rewarded_yuklu);
  EXPECT_FALSE(AdService::instance().showing().active);
  frames(24);  // waiting again: the clock runs from where it stood
  EXPECT_EQ(m.count_network(kRequest), 2);
}

TEST_F(RewardedVideo, AShowWithAVideoLoadedShowsAtOnceAndKeepsTheFlags) {
  m.start("video");
  frames(1);
  m.script({{"event", "loaded"}});
  video().ShowRewardBasedVideo();
  EXPECT_TRUE(AdService::instance().showing().active);
  EXPECT_TRUE(video().rewarded_yuklu);
  EXPECT_FALSE(video().otomatik_ac);
  EXPECT_EQ(m.count_logs(kNotLoaded), 0);
}

TEST_F(RewardedVideo, EventsAreLoggedAndUpdateTheFlags) {
  m.start("video");
  frames(1);
  m.script({{"event", "loaded"}});
  m.script({{"event", "opened"}});
  m.script({{"event", "started"}});
  m.script({{"event", "rewarded"}, {"type", "coins"}, {"amount", 10}});
  EXPECT_FALSE(video().rewarded_yuklu);
  m.script({{"event", "rewarded"}, {"type", "coins"}, {"amount", 2.5}});
  m.script({{"event", "closed"}});
  m.script({{"event", "failed"}, {"message", "No fill"}});
  m.script({{"event", "left"}});
  EXPECT_EQ(m.game.log_lines(), (std::vector<std::string>{"Yüklendi. \n", "Açıldı. \n", "Başladı. \n",
                                                          "Ödül : coins-10\n", "Ödül : coins-2.5\n", "Kapatıldı. \n",
                                                          kNotLoaded,
                                                          "HandleRewardBasedVideoLeftApplication event received"}));
}

TEST_F(RewardedVideo, DestroyingItEndsItsSubscriptions) {
  m.start("video");
  frames(1);
  m.world().destroy(m.game.object("Video"));
  frames(1);
  m.script({{"event", "loaded"}});
  EXPECT_TRUE(m.game.log_lines().empty());
}

TEST_F(RewardedVideo, WithTheAdvertManagerTheCloseAlsoReturnsToTheMenu) {
  m.game.scene("both", json::array({rewarded_object(), advert_manager()}));
  m.start("both");
  frames(1);
  m.script({{"event", "closed"}});
  EXPECT_EQ(m.count_logs("Kapatıldı. \n"), 1);
  EXPECT_EQ(m.count_logs("HandleRewardBasedVideoClosed event received"), 1);
  frames(1);
  EXPECT_EQ(m.world().scene_name(), "mainmenu");
}

}  // namespace
}  // namespace game::test
