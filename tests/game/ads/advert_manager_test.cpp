// The advert manager: one live manager per run that survives loads, duplicates that leave,
// the interstitial and the rewarded video, and the joker from button to resumed level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/menus/menu_world.h"

namespace game::test {
namespace {

using sf::ads::AdService;

constexpr const char* kClosedLine = "HandleRewardBasedVideoClosed event received";
constexpr const char* kRewardLine = "You win joker. You can continue same level ";

// The load happens at the end of the frame that follows the request. On return the new scene is
// therefore in place but has not run a frame of its own, so a test that depends on the menu's
// first update has to step once more.
void go_to(MenuWorld& m, const std::string& scene) {
  m.world().load_scene(scene);
  m.frames(1);
}

TEST(AdvertManager, TheFirstManagerStaysLiveAcrossLoadsAndLaterCopiesLeave) {
  MenuWorld m;
  m.game.prefs.set(keys::reklamicinsayac, 5);  // no interstitial on these visits
  m.start();
  // Held from the start as the identity to compare with later: after the menu has loaded again, a
  // live static ref alone would not tell the first manager from a copy that had replaced it.
  const sf::Ref<reklamlar> first = reklamlar::reklamkontrol.get();
  ASSERT_TRUE(first.alive());
  m.frames(1);
  go_to(m, "1");
  EXPECT_TRUE(first.alive());
  EXPECT_EQ(m.objects_tagged(tags::reklam), 1);
  go_to(m, std::string(scenes::mainmenu));  // the menu brings its own manager object
  // The copy is already out of the count when the loading frame ends. The same check one frame
  // later shows that the count neither rises again nor falls to zero.
  EXPECT_EQ(m.objects_tagged(tags::reklam), 1);
  m.frames(1);
  EXPECT_TRUE(first.alive());
  EXPECT_TRUE(reklamlar::reklamkontrol.get() == first);
  EXPECT_EQ(m.objects_tagged(tags::reklam), 1);
  EXPECT_EQ(m.count_network("interstitial test-interstitial: load requested"), 1);  // the copy loaded nothing
  EXPECT_EQ(m.failures(), 0);
}

TEST(AdvertManager, AfterTheInterstitialTheNextMenuSuppliesAFreshManager) {
  MenuWorld m;
  m.start();
  const sf::Ref<reklamlar> ended = reklamlar::reklamkontrol.get();
  m.seconds(0.2);  // the interstitial has loaded
  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));  // the second visit shows it
  m.frames(2);
  EXPECT_EQ(m.count_logs("HandleAdOpened event received"), 1);
  EXPECT_FALSE(reklamlar::reklamkontrol.get().alive());
  EXPECT_FALSE(ended.alive());
  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));
  const sf::Ref<reklamlar> fresh = reklamlar::reklamkontrol.get();
  ASSERT_TRUE(fresh.alive());
  EXPECT_FALSE(fresh == ended);
  EXPECT_EQ(m.count_network("interstitial test-interstitial: load requested"), 2);
  EXPECT_EQ(m.count_network("rewarded test-rewarded: load requested"), 2);
}

// The platform runs start hooks in scene order; the menu must reach the live manager both
// when it starts first and when the scene's manager does, on a first and a later visit.
class AdvertManagerStartOrder : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AdvertManagerStartOrder, TheMenuReachesTheLiveManagerOnEveryVisit) {
  MenuWorld m(quick_network(), GetParam());
  m.game.prefs.set(keys::reklamicinsayac, 1);  // the first visit is due the interstitial
  m.start();
  m.seconds(0.2);  // which had not loaded in its first frame: the next visit has it
  EXPECT_EQ(m.failures(), 0);
  EXPECT_TRUE(reklamlar::reklamkontrol.get().alive());
  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));  // visit 2: the carried-over manager shows it
  m.frames(2);
  EXPECT_EQ(m.count_logs("HandleAdOpened event received"), 1);
  EXPECT_FALSE(reklamlar::reklamkontrol.get().alive());  // the interstitial call ended it

  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));  // visit 3: a new live manager
  const sf::Ref<reklamlar> live = reklamlar::reklamkontrol.get();
  ASSERT_TRUE(live.alive());
  m.seconds(0.5);
  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));  // visit 4: carried-over manager plus the scene's copy
  m.frames(2);
  EXPECT_TRUE(m.game.behaviour<menucontrol>("Menu").reklamerisim == live);
  EXPECT_EQ(m.count_logs("HandleAdOpened event received"), 2);  // it held the loaded interstitial
  EXPECT_EQ(m.failures(), 0);
}

