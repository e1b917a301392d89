// What the sample behaviours show to scenes: their fields in declaration order, and which
// of them a scene may set.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "support/registered.h"

namespace game {
namespace {

// Pins down the field list that each sample behaviour registers, as one parameterised test over a
// table of classes. Every row names a class and its expected fields, each tagged for whether a
// scene may set it. The test looks the class up in the global registry and compares the two lists
// whole, so a renamed, added, dropped, reordered or retagged field fails that row.
struct Shape {
  const char* cls;
  std::vector<std::string> fields;  // "name:scene" or "name:own"
};
// Failure messages show the class name in place of a dump of the parameter.
std::ostream& operator<<(std::ostream& os, const Shape& s) { return os << s.cls; }

class SampleShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SampleShapes, FieldsAreRegisteredInDeclarationOrder) {
  const sf::BehaviourClass* c = sf::Registry::instance().behaviour(GetParam().cls);
  // Stops here for an unregistered class, since the next lines dereference the pointer.
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(sf::test::registered_fields(*c), GetParam().fields);
  // These samples register no operations, so adding one to a listed class also needs a change
  // here.
  EXPECT_TRUE(c->ops.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SampleShapes,
    ::testing::Values(
        Shape{"examplescene", {"current:own", "rotation:own"}},
        Shape{"SmoothMouseLook", {"mouseAccel:own"}},
        Shape{"FighterSurfacesControl",
              {"tex:scene",          "rightElevator:scene", "leftElevator:scene",   "rightFlap:scene",
               "leftFlap:scene",     "rightRudder:scene",   "leftRudder:scene",     "MRx:scene",
               "MRy:scene",          "MRz:scene",           "maxAngle:scene",       "flapMaxAngle:scene",
               "rudderMaxAngle:scene", "rightElevatorSetAngle:scene", "leftElevatorSetAngle:scene",
               "useMouse:scene",     "turnFlap:scene",      "f:own",                "turnSpeed:scene",
               "angleX:own",         "c1:own",              "c2:own",               "c3:own",
               "s1:own",             "s2:own",              "s3:own",               "w:own",
               "x:own",              "y:own",               "z:own"}},
        // The last three are public but kept out of the scene editor.
        Shape{"SpinFree",
              {"spin:scene", "spinParent:scene", "speed:scene", "clockwise:own", "direction:own",
               "directionChangeSpeed:own"}},
        Shape{"RandomRotator", {"tumble:scene"}}),
    [](const auto& info) { return std::string(info.param.cls); });

}  // namespace
}  // namespace game
