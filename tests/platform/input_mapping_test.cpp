// The content's input map: devices onto the game's named axes, buttons and keys through
// PlayerInput, the on-screen controls worked by keys and the gamepad, the map's strict
// reading, and the camera the window shows by the content's camera tag.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/window_view.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/content/window_settings.h"
#include "engine/platform/player_input.h"
#include "support/game_fixture.h"

namespace {

using namespace sf;
using platform::InputEvents;

// Records the argument of each call to its op, in order, so a test can compare a whole run of
// presses and releases and notice a missing, repeated or swapped call.
class pad_probe : public Behaviour {
  SF_BEHAVIOUR(pad_probe)
 public:
  std::vector<int> calls;
  void solsag(int v) { calls.push_back(v); }
};
// Runs during static initialisation, before any test starts, so scene JSON can name the class
// "pad_probe" and the op "solsag" as plain strings. Renaming either one means changing the
// control's JSON below as well.
const Registration<pad_probe> reg([](auto& c) { c.op("solsag", &pad_probe::solsag); });

// The input map the game ships with.
const WindowSettings& shipped() {
  // A function-local static: the settings file is read and parsed on the first call, and later
  // calls return the same object. Tests must therefore treat it as shared and read-only.
  static const WindowSettings s = [] {
    const std::string file = std::string(SKYFRONT_SOURCE_DIR) + "/content/settings.json";
    return read_window_settings(parse_json_file(file), file);
  }();
  return s;
}

// Builds down edges only. A key fed this way is let go by a later edge with false in the third
// place, which the tests write out themselves.
InputEvents keys_down(const std::vector<SDL_Scancode>& keys) {
  InputEvents in;
  for (SDL_Scancode k : keys) in.key_edges.push_back({k, SDL_GetKeyFromScancode(k), true, 0});
  return in;
}

// One row of the table: what the devices report, and the value the named axis must then have.
struct Mapping {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<SDL_Scancode> held;
  // Raw device values: up on the stick is negative, and mouse_dy grows downwards. The map turns
  // both round, so pad_ly -1 is expected to give Vertical 1.
  float pad_lx, pad_ly, mouse_dy;
  const char* axis;
  float expected;
};

class AxisMapping : public ::testing::TestWithParam<Mapping> {};

// The axis is read straight after feed, with no frame run in between, so feed itself must have
// written it to the world. Each row gets a new world and a new PlayerInput, so no held key carries
// over.
TEST_P(AxisMapping, KeysSticksAndTheMouseDriveTheNamedAxes) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  platform::PlayerInput input;
  input.bind(shipped());
  InputEvents in = keys_down(GetParam().held);
  in.pad_lx = GetParam().pad_lx;
  in.pad_ly = GetParam().pad_ly;
  in.mouse_dy = GetParam().mouse_dy;
  input.feed(w, in);
  EXPECT_FLOAT_EQ(w.input().axis(GetParam().axis), GetParam().expected);
}

