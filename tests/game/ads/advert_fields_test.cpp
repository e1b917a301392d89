// What the advert behaviours show to scenes: their fields in declaration order with who
// sets them, and the operations a control may bind to.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "support/registered.h"

namespace game {
namespace {

using Shape = sf::test::ClassShape;

class AdvertShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(AdvertShapes, FieldsAndOperationsAreRegisteredInOrder) {
  const sf::BehaviourClass* c = sf::Registry::instance().behaviour(GetParam().cls);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(sf::test::registered_fields(*c), GetParam().fields);
  EXPECT_EQ(sf::test::registered_ops(*c), GetParam().ops);
}

// The process-wide values (the live manager, the retry clock) and the constant retry period
// belong to no scene object, so they do not show.
INSTANTIATE_TEST_SUITE_P(
    Classes, AdvertShapes,
    ::testing::Values(Shape{"reklamlar",
                            {"rewardBasedVideo:own", "bannerView:own", "interstitial:own"},
                            {"GecisFonksiyonu", "OdulluReklamIzle", "Bannerkapat"}},
                      Shape{"Rewarded",
                            {"Rewarded_ID:scene", "rewardBasedVideo:own", "otomatik_ac:own", "rewarded_yuklu:own"},
                            {"ShowRewardBasedVideo", "RequestRewardBasedVideo"}}),
    [](const auto& info) { return std::string(info.param.cls); });

}  // namespace
}  // namespace game
