// What the menu, privacy and pause behaviours show to scenes: their fields in declaration
// order with who sets them, and the operations their buttons bind to.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "support/registered.h"

namespace game {
namespace {

using Shape = sf::test::ClassShape;

class MenuShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(MenuShapes, FieldsAndButtonsAreRegisteredInOrder) {
  const sf::BehaviourClass* c = sf::Registry::instance().behaviour(GetParam().cls);
  ASSERT_NE(c, nullptr);
  for (const auto& o : c->ops) EXPECT_TRUE(o.arg_types.empty()) << o.name;
  EXPECT_EQ(sf::test::registered_fields(*c), GetParam().fields);
  EXPECT_EQ(sf::test::registered_ops(*c), GetParam().ops);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, MenuShapes,
    ::testing::Values(
        Shape{"menucontrol",
              {"reklam:own", "reklamerisim:own", "privacy:own", "privacyerisim:own", "kayitlilevel:own",
               "reklamsayaci:own", "jokersayac:own", "privacypanel:scene", "panel1:own", "panel2:own", "panel3:own"},
              {"Playgame", "joker", "openprivacy", "closeprivacy", "Exit"}},
        Shape{"pripol", {"panel1:own", "panel2:own", "panel3:own"}, {"privacyactive", "cikis"}},
        // The pause flag belongs to the process, not to a scene object, so only the panel shows.
        Shape{"pauseislemi", {"pausepaneli:scene"}, {"pauseevent", "anamenuyedon", "restartgame", "exitfromgame"}}),
    [](const auto& info) { return std::string(info.param.cls); });

}  // namespace
}  // namespace game
