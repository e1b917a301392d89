#pragma once
// What the window adds so that every event is heard: the scene's music, a click for every
// button the player fires, and the sounds content ties to labels (a text that appears) and
// gauges (a warning while low, a chime when something raises it). Presentation only: the
// world is read, never changed.
//
// Content settings (settings.json): "music": {"<scene>": "<clip>", "*": "<clip>"},
// "button_clip": "<clip>", "arrival_clips": {"<scene>": "<clip>"} (played when the game
// itself brings that scene, e.g. the next level after a finished one).
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace sf::platform {

class Feedback {
 public:
  using Play = std::function<void(std::string_view clip)>;
  explicit Feedback(const nlohmann::json& settings = nlohmann::json::object());

  // The music of a scene ("" for none).
  std::string music_for(std::string_view scene) const;
  // After each frame of the world; `button_fired`: the player fired a button this frame;
  // `arrived_unasked`: the frame brought a new scene the player did not ask for.
  void after_frame(const World& world, bool button_fired, bool arrived_unasked, const Play& play);
  // A button outside the world was pressed (an advert's close): the click of every button.
  void button_pressed(const Play& play) const;

  // Frames between two low-fuel warnings while the gauge stays low.
  static constexpr int kWarnEvery = 150;

 private:
  std::map<std::string, std::string, std::less<>> music_, arrival_;
  std::string button_clip_;
  struct SeenText {
    std::string text;
    std::int64_t since;  // the world frame it was first seen
  };
  std::map<std::uint64_t, SeenText> label_text_;
  std::map<std::uint64_t, float> gauge_fill_;
  std::map<std::uint64_t, int> warned_at_;
};

}  // namespace sf::platform