INSTANTIATE_TEST_SUITE_P(SceneOrders, AdvertManagerStartOrder, ::testing::Values(kMenuFirst, kAdvertsFirst));

// Covers the full joker path. The manager is gone as soon as the button has been handled, yet the
// reward and close handlers still run. The reward has to be in the preferences before the menu
// loads, because the menu decides on its first frame whether to resume the level stored under
// kayit, here 2.
TEST(AdvertManagerJoker, RewardIsStoredBeforeTheMenuReturnsAndResumesTheStoredLevel) {
  MenuWorld m;
  m.game.prefs.set(keys::kayit, 2);
  m.start();
  m.seconds(0.5);  // the video has loaded
  ASSERT_TRUE(m.call(tags::menukontrol, "menucontrol", "joker"));
  EXPECT_FALSE(reklamlar::reklamkontrol.get().alive());
  m.seconds(1.1);  // the whole video plays, then the menu loads
  m.frames(2);     // and resumes the level on its first frame
  EXPECT_EQ(m.count_logs(kRewardLine), 1);
  EXPECT_EQ(m.count_logs(kClosedLine), 1);
  EXPECT_EQ(m.game.prefs.get(keys::jokersayaci), 1);
  // The value is 0 again by now, so the earlier write of 1 can be seen only in the recorded
  // events, which the index checks below use.
  EXPECT_EQ(m.game.prefs.get(keys::odul), 0);
  EXPECT_EQ(m.world().scene_name(), "2");

  const int odul = m.pref_write_index(keys::odul, 1);
  const int joker = m.pref_write_index(keys::jokersayaci, 1);
  const int menu = m.scene_index_of("mainmenu", 0);
  // Asserted first because a negative index, from a write that did not happen, would pass the
  // less-than checks that follow.
  ASSERT_GE(odul, 0);
  EXPECT_LT(odul, joker);
  EXPECT_LT(joker, menu);
  EXPECT_LT(menu, m.scene_index_of("2"));
  EXPECT_EQ(m.failures(), 0);
}

// The counterpart of the full joker path: kayit is 2 here as well, but without a stored reward the
// menu stays where it is.
TEST(AdvertManagerJoker, AVideoClosedBeforeItsRewardOnlyReturnsToTheMenu) {
  MenuWorld m;
  m.game.prefs.set(keys::kayit, 2);
  m.start();
  m.seconds(0.5);
  m.call(tags::menukontrol, "menucontrol", "joker");
  m.seconds(0.3);
  m.script({{"action", "close"}});
  // Enough frames for the menu to load and run its first update, which is where a stored reward
  // would have sent the game on to level 2.
  m.frames(3);
  EXPECT_EQ(m.count_logs(kRewardLine), 0);
  EXPECT_EQ(m.count_logs(kClosedLine), 1);
  EXPECT_EQ(m.game.prefs.get(keys::odul), 0);
  EXPECT_EQ(m.world().scene_name(), "mainmenu");
  m.seconds(1);  // the rest of the video never pays out
  EXPECT_EQ(m.count_logs(kRewardLine), 0);
  EXPECT_EQ(m.world().scene_name(), "mainmenu");
}

TEST(AdvertManagerJoker, TheJokerStillWorksAfterTheInterstitialEndedTheManagerThatVisit) {
  MenuWorld m;
  m.start();
  m.seconds(0.5);  // visit 1 loads both adverts
  go_to(m, "1");
  go_to(m, std::string(scenes::mainmenu));
  m.frames(1);  // visit 2: the interstitial ends the manager
  m.seconds(0.6);
  // A precondition of the test: with the menu's own ref dead, the joker can work only because the
  // loaded video belongs to the advertising service and outlives the manager.
  ASSERT_FALSE(m.game.behaviour<menucontrol>("Menu").reklamerisim.alive());
  ASSERT_TRUE(m.call(tags::menukontrol, "menucontrol", "joker"));
  EXPECT_TRUE(AdService::instance().showing().rewarded);
  m.seconds(1.1);
  EXPECT_EQ(m.count_logs(kRewardLine), 1);
  EXPECT_EQ(m.game.prefs.get(keys::jokersayaci), 1);
}

