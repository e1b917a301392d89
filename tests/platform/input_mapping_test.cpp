// Devices onto the game's named axes, buttons and keys, and the on-screen controls worked
// by keys and the gamepad.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/window_view.h"
#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace {

using namespace sf;

class pad_probe : public Behaviour {
  SF_BEHAVIOUR(pad_probe)
 public:
  std::vector<int> calls;
  void solsag(int v) { calls.push_back(v); }
};
const Registration<pad_probe> reg([](auto& c) { c.op("solsag", &pad_probe::solsag); });

struct Mapping {
  const char* name;
  std::vector<int> held;
  float pad_lx, pad_ly;
  const char* axis;
  float expected;
};

class AxisMapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(AxisMapping, KeysAndSticksDriveTheNamedAxes) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  platform::InputEvents in;
  in.pad_lx = GetParam().pad_lx;
  in.pad_ly = GetParam().pad_ly;
  app::map_input(w, in, GetParam().held);
  EXPECT_FLOAT_EQ(w.input().axis(GetParam().axis), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AxisMapping,
    ::testing::Values(Mapping{"RightArrow", {SDLK_RIGHT}, 0, 0, "Horizontal", 1},
                      Mapping{"KeyA", {SDLK_a}, 0, 0, "Horizontal", -1},
                      Mapping{"BothCancel", {SDLK_a, SDLK_d}, 0, 0, "Horizontal", 0},
                      Mapping{"StickLeft", {}, -0.5f, 0, "Horizontal", -0.5f},
                      Mapping{"KeyAndStickClamp", {SDLK_RIGHT}, 0.8f, 0, "Horizontal", 1},
                      Mapping{"KeyW", {SDLK_w}, 0, 0, "Vertical", 1},
                      Mapping{"StickUpIsPositive", {}, 0, -1, "Vertical", 1},
                      Mapping{"KeyE", {SDLK_e}, 0, 0, "Yaw", 1},
                      Mapping{"KeyQ", {SDLK_q}, 0, 0, "Yaw", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonMapping, FireAndKeysAndTheSecondaryMouseButton) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  platform::InputEvents in;
  in.keys_down = {SDLK_r};
  in.mouse_right_held = true;
  app::map_input(w, in, {SDLK_SPACE, SDLK_r});
  EXPECT_TRUE(w.input().button("Fire1"));
  EXPECT_TRUE(w.input().key_down("R"));
  EXPECT_TRUE(w.input().mouse_button(1));
  game.frames(1);
  EXPECT_FALSE(w.input().key_down("R")) << "a key goes down for one frame only";
  in = {};
  in.pad_a = true;
  app::map_input(w, in, {});
  EXPECT_TRUE(w.input().button("Fire1"));
}

TEST(ControlMapping, KeysAndGamepadWorkTheBoundControls) {
  test::GameFixture game;
  nlohmann::json control = {{"caption", "<"},
                            {"visible", false},
                            {"keys", {"Left", "A"}},
                            {"gamepad", "lx-"},
                            {"press", {{"tag", "Player"}, {"behaviour", "pad_probe"}, {"op", "solsag"}, {"args", {-1}}}},
                            {"release", {{"tag", "Player"}, {"behaviour", "pad_probe"}, {"op", "solsag"}, {"args", {0}}}}};
  game.scene("s", {{{"name", "Craft"}, {"tag", "Player"}, {"behaviours", {{{"class", "pad_probe"}}}}},
                   {{"name", "Left"}, {"components", {{"control", control}}}}});
  World& w = game.start("s");
  platform::InputEvents in;
  app::drive_controls(w, nullptr, in, {SDLK_a});
  app::drive_controls(w, nullptr, in, {});
  in.pad_lx = -0.9f;
  app::drive_controls(w, nullptr, in, {});
  in.pad_lx = 0;
  app::drive_controls(w, nullptr, in, {});
  EXPECT_EQ(game.behaviour<pad_probe>("Craft").calls, (std::vector<int>{-1, 0, -1, 0}));
}

}  // namespace
