// The shipped menu's settings panel: it opens over the menu panel that was shown and
// brings that one back, each setting is stored at once within its range, and the menu
// shows the best level reached.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

#include "engine/core/components.h"
#include "game/menus/ayarlar.h"
#include "game/menus/menu_world.h"

namespace game::test {
namespace {

// Plays the shipped menu scene through its own controls and checks the visible panels, the label
// texts and the stored preferences. The fixture puts the shipped objects in place of the small
// test menu. open_menu() builds a world from them and has to come before press() or text(), which
// look objects up in the running world. Preferences belong to the game, not to a world, so a test
// can store a value, open the menu again and see it picked up.
class SettingsPanel : public ::testing::Test {
 protected:
  SettingsPanel() {
    std::ifstream in(std::string(SKYFRONT_SOURCE_DIR) + "/content/scenes/mainmenu.json");
    // m is built before this body runs and has already registered a small mainmenu without a
    // Panel4; registering the name again makes start() load the shipped objects.
    m.game.scene(std::string(scenes::mainmenu), json::parse(in)["objects"]);
  }
  void open_menu() {
    m.start();
    m.frames(1);
  }
  // No frame runs between hold and release or after them, so the button's operation has to take
  // effect before this returns.
  void press(const std::string& path) {
    sf::Control& c = *m.game.object(path).get<sf::Control>();
    c.set_held(true);
    c.set_held(false);
  }
  std::string text(const std::string& path) { return m.game.object(path).get<sf::TextLabel>()->text(); }
  std::string caption(const std::string& path) { return m.game.object(path).get<sf::Control>()->caption; }
  sf::Prefs& prefs() { return m.game.prefs; }
  MenuWorld m;
};

TEST_F(SettingsPanel, OpensOverTheMenuAndBringsBackThePanelItCovered) {
  struct Case {
    int kayit;
    const char* shown;
    const char* hidden;
  };
  // kayit 0 opens on Panel1 and 3 on Panel2. Each pass opens a new world, so panels left by the
  // first do not reach the second.
  for (const Case c : {Case{0, "Panel1", "Panel2"}, Case{3, "Panel2", "Panel1"}}) {
    SCOPED_TRACE(c.kayit);
    prefs().set(keys::kayit, c.kayit);
    open_menu();
    ASSERT_TRUE(m.active(c.shown));
    press(std::string(c.shown) + "/SettingsButton");
    EXPECT_TRUE(m.active("Panel4"));
    EXPECT_FALSE(m.active("Panel1"));
    EXPECT_FALSE(m.active("Panel2"));
    press("Panel4/Back");
    EXPECT_FALSE(m.active("Panel4"));
    EXPECT_TRUE(m.active(c.shown));
    EXPECT_FALSE(m.active(c.hidden));
    EXPECT_EQ(m.failures(), 0);
  }
}

TEST_F(SettingsPanel, EachSettingIsStoredAtOnceWithinItsRange) {
  open_menu();
  press("Panel1/SettingsButton");
  EXPECT_EQ(text("Panel4/Music"), "MUSIC  60%") << "the window's own mix until changed";
  EXPECT_FALSE(prefs().has(keys::muziksesi)) << "opening the panel stores nothing";
  struct Step {
    const char* button;
    const char* key;
    int presses;
    int stored;
    const char* label;
    const char* shows;
  };
  // The rows share one world and build on each other: music goes from 60 to 70, then nine more
  // presses stop at 100. The pads reach 150 first, so the 20 presses down start there and stop at
  // 70.
  for (const Step s : {Step{"Panel4/MusicUp", keys::muziksesi, 1, 70, "Panel4/Music", "MUSIC  70%"},
                       Step{"Panel4/MusicUp", keys::muziksesi, 9, 100, "Panel4/Music", "MUSIC  100%"},
                       Step{"Panel4/EffectsDown", keys::efektsesi, 12, 0, "Panel4/Effects", "EFFECTS  0%"},
                       Step{"Panel4/PadSizeUp", keys::pedboyu, 9, ayarlar::kPadMax, "Panel4/PadSize", "PAD SIZE  150%"},
                       Step{"Panel4/PadSizeDown", keys::pedboyu, 20, ayarlar::kPadMin, "Panel4/PadSize", "PAD SIZE  70%"}}) {
    SCOPED_TRACE(s.button);
    for (int i = 0; i < s.presses; ++i) press(s.button);
    EXPECT_EQ(prefs().get(s.key), s.stored);
    EXPECT_EQ(text(s.label), s.shows);
  }
  EXPECT_EQ(caption("Panel4/LeftHanded"), "LEFT-HANDED: OFF");
  press("Panel4/LeftHanded");
  EXPECT_EQ(prefs().get(keys::solak), 1);
  EXPECT_EQ(caption("Panel4/LeftHanded"), "LEFT-HANDED: ON");
  press("Panel4/InvertLook");
  press("Panel4/InvertLook");
  EXPECT_EQ(prefs().get(keys::terskontrol), 0) << "a second press turns it off again";
  EXPECT_EQ(caption("Panel4/InvertLook"), "INVERT LOOK: OFF");
  EXPECT_EQ(m.failures(), 0);
}

// A script may call the steps with any whole number and a hand-edited store may hold any
// value: the setting still ends within its range.
TEST_F(SettingsPanel, AStepOfAnySizeEndsWithinTheRange) {
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  struct Case {
    const char* key;
    int before;
    int step;
    int after;
  };
  open_menu();
  ayarlar& settings = *m.game.object("Settings").get<ayarlar>();
  // kMost + 1 and kMost + kMost do not fit in an int, so these rows fail if the limit is applied
  // to a wrapped sum.
  for (const Case c : {Case{keys::muziksesi, kMost, 1, 100}, Case{keys::muziksesi, 60, kMost, 100},
                       Case{keys::efektsesi, kLeast, -1, 0}, Case{keys::efektsesi, 60, kLeast, 0},
                       Case{keys::pedboyu, kMost, kMost, ayarlar::kPadMax},
                       Case{keys::pedboyu, kLeast, kLeast, ayarlar::kPadMin}}) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.before) + " " + std::to_string(c.step));
    prefs().set(c.key, c.before);
    // key is a plain pointer, so this compares addresses; a row must name the keys:: constant, not
    // spell the text out.
    if (c.key == keys::muziksesi) settings.muzik(c.step);
    if (c.key == keys::efektsesi) settings.efekt(c.step);
    if (c.key == keys::pedboyu) settings.pedboyu(c.step);
    EXPECT_EQ(prefs().get(c.key), c.after);
  }
  EXPECT_EQ(m.failures(), 0);
}

TEST_F(SettingsPanel, TheMenuShowsTheBestLevelReached) {
  open_menu();
  EXPECT_EQ(text("Best"), "") << "nothing reached yet";
  // Only kayit is set here. The opening that follows has to store enyuksek itself, or the last
  // opening, with kayit back at 0, would have no 3 to show.
  prefs().set(keys::kayit, 3);
  open_menu();
  EXPECT_EQ(text("Best"), "BEST: LEVEL 3");
  // Leaving through the pause panel forgets the level last entered, not the best.
  prefs().set(keys::kayit, 0);
  open_menu();
  EXPECT_EQ(text("Best"), "BEST: LEVEL 3");
  EXPECT_EQ(prefs().get(keys::enyuksek), 3);
}

}  // namespace
}  // namespace game::test