TEST(AdvertManagerJoker, WithNothingLoadedTheJokerShowsNothingButEndsTheManager) {
  sf::ads::AdSettings failing = quick_network();
  failing.fail_loads = true;
  failing.fail_message = "No fill";
  MenuWorld m(failing);
  m.start();
  m.seconds(0.5);
  EXPECT_EQ(m.count_logs("HandleRewardBasedVideoFailedToLoad event received with message: No fill"), 1);
  EXPECT_EQ(m.count_logs("HandleFailedToReceiveAd event received with message: No fill"), 1);
  ASSERT_TRUE(m.call(tags::menukontrol, "menucontrol", "joker"));
  EXPECT_FALSE(AdService::instance().showing().active);
  // The ref is dead as soon as the call returns; the tag count is taken after one more frame.
  EXPECT_FALSE(reklamlar::reklamkontrol.get().alive());
  m.frames(1);
  EXPECT_EQ(m.objects_tagged(tags::reklam), 0);
}

// Ends three managers in turn, with the menu supplying a successor after each. Handlers that piled
// up with every manager would log the reward several times and store it as often; one line and one
// write show that they do not.
TEST(AdvertManagerEvents, EachRewardedEventRunsOnceHoweverManyManagersWereLive) {
  MenuWorld m(scripted_network());
  m.start();
  for (int manager = 1; manager <= 3; ++manager) {
    ASSERT_TRUE(reklamlar::reklamkontrol.get().alive()) << manager;
    m.call(tags::reklam, "reklamlar", "GecisFonksiyonu");  // ends it
    go_to(m, "1");
    go_to(m, std::string(scenes::mainmenu));
  }
  // The loop itself loads scenes: the start plus two per round makes 7, so the close must bring
  // the total to 8.
  const auto menus_before = m.scenes_loaded().size();
  m.script({{"event", "rewarded"}, {"type", "joker"}, {"amount", 1}});
  m.script({{"event", "closed"}});
  m.frames(1);
  EXPECT_EQ(m.count_logs(kRewardLine), 1);
  EXPECT_EQ(m.count_logs(kClosedLine), 1);
  EXPECT_EQ(m.scenes_loaded().size(), menus_before + 1);
  const int odul_writes = static_cast<int>(std::count_if(m.game.events.begin(), m.game.events.end(), [](const json& e) {
    // The event test comes first so that the key lookups are reached only for preference entries;
    // on a const json object, operator[] must not be given a missing key. Writes of 0 are not
    // counted.
    return e.value("event", "") == "pref" && e["key"] == keys::odul && e["value"] == 1;
  }));
  EXPECT_EQ(odul_writes, 1);
}

TEST(AdvertManagerEvents, RewardAndCloseArriveAfterTheManagerHasGone) {
  MenuWorld m(scripted_network());
  m.start();
  m.frames(1);
  m.script({{"event", "loaded"}});
  ASSERT_TRUE(m.call(tags::reklam, "reklamlar", "OdulluReklamIzle"));
  m.frames(1);
  // Asserted so that the reward and close below are certain to arrive with no manager object in
  // the world.
  ASSERT_EQ(m.objects_tagged(tags::reklam), 0);
  m.script({{"event", "rewarded"}, {"type", "joker"}, {"amount", 1}});
  EXPECT_EQ(m.game.prefs.get(keys::odul), 1);
  EXPECT_EQ(m.game.prefs.get(keys::jokersayaci), 1);
  m.script({{"event", "closed"}});
  m.frames(1);
  // The first entry is the start and the second is the return caused by the close, so the handlers
  // can load a scene without a manager behind them.
  EXPECT_EQ(m.scenes_loaded(), (std::vector<std::string>{"mainmenu", "mainmenu"}));
  EXPECT_EQ(m.failures(), 0);
}

TEST(AdvertManagerEvents, InterstitialEventsAreLoggedWithTheirMessages) {
  MenuWorld m(scripted_network());
  m.start();
  m.script({{"advert", "interstitial"}, {"event", "failed"}, {"message", "Network error"}});
  m.script({{"advert", "interstitial"}, {"event", "loaded"}});
  m.script({{"advert", "interstitial"}, {"event", "opened"}});
  m.script({{"advert", "interstitial"}, {"event", "closed"}});
  m.script({{"advert", "interstitial"}, {"event", "left"}});
  // With no advert named, an event goes to the rewarded video, as the last two expected lines
  // show.
  m.script({{"event", "started"}});
  m.script({{"event", "left"}});
  // Comparing the whole list also fixes the order and shows that starting the menu logs nothing by
  // itself.
  EXPECT_EQ(m.game.log_lines(), (std::vector<std::string>{
                                    "HandleFailedToReceiveAd event received with message: Network error",
                                    "HandleAdLoaded event received",
                                    "HandleAdOpened event received",
                                    "HandleAdClosed event received",
                                    "HandleAdLeavingApplication event received",
                                    "HandleRewardBasedVideoStarted event received",
                                    "HandleRewardBasedVideoLeftApplication event received",
                                }));
}

}  // namespace
}  // namespace game::test
