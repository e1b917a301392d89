// The main menu: visit counting and the interstitial, the panel choice, resuming a level
// after a joker, the buttons, and the privacy panel switcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/menus/menu_world.h"

namespace game::test {
namespace {

using sf::ads::AdService;

// Leaves the menu for level "1" and comes back, like a game over would, up to the end of
// the menu's first frame.
void revisit_menu(MenuWorld& m) {
  m.world().load_scene("1");
  m.frames(1);
  m.world().load_scene(scenes::mainmenu);
  m.frames(2);
}

TEST(MainMenuVisits, FirstVisitCountsOneAndShowsTheFirstPanel) {
  MenuWorld m;
  m.start();
  m.frames(1);
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 1);
  EXPECT_TRUE(m.active("Panel1"));
  EXPECT_FALSE(m.active("Panel2"));
  EXPECT_FALSE(m.active("Panel3"));  // the menu leaves the privacy panel alone
  EXPECT_EQ(m.scenes_loaded(), (std::vector<std::string>{"mainmenu"}));
  EXPECT_EQ(m.world().screen_orientation(), sf::ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(m.failures(), 0);
}

TEST(MainMenuVisits, EverySecondVisitShowsTheInterstitialAndResetsTheCounter) {
  MenuWorld m;
  m.start();
  m.seconds(0.5);  // the interstitial has loaded by now
  std::vector<int> counters{m.game.prefs.get(keys::reklamicinsayac)};
  std::vector<int> interstitials{m.count_logs("HandleAdOpened event received")};
  for (int visit = 2; visit <= 4; ++visit) {
    revisit_menu(m);
    m.seconds(1);  // lets a shown interstitial play to its end and a new manager load
    counters.push_back(m.game.prefs.get(keys::reklamicinsayac));
    interstitials.push_back(m.count_logs("HandleAdOpened event received"));
  }
  EXPECT_EQ(counters, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(interstitials, (std::vector<int>{0, 1, 1, 2}));
  // The interstitial of the ended manager still plays out and reports its close.
  EXPECT_EQ(m.count_logs("HandleAdClosed event received"), 2);
  EXPECT_EQ(m.failures(), 0);
}

TEST(MainMenuVisits, CounterCarriesOverToTheNextRunOfTheGame) {
  const auto dir = std::filesystem::temp_directory_path() / ("skyfront-menu-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    sf::Prefs disk(dir.string());
    MenuWorld first;
    first.game.world = std::make_unique<sf::World>(first.game.content, disk);
    first.start();
    first.frames(1);
    EXPECT_EQ(disk.get(keys::reklamicinsayac), 1);
  }
  sf::Prefs disk(dir.string());
  MenuWorld second;
  second.game.world = std::make_unique<sf::World>(second.game.content, disk);
  second.game.world->trace().add_sink([&](const json& e) { second.game.events.push_back(e); });
  second.start();
  ASSERT_TRUE(reklamlar::reklamkontrol.get().alive());  // a new run: the scene's manager is live
  second.frames(1);
  // Visit 2 of the installation, before the network has answered: the advert is not there
  // to show, so the store says "first visit" and the slot goes to the next visit; the
  // manager stays live with the advert on its way.
  EXPECT_EQ(disk.get(keys::reklamicinsayac), 1);
  EXPECT_TRUE(reklamlar::reklamkontrol.get().alive());
  EXPECT_EQ(second.objects_tagged(tags::reklam), 1);
  EXPECT_EQ(second.count_logs("HandleAdOpened event received"), 0);
  EXPECT_EQ(second.failures(), 0);
  std::filesystem::remove_all(dir);
}

// The menu visit that is due an interstitial comes at the very start of a run (the count
// carried over from the last one), before the network has answered: it is not lost, and
// not shown late over a menu the player is already tapping, but shown at the next visit,
// whether the player stayed on the menu or left it at once. A network that fails the load
// leaves the count as a visit without an advert always did.
struct EarlySlotCase {
  const char* what;
  bool fail_loads;
  double on_the_menu;     // seconds on the menu at the start
  int opened_next_visit;  // interstitials seen on the visit after it
};
void PrintTo(const EarlySlotCase& c, std::ostream* os) { *os << c.what; }

class MainMenuEarlySlot : public ::testing::TestWithParam<EarlySlotCase> {};

TEST_P(MainMenuEarlySlot, TheVisitDueAnInterstitialAtTheStartOfARunDoesNotLoseIt) {
  const EarlySlotCase& c = GetParam();
  sf::ads::AdSettings network = quick_network();
  network.load_delay = 1.5;  // the shipped network's pace
  network.fail_loads = c.fail_loads;
  MenuWorld m(network);
  m.game.prefs.set(keys::reklamicinsayac, 1);  // this first visit of the run is the second
  m.start();
  m.seconds(c.on_the_menu);
  EXPECT_EQ(m.count_logs("HandleAdOpened event received"), 0) << "nothing pops up over the menu";
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 1);
  m.world().load_scene("1");
  m.seconds(2);
  m.world().load_scene(scenes::mainmenu);
  m.seconds(0.1);
  EXPECT_EQ(m.count_logs("HandleAdOpened event received"), c.opened_next_visit);
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 0);
  EXPECT_EQ(m.failures(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MainMenuEarlySlot,
    ::testing::Values(EarlySlotCase{"the_player_stays_on_the_menu", false, 3, 1},
                      EarlySlotCase{"the_player_leaves_at_once", false, 0.5, 1},
                      EarlySlotCase{"the_network_fails_the_load", true, 3, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MainMenuVisits, ACounterAlreadyPastTwoNeverShowsTheInterstitial) {
  MenuWorld m;
  m.game.prefs.set(keys::reklamicinsayac, 2);
  m.start();
  m.frames(1);
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 3);
  EXPECT_TRUE(reklamlar::reklamkontrol.get().alive());  // the manager was not ended
  revisit_menu(m);
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 4);
}

struct PanelCase {
  int kayit;
  int jokersayaci;
  bool panel1;
  bool panel2;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << "kayit" << c.kayit << "_joker" << c.jokersayaci; }

class MainMenuPanels : public ::testing::TestWithParam<PanelCase> {};

TEST_P(MainMenuPanels, StoredLevelAndJokerPickThePanel) {
  const PanelCase c = GetParam();
  MenuWorld m;
  m.game.prefs.set(keys::kayit, c.kayit);
  m.game.prefs.set(keys::jokersayaci, c.jokersayaci);
  m.start();
  m.frames(1);
  EXPECT_EQ(m.active("Panel1"), c.panel1);
  EXPECT_EQ(m.active("Panel2"), c.panel2);
  EXPECT_EQ(m.game.behaviour<menucontrol>("Menu").kayitlilevel, c.kayit);
  EXPECT_EQ(m.scenes_loaded().size(), 1u);  // no reward pending: no level resumed
}

INSTANTIATE_TEST_SUITE_P(KayitAndJoker, MainMenuPanels,
                         ::testing::Values(PanelCase{0, 0, true, false}, PanelCase{1, 0, true, false},
                                           PanelCase{2, 0, false, true}, PanelCase{3, 0, false, true},
                                           PanelCase{0, 1, true, false}, PanelCase{3, 1, true, false}));

TEST(MainMenuJoker, APendingRewardResumesTheStoredLevelAndClearsIt) {
  MenuWorld m;
  m.game.prefs.set(keys::kayit, 3);
  m.game.prefs.set(keys::odul, 1);
  m.start();
  m.frames(1);
  EXPECT_EQ(m.world().scene_name(), "3");
  EXPECT_EQ(m.game.prefs.get(keys::odul), 0);
  const int cleared = m.pref_write_index(keys::odul, 0);
  ASSERT_GE(cleared, 0);
  EXPECT_LT(cleared, m.scene_index_of("3"));  // cleared before the level started
  EXPECT_EQ(m.failures(), 0);
}

TEST(MainMenuJoker, ThePanelChoiceStillRunsAfterTheResumeIsRequested) {
  // Without panel2 the panel choice fails; that it fails at all shows it ran after the
  // resume was requested and the reward cleared, in the menu's last frame.
  MenuWorld m(quick_network(), {"Menu", "Privacy", "Adverts", "Panel1", "Panel3"});
  m.game.prefs.set(keys::kayit, 3);
  m.game.prefs.set(keys::odul, 1);
  m.start();
  m.frames(1);
  EXPECT_EQ(m.world().scene_name(), "3");
  EXPECT_EQ(m.game.prefs.get(keys::odul), 0);
  ASSERT_EQ(m.failures(), 1);
  EXPECT_EQ(m.game.of("failure")[0]["behaviour"], "menucontrol");
  EXPECT_EQ(m.game.of("failure")[0]["hook"], "start");
}

TEST(MainMenuButtons, PlaygameStartsTheFirstLevelByNameOrByBuildIndex) {
  // A build order where build index 1 is not the level named "1" tells the two apart.
  for (const auto& [kayit, expected] : {std::pair{0, "intro"}, std::pair{5, "1"}}) {
    sf::test::GameFixture game;
    game.scene("mainmenu", menu_objects(kMenuFirst)).scene("intro", json::array()).scene("1", json::array());
    game.prefs.set(keys::kayit, kayit);
    sf::World& w = game.make_world();
    sf::ads::attach(w, quick_network());
    w.load_scene_now("mainmenu");
    game.frames(1);
    ASSERT_TRUE(w.call_op(w.find_with_tag(tags::menukontrol), "menucontrol", "Playgame", json::array()));
    game.frames(1);
    EXPECT_EQ(w.scene_name(), expected) << "kayit " << kayit;
    AdService::instance().start_session({});
  }
}

TEST(MainMenuButtons, ExitForgetsTheLevelThenQuits) {
  MenuWorld m;
  m.game.prefs.set(keys::kayit, 4);
  m.start();
  m.frames(1);
  ASSERT_TRUE(m.call(tags::menukontrol, "menucontrol", "Exit"));
  EXPECT_EQ(m.game.prefs.get(keys::kayit), 0);
  EXPECT_TRUE(m.world().quit_requested());
  EXPECT_LT(m.pref_write_index(keys::kayit, 0),
            m.trace_index([](const json& e) { return e.value("event", "") == "quit"; }));
}

TEST(MainMenuButtons, OpenAndClosePrivacyToggleThePanelAndIgnoreAnEmptyOne) {
  MenuWorld m;
  m.start();
  m.frames(1);
  m.call(tags::menukontrol, "menucontrol", "openprivacy");
  EXPECT_TRUE(m.active("Panel3"));
  m.call(tags::menukontrol, "menucontrol", "closeprivacy");
  EXPECT_FALSE(m.active("Panel3"));
  m.game.behaviour<menucontrol>("Menu").privacypanel.reset();
  EXPECT_TRUE(m.call(tags::menukontrol, "menucontrol", "openprivacy"));
  EXPECT_TRUE(m.call(tags::menukontrol, "menucontrol", "closeprivacy"));
  EXPECT_EQ(m.failures(), 0);
}

TEST(MainMenuFailures, WithoutAnAdvertManagerTheRestOfTheStartHookIsAbandoned) {
  MenuWorld m(quick_network(), {"Menu", "Privacy", "Panel1", "Panel2", "Panel3"});
  m.game.prefs.set(keys::kayit, 3);
  m.start();
  m.frames(1);
  ASSERT_EQ(m.failures(), 1);
  EXPECT_EQ(m.game.of("failure")[0]["behaviour"], "menucontrol");
  EXPECT_EQ(m.game.of("failure")[0]["hook"], "start");
  EXPECT_EQ(m.game.prefs.get(keys::reklamicinsayac), 0);  // counted after the look-up
  EXPECT_TRUE(m.active("Panel1"));                         // untouched: no panel choice
  EXPECT_TRUE(m.active("Panel2"));
}

// The privacy switcher needs all three panels even when the menu has hidden one before
// it starts and the privacy panel itself starts hidden.
class PrivacySwitcher : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PrivacySwitcher, ShowsThePrivacyPanelOverBothMenuPanelsAndHidesIt) {
  MenuWorld m(quick_network(), GetParam());
  m.game.prefs.set(keys::kayit, 3);  // the menu hides panel1 in its start hook
  m.start();
  m.frames(1);
  ASSERT_TRUE(m.call(tags::privacy, "pripol", "privacyactive"));
  EXPECT_TRUE(m.active("Panel3"));
  EXPECT_FALSE(m.active("Panel1"));
  EXPECT_FALSE(m.active("Panel2"));
  ASSERT_TRUE(m.call(tags::privacy, "pripol", "cikis"));
  EXPECT_FALSE(m.active("Panel3"));
  EXPECT_FALSE(m.active("Panel1"));  // cikis does not bring the menu panels back
  EXPECT_FALSE(m.active("Panel2"));
  EXPECT_EQ(m.failures(), 0);
}

INSTANTIATE_TEST_SUITE_P(StartOrders, PrivacySwitcher,
                         ::testing::Values(kMenuFirst, kAdvertsFirst,
                                           std::vector<std::string>{"Panel3", "Menu", "Panel1", "Panel2", "Adverts",
                                                                    "Privacy"}));

}  // namespace
}  // namespace game::test
