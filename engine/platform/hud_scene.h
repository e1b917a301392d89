#pragma once
// What the HUD shows of the world: backdrops, gauges, labels and on-screen controls, in
// the order of the scene's objects (a panel's backdrop dims what came before it). Kept
// as a list so that the window can hold the last picture of a scene after it is gone.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/hud.h"

namespace sf::platform {

class PlayerInput;

struct HudItem {
  enum class Kind { Backdrop, Gauge, Label, Control } kind = Kind::Label;
  std::string text;            // label text, gauge or control caption
  glm::vec4 rect{0};           // backdrop, gauge, control: x, y, width, height in 0..1
  glm::vec2 anchor{0.5f};      // label
  float size = 32;             // label: points at 720 pixels high
  glm::vec4 color{1};
  float value = 0;             // gauge fill, backdrop corner, label line width
  ControlLook look;            // control
};

// The HUD of the world's active objects; controls look as `input` says (plain without it).
std::vector<HudItem> collect_hud(const World& world, const PlayerInput* input);
void draw_hud(Hud& hud, const std::vector<HudItem>& items);

// Where draw_hud puts a label of `items`: at its anchor, or moved sideways just clear of a
// button it would run into there (a readout grown long, "TIME: 2.793968e-07", on a
// narrow screen), staying on the screen. Measured with the HUD's layout and fonts.
glm::vec2 label_anchor(const Hud& hud, const HudItem& label, const std::vector<HudItem>& items);

}  // namespace sf::platform
