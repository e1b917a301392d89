// The shipped menu scene and pause objects: they load, and their buttons do what they say
// (the whole menu, button by button, leaves no screen without a way on).
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/components.h"
#include "game/menus/menu_world.h"

namespace game::test {
namespace {

// A missing file is first reported by its path; the check does not stop the call, and the parse
// that follows then throws on the unreadable stream.
json read_content(const std::string& relative) {
  std::ifstream in(std::string(SKYFRONT_SOURCE_DIR) + "/content/" + relative);
  EXPECT_TRUE(in) << relative;
  return json::parse(in);
}

// Presses and releases the control directly, without a pointer. Panel changes can be checked
// straight after the call, but a scene change needs frames to run first.
void press(MenuWorld& m, const std::string& path) {
  sf::Control& control = *m.game.object(path).get<sf::Control>();
  control.set_held(true);
  control.set_held(false);
}

class ShippedMenu : public ::testing::Test {
 protected:
  // Both scenes must be registered before start loads the menu. The menu file keeps its list under
  // "objects", while the pause fragment is itself the list.
  ShippedMenu() {
    m.game.scene(std::string(scenes::mainmenu), read_content("scenes/mainmenu.json")["objects"]);
    m.game.scene("1", read_content("fragments/pause.json"));
  }
  MenuWorld m;
};

TEST_F(ShippedMenu, FirstVisitShowsTheFirstPanelAndThePrivacyNoticeOnRequest) {
  m.start();
  m.frames(1);
  EXPECT_EQ(m.failures(), 0);
  EXPECT_TRUE(m.active("Panel1"));
  EXPECT_FALSE(m.active("Panel2"));
  EXPECT_FALSE(m.active("Panel3"));
  press(m, "Panel1/PrivacyButton");
  EXPECT_TRUE(m.active("Panel3"));
  EXPECT_FALSE(m.active("Panel1"));
  press(m, "Panel3/Close");
  EXPECT_FALSE(m.active("Panel3"));
  EXPECT_TRUE(m.active("Panel1")) << "closing the notice brings the menu back";
  EXPECT_FALSE(m.active("Panel2"));
  press(m, "Panel1/PrivacyButton");
  EXPECT_TRUE(m.active("Panel3")) << "and the notice opens again";
  EXPECT_EQ(m.failures(), 0);
}

TEST_F(ShippedMenu, PlayThenPauseAndBackToTheMenu) {
  m.start();
  m.frames(1);
  press(m, "Panel1/Play");
  // The button only asks for the level; the frames let the change happen.
  m.frames(2);
  ASSERT_EQ(m.world().scene_name(), "1");
  press(m, "Pause");
  EXPECT_TRUE(m.active("PausePanel"));
  EXPECT_EQ(m.world().time_scale(), 0);
  press(m, "PausePanel/Resume");
  EXPECT_FALSE(m.active("PausePanel"));
  EXPECT_EQ(m.world().time_scale(), 1);
  // Resume has already hidden this panel. The press still works because it drives the control
  // itself, and time runs at 1 again when the menu is loaded.
  press(m, "PausePanel/MainMenu");
  m.frames(2);
  EXPECT_EQ(m.world().scene_name(), "mainmenu");
  EXPECT_EQ(m.failures(), 0);
}

}  // namespace
}  // namespace game::test
