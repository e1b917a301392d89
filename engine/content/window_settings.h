#pragma once
// What the window takes from content/settings.json: the tag of the camera it shows, and
// the input map, which keys, sticks, mouse and pointer feed each named axis and button the
// behaviours read. Checked strictly when the game starts, like every content file; key and
// gamepad names are checked by the window layer when it binds them.
//
//   "camera_tag": "Eye",
//   "input": {"axes": [{"name": "Sideways", "positive": ["Right"], "negative": ["Left"], "stick": "lx"},
//                      {"name": "Look X", "mouse": "x", "scale": 0.1}],
//             "buttons": [{"name": "Shoot", "keys": ["Space"], "gamepad": "a", "pointer": true}]},
//   "player_settings": {"music_volume": "music", "effects_volume": "sfx", "pad_size": "pads",
//                       "left_handed": "lefty", "invert_look": "invert"}
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sf {

// One named axis. From keys and a stick: +1 while a `positive` key is down, -1 while a
// `negative` one is, plus the stick's reading times `scale`, plus what held on-screen
// pads add, clamped to -1..1. From the mouse: its motion this frame along `mouse` ("x"
// or "y") times `scale`, not clamped.
struct AxisBinding {
  std::string name;
  std::vector<std::string> positive, negative;  // key position names ("Left", "A")
  std::string stick;                            // "lx", "ly", "rx", "ry" or empty
  std::string mouse;                            // "x", "y" or empty
  float scale = 1;
  bool look = false;  // a look axis: the player's invert-look setting turns it over
};

// One named button: held while one of its keys, its gamepad button or (with `pointer`) a
// press of the primary pointer off every control is down, or a held pad names it.
struct ButtonBinding {
  std::string name;
  std::vector<std::string> keys;
  std::string gamepad;  // a gamepad name as controls use them ("a", "lb", ...), or empty
  bool pointer = false;
};

// The stored preferences that hold the player's own settings, by key (empty: none). The
// window reads them every frame: volumes 0..100, pad size in percent of the scene's
// layout, left-handed and invert look on when not 0. A key never stored leaves the
// default below (both toggles off); the menu's settings panel shows the same ones.
struct PlayerSettingKeys {
  static constexpr int kMusicDefault = 60, kEffectsDefault = 100, kPadDefault = 100;
  static constexpr int kPadLeast = 70, kPadMost = 150;  // the pad size the player can choose
  std::string music_volume, effects_volume, pad_size, left_handed, invert_look;
};

// The names the window's picture effects go by ("effects" in settings.json); checked
// against the registered meshes.
struct EffectNames {
  std::string player_tag;                  // the player's object: its engine flame, trail and shakes
  std::vector<std::string> tracer_meshes;  // drawn as tracers; their disappearance is a hit
  std::string explosion_mesh;              // held to a size on screen; embers are drawn with it
  std::string debris_mesh, flame_mesh, trail_mesh;
};

struct WindowSettings {
  std::string camera_tag;  // empty: the first active camera
  PlayerSettingKeys player;
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;
  EffectNames effects;
};

// The window settings in a settings object. Every key of the settings is checked here (those
// other readers take, too); throws LoadError naming `file`, the place and what was expected.
WindowSettings read_window_settings(const nlohmann::json& settings, const std::string& file);

}  // namespace sf
