// What a finger taps, on a phone in landscape (844 x 390 CSS pixels, and a small one at
// 667 x 375): the pads, FIRE and
// II of every level and of the arcade, as the game first lays them out, the buttons of its
// pause panel, every button of the main menu's panels, and an advert's SKIP or CLOSE, are
// at least 44 px each way, the size a fingertip hits without catching a neighbour.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/window_view.h"
#include "engine/content/content.h"
#include "engine/core/components.h"
#include "engine/core/world.h"

namespace sf::platform {
namespace {

// The phones played in landscape, in CSS px: a large one and a small one.
constexpr glm::vec2 kPhones[] = {{844, 390}, {667, 375}};

std::string phone_name(glm::vec2 phone) {
  return std::to_string(static_cast<int>(phone.x)) + "x" + std::to_string(static_cast<int>(phone.y));
}

TEST(TapTargets, EveryControlOfPlayIsAFingerWideOnAPhone) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  int seen = 0;
  for (const std::string& scene : content->build_order()) {
    Prefs prefs;
    World world(*content, prefs);
    world.load_scene_now(scene);
    world.step(1.0 / 60);
    if (!world.find_with_tag("Player")) continue;  // the menu and the samples: not flown
    // With its pause panel up too: RESUME and the ways out are tapped in a hurry.
    if (const Ref<SceneObject> panel = world.find_path("PausePanel")) panel->set_active(true);
    world.step(1.0 / 60);
    for (const Ref<Control>& r : world.live_controls()) {
      const Control* c = r.get();
      if (!c || !c->visible) continue;
      for (const glm::vec2 phone : kPhones) {
        const glm::vec2 px = glm::vec2(c->rect.z, c->rect.w) * phone;
        EXPECT_GE(std::min(px.x, px.y), 44.0f) << scene << " on " << phone_name(phone) << ": \"" << c->caption << "\" ("
                                               << c->object().path() << ") is " << px.x << " x " << px.y << " px";
      }
      ++seen;
    }
  }
  EXPECT_GT(seen, 3 * 10) << "the controls of both levels and the arcade";
  // The advert's SKIP or CLOSE, over any screen.
  for (const glm::vec2 phone : kPhones) {
    const glm::vec2 close = glm::vec2(app::kAdvertCloseRect.z, app::kAdvertCloseRect.w) * phone;
    EXPECT_GE(std::min(close.x, close.y), 44.0f) << "the advert's close on " << phone_name(phone) << " is " << close.x
                                                 << " x " << close.y << " px";
  }
}

// Every panel of the main menu (the first visit's, the later-level one, privacy and
// settings), shown or not: its buttons a fingertip each way on the phone, and none
// running into another, so a tap meant for one never lands on its neighbour.
TEST(TapTargets, EveryMenuButtonIsAFingerWideOnAPhone) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  World world(*content, prefs);
  world.load_scene_now("mainmenu");
  world.step(1.0 / 60);
  std::map<std::string, std::vector<const Control*>> panels;
  for (const auto& o : world.objects()) {
    const Control* c = o->get<Control>().get();
    const std::string path = o->path();
    if (!c || path.rfind("Panel", 0) != 0) continue;
    panels[path.substr(0, path.find('/'))].push_back(c);
  }
  ASSERT_EQ(panels.size(), 4u) << "the first and later-level panels, privacy and settings";
  for (const auto& [panel, controls] : panels) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Control& a = *controls[i];
      for (const glm::vec2 phone : kPhones) {
        const glm::vec2 px = glm::vec2(a.rect.z, a.rect.w) * phone;
        EXPECT_GE(std::min(px.x, px.y), 44.0f) << "\"" << a.caption << "\" (" << a.object().path() << ") on "
                                               << phone_name(phone) << " is " << px.x << " x " << px.y << " px";
      }
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const Control& b = *controls[j];
        const bool overlap = a.rect.x < b.rect.x + b.rect.z && b.rect.x < a.rect.x + a.rect.z &&
                             a.rect.y < b.rect.y + b.rect.w && b.rect.y < a.rect.y + a.rect.w;
        EXPECT_FALSE(overlap) << panel << ": \"" << a.caption << "\" runs into \"" << b.caption << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace sf::platform
