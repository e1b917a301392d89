// The pause panel: the toggle of time and panel, and leaving the level while paused.
#include <gtest/gtest.h>

#include "game/menus/menu_world.h"

namespace game::test {
namespace {

// Presses pause the way a button would, by running the operation on whatever carries the pause
// tag. The result is that of the operation, so it is false when the handler fails partway, which
// the test without a panel relies on.
bool pause(MenuWorld& m) { return m.call(tags::pause, "pauseislemi", "pauseevent"); }

TEST(PausePanel, TogglesTimeAndPanelStartingFromPlaying) {
  MenuWorld m;
  m.start("1");
  m.frames(1);
  struct Step {
    bool running;
    float time_scale;
    bool panel;
  };
  // Three presses are needed to show a real toggle: stop, resume, stop again. Two would not show
  // that the flag, the time scale and the panel are still in step after a full cycle.
  for (const Step& expected : {Step{false, 0, true}, Step{true, 1, false}, Step{false, 0, true}}) {
    ASSERT_TRUE(pause(m));
    EXPECT_EQ(pauseislemi::oyundevammi.get(), expected.running);
    EXPECT_EQ(m.world().time_scale(), expected.time_scale);
    EXPECT_EQ(m.active("PausePanel"), expected.panel);
  }
}

TEST(PausePanel, MainMenuWhilePausedKeepsTimeStoppedUntilTheNextLevelResumes) {
  MenuWorld m;
  m.game.prefs.set(keys::kayit, 3);
  m.start("3");
  m.frames(1);
  pause(m);
  ASSERT_TRUE(m.call(tags::pause, "pauseislemi", "anamenuyedon"));
  EXPECT_EQ(m.game.prefs.get(keys::kayit), 0);
  m.frames(2);
  EXPECT_EQ(m.world().scene_name(), "mainmenu");
  // Going to the menu forgets the stored level but leaves the time scale at 0, and that stopped
  // state is carried on into level 1 below.
  EXPECT_EQ(m.world().time_scale(), 0);
  EXPECT_TRUE(m.active("Panel1"));  // the menu still runs its start hook and buttons
  ASSERT_TRUE(m.call(tags::menukontrol, "menucontrol", "Playgame"));
  m.frames(1);
  EXPECT_EQ(m.world().scene_name(), "1");
  // Taken after the level has loaded, so that ten further frames without any gain prove the clock
  // stands still in the new level too.
  const double stood = m.world().time_precise();
  m.frames(10);
  EXPECT_EQ(m.world().time_precise(), stood);
  EXPECT_TRUE(m.active("PausePanel")) << "a level that starts paused shows its pause panel";
  ASSERT_TRUE(pause(m));  // the first press in the new level resumes
  EXPECT_TRUE(pauseislemi::oyundevammi.get());
  EXPECT_EQ(m.world().time_scale(), 1);
  EXPECT_FALSE(m.active("PausePanel"));
  EXPECT_EQ(m.failures(), 0);
}

TEST(PausePanel, RestartLoadsTheFirstLevelWithTheTimeScaleAsItWas) {
  for (const bool paused : {false, true}) {
    MenuWorld m;
    m.game.prefs.set(keys::kayit, 2);
    m.start("2");
    m.frames(1);
    if (paused) pause(m);
    ASSERT_TRUE(m.call(tags::pause, "pauseislemi", "restartgame"));
    m.frames(2);  // the load, then the new level's first frame
    EXPECT_EQ(m.world().scene_name(), "1");
    EXPECT_EQ(m.world().time_scale(), paused ? 0 : 1);
    EXPECT_EQ(m.active("PausePanel"), paused);
    EXPECT_EQ(m.game.prefs.get(keys::kayit), 2);  // the level stores its own number
  }
}

TEST(PausePanel, QuitForgetsTheLevelAndTheNextRunStartsPlaying) {
  {
    MenuWorld m;
    m.game.prefs.set(keys::kayit, 2);
    m.start("2");
    pause(m);
    ASSERT_TRUE(m.call(tags::pause, "pauseislemi", "exitfromgame"));
    EXPECT_EQ(m.game.prefs.get(keys::kayit), 0);
    EXPECT_TRUE(m.world().quit_requested());
  }
  // The flag is read through the class, not through a world, so it outlives the first MenuWorld.
  // The block above ends that world while paused, and the new start must bring the flag and the
  // time scale back to playing.
  MenuWorld next;
  next.start("1");
  EXPECT_TRUE(pauseislemi::oyundevammi.get());
  EXPECT_EQ(next.world().time_scale(), 1);
}

// Leaving through the pause panel forgets the level last entered; the best level reached
// keeps it (the menu's BEST label showed nothing after level 1, pause, MAIN MENU).
TEST(PausePanel, LeavingForgetsTheLevelButTheBestReachedKeepsIt) {
  struct Case {
    const char* op;
    int best_before;  // 0: none stored
    int best_after;
  };
  for (const Case c : {Case{"anamenuyedon", 0, 2}, Case{"anamenuyedon", 3, 3}, Case{"exitfromgame", 0, 2},
                       Case{"exitfromgame", 1, 2}}) {
    SCOPED_TRACE(std::string(c.op) + " best before " + std::to_string(c.best_before));
    MenuWorld m;
    m.game.prefs.set(keys::kayit, 2);
    if (c.best_before) m.game.prefs.set(keys::enyuksek, c.best_before);
    m.start("2");
    m.frames(1);
    pause(m);
    ASSERT_TRUE(m.call(tags::pause, "pauseislemi", c.op));
    EXPECT_EQ(m.game.prefs.get(keys::kayit), 0);
    EXPECT_EQ(m.game.prefs.get(keys::enyuksek), c.best_after);
    EXPECT_EQ(m.failures(), 0);
  }
}

TEST(PausePanel, WithoutAPanelTheToggleStillChangesTimeThenFails) {
  MenuWorld m;
  m.game.scene("bare", json::array({with_behaviour(tagged("Pause", tags::pause), "pauseislemi")}));
  m.start("bare");
  // The flag and the time scale change before the missing panel is needed, so both stay changed
  // although the press reports failure.
  EXPECT_FALSE(pause(m));
  EXPECT_FALSE(pauseislemi::oyundevammi.get());
  EXPECT_EQ(m.world().time_scale(), 0);
  EXPECT_EQ(m.failures(), 1);
}

}  // namespace
}  // namespace game::test