// The expected values rest on the shipped settings.json, so rebinding a key or changing a scale
// there can break rows here. A and D together give -1 and 1, which cancel to 0. The right arrow
// with the stick at 0.8 must stop at 1, not reach 1.8. Mouse movement has no such limit: 30 down
// gives -3.
INSTANTIATE_TEST_SUITE_P(
    Devices, AxisMapping,
    ::testing::Values(Mapping{"RightArrow", {SDL_SCANCODE_RIGHT}, 0, 0, 0, "Horizontal", 1},
                      Mapping{"KeyA", {SDL_SCANCODE_A}, 0, 0, 0, "Horizontal", -1},
                      Mapping{"BothCancel", {SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 0, 0, "Horizontal", 0},
                      Mapping{"StickLeft", {}, -0.5f, 0, 0, "Horizontal", -0.5f},
                      Mapping{"KeyAndStickClamp", {SDL_SCANCODE_RIGHT}, 0.8f, 0, 0, "Horizontal", 1},
                      Mapping{"KeyW", {SDL_SCANCODE_W}, 0, 0, 0, "Vertical", 1},
                      Mapping{"StickUpIsPositive", {}, 0, -1, 0, "Vertical", 1},
                      Mapping{"KeyE", {SDL_SCANCODE_E}, 0, 0, 0, "Yaw", 1},
                      Mapping{"KeyQ", {SDL_SCANCODE_Q}, 0, 0, 0, "Yaw", -1},
                      Mapping{"MouseDownIsNegativeAndUnclamped", {}, 0, 0, 30, "Mouse Y", -3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonMapping, FireAndKeysAndTheSecondaryMouseButton) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  platform::PlayerInput input;
  input.bind(shipped());
  InputEvents in = keys_down({SDL_SCANCODE_SPACE, SDL_SCANCODE_R});
  // The right button is number 1 to the game's scripts.
  in.mouse_right_held = true;
  input.feed(w, in);
  EXPECT_TRUE(w.input().button("Fire1"));
  EXPECT_TRUE(w.input().key_down("R"));
  EXPECT_TRUE(w.input().mouse_button(1));
  game.frames(1);
  EXPECT_FALSE(w.input().key_down("R")) << "a key goes down for one frame only";
  in = {};
  // The reset above drops the earlier down edges, which would otherwise be fed a second time. This
  // up edge is what ends the hold on Space.
  in.key_edges = {{SDL_SCANCODE_SPACE, SDLK_SPACE, false, 0}};
  input.feed(w, in);
  EXPECT_FALSE(w.input().button("Fire1"));
  in = {};
  // Space is already up by now, so only the gamepad can make Fire1 true here.
  in.pad_a = true;
  input.feed(w, in);
  EXPECT_TRUE(w.input().button("Fire1"));
}

// With the shipped map bound, these same two keys give Fire1 and Horizontal 1. Without a map, feed
// must leave both at rest.
TEST(ButtonMapping, NothingIsFedBeforeAMapIsBound) {
  test::GameFixture game;
  game.scene("s", {{{"name", "a"}}});
  World& w = game.start("s");
  platform::PlayerInput input;
  InputEvents in = keys_down({SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT});
  input.feed(w, in);
  EXPECT_FALSE(w.input().button("Fire1"));
  EXPECT_FLOAT_EQ(w.input().axis("Horizontal"), 0);
}

TEST(ControlMapping, KeysAndGamepadWorkTheBoundControls) {
  test::GameFixture game;
  // The control carries its own keys and gamepad direction, so the test binds no input map. It is
  // also invisible, which must not stop devices from working it.
  nlohmann::json control = {{"caption", "<"},
                            {"visible", false},
                            {"keys", {"Left", "A"}},
                            {"gamepad", "lx-"},
                            {"press", {{"tag", "Player"}, {"behaviour", "pad_probe"}, {"op", "solsag"}, {"args", {-1}}}},
                            {"release", {{"tag", "Player"}, {"behaviour", "pad_probe"}, {"op", "solsag"}, {"args", {0}}}}};
  game.scene("s", {{{"name", "Craft"}, {"tag", "Player"}, {"behaviours", {{{"class", "pad_probe"}}}}},
                   {{"name", "Left"}, {"components", {{"control", control}}}}});
  World& w = game.start("s");
  platform::PlayerInput input;
  input.feed(w, keys_down({SDL_SCANCODE_A}));
  // A step after each feed gives every change of the device a frame of its own.
  w.step(1.0 / 60);
  InputEvents in;
  in.key_edges = {{SDL_SCANCODE_A, SDLK_a, false, 0}};
  input.feed(w, in);
  w.step(1.0 / 60);
  in = {};
  in.pad_lx = -0.9f;
  input.feed(w, in);
  w.step(1.0 / 60);
  in.pad_lx = 0;
  // The stick coming back to the middle counts as the release, just as the key's up edge did.
  input.feed(w, in);
  w.step(1.0 / 60);
  // A down gives -1, A up gives 0, the stick at -0.9 gives -1 and at rest gives 0. The exact list
  // also fails if a press is reported twice.
  EXPECT_EQ(game.behaviour<pad_probe>("Craft").calls, (std::vector<int>{-1, 0, -1, 0}));
}

// A settings file the window refuses, with the words the refusal must carry.
struct BadSettings {
  const char* name;
  const char* json;
  // A piece of the message, matched as a substring: usually the path to the bad value, the
  // complaint, or both.
  const char* words;
};

class RefusedSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(RefusedSettings, NameTheFileThePlaceAndWhatIsWrong) {
  // Parsed outside the try, so a slip in a row's own JSON fails the test instead of passing for a
  // refusal.
  const nlohmann::json settings = nlohmann::json::parse(GetParam().json);
  try {
    platform::PlayerInput input;
    // Reading and binding share the try because a refusal may come from either. Only LoadError
    // counts: any other exception escapes and fails the test.
    input.bind(read_window_settings(settings, "settings.json"));
    FAIL() << "accepted";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("settings.json: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().words), std::string::npos) << e.what();
  }
}

// Paths count list entries from 0, so /input/axes/0/negative/1 is the second key of the first
// axis, and the path for a name bound twice points at the second entry. The UnknownTopKey row also
// pins the start of the list of accepted keys, so a new key listed before camera_tag means
// updating that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSettings,
    ::testing::Values(
        BadSettings{"TagNotAString", R"({"camera_tag": 3})", "/camera_tag"},
        BadSettings{"InputNotAnObject", R"({"input": []})", "/input"},
        BadSettings{"UnknownInputKey", R"({"input": {"axis": []}})", "unknown key \"axis\""},
        BadSettings{"AxesNotAList", R"({"input": {"axes": {}}})", "/input/axes"},
        BadSettings{"AxisWithoutName", R"({"input": {"axes": [{"stick": "lx"}]}})", "missing \"name\""},
        BadSettings{"UnknownAxisKey", R"({"input": {"axes": [{"name": "H", "postive": ["A"]}]}})",
                    "/input/axes/0: unknown key \"postive\""},
        BadSettings{"BadStick", R"({"input": {"axes": [{"name": "H", "stick": "lz"}]}})", "/input/axes/0/stick"},
        BadSettings{"MouseWithKeys", R"({"input": {"axes": [{"name": "H", "mouse": "x", "positive": ["A"]}]}})",
                    "a mouse axis takes no keys"},
        BadSettings{"ScaleNotANumber", R"({"input": {"axes": [{"name": "H", "scale": "1"}]}})", "/input/axes/0/scale"},
        BadSettings{"BoundTwice", R"({"input": {"axes": [{"name": "H"}, {"name": "H"}]}})",
                    "/input/axes/1/name: \"H\" is bound twice"},
        BadSettings{"MisspeltKey", R"({"input": {"axes": [{"name": "H", "negative": ["Left", "Rigth"]}]}})",
                    "/input/axes/0/negative/1: \"Rigth\" is not a key name"},
        BadSettings{"MisspeltButtonKey", R"({"input": {"buttons": [{"name": "F", "keys": ["Spcae"]}]}})",
                    "/input/buttons/0/keys/0: \"Spcae\""},
        BadSettings{"UnknownGamepadName", R"({"input": {"buttons": [{"name": "F", "gamepad": "x"}]}})",
                    "/input/buttons/0/gamepad: \"x\" is not a gamepad name"},
        BadSettings{"PointerNotABool", R"({"input": {"buttons": [{"name": "F", "pointer": 1}]}})",
                    "/input/buttons/0/pointer"},
        BadSettings{"UnknownEffectsKey", R"({"effects": {"tracers": []}})", "/effects: unknown key \"tracers\""},
        BadSettings{"MisspeltTracerMesh", R"({"effects": {"tracer_meshes": ["bulet"]}})",
                    "/effects/tracer_meshes/0: unknown mesh \"bulet\""},
        BadSettings{"MisspeltFlameMesh", R"({"effects": {"flame_mesh": "flam"}})", "/effects/flame_mesh: unknown mesh"},
        // One table reads every key of the file, so the window refuses what the start-up check does.
        BadSettings{"UnknownTopKey", R"({"camera_tag": "Eye", "camra_tag": "Eye"})",
                    "settings.json: unknown key \"camra_tag\" (expected one of: arrival_clips, button_clip, camera_tag"},
        BadSettings{"StepOutOfRange", R"({"fixed_step": 2})", "settings.json: /fixed_step: expected a number from 0.001 to 1"},
        BadSettings{"MusicNotClipNames", R"({"music": {"1": 5}})", "settings.json: /music/1"},
        BadSettings{"NotAnObject", R"([])", "settings.json: expected an object, got"},
        BadSettings{"PlayerKeyNotAString", R"({"player_settings": {"pad_size": 100}})", "/player_settings/pad_size"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two cameras differ in field of view, which shows the one that was picked. The tagged camera
// comes second, so getting 70 cannot be the fallback to the first.
TEST(CameraTag, TheWindowShowsTheTaggedCameraElseTheFirst) {
  test::GameFixture game;
  game.scene("s", {{{"name", "First"}, {"components", {{"camera", {{"fov", 40}}}}}},
                   {{"name", "Eye"}, {"tag", "Eye"}, {"components", {{"camera", {{"fov", 70}}}}}}});
  World& w = game.start("s");
  EXPECT_FLOAT_EQ(app::build_render_frame(w, "Eye").camera.fov_deg, 70);
  EXPECT_FLOAT_EQ(app::build_render_frame(w, "").camera.fov_deg, 40);
  // A tag that no object carries falls back to the first camera instead of failing.
  EXPECT_FLOAT_EQ(app::build_render_frame(w, "Nobody").camera.fov_deg, 40);
  EXPECT_EQ(shipped().camera_tag, "MainCamera") << "the levels' cameras carry that tag";
}

}  // namespace
