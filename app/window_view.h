#pragma once
// What the window shows of the world each frame: the 3D scene as a render frame and the
// advert overlay.
#include <set>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window.h"
#include "engine/runtime/recording.h"

namespace app {

// Builds the render frame from the active camera tagged `camera_tag` (else the first
// active camera) and every active mesh of the world.
sf::platform::RenderFrame build_render_frame(const sf::World& world, const std::string& camera_tag);

// The full-screen advert overlay while the simulated network shows an advert; true when the
// player closed or skipped it (by its button, or `close_asked`: a key or gamepad button).
bool draw_advert_overlay(sf::platform::Hud& hud, glm::vec2 screen, bool close_asked = false);
// Where the overlay's SKIP / CLOSE button is, in 0..1 of the screen: top right, a fingertip
// high on a phone in landscape.
constexpr glm::vec4 kAdvertCloseRect{0.74f, 0.05f, 0.23f, 0.12f};

// The window's GUI for the behaviours: the HUD, with every button press and slider move
// also written to a recording.
class RecordingGui : public sf::Gui {
 public:
  RecordingGui(sf::Gui& inner, sf::Recording* recording) : inner_(inner), recording_(recording) {}
  bool button(sf::Rect r, std::string_view caption) override;
  void label(sf::Rect r, std::string_view text) override { inner_.label(r, text); }
  float horizontal_slider(sf::Rect r, float value, float lo, float hi) override;
  void draw_texture(sf::Rect r, std::string_view texture) override { inner_.draw_texture(r, texture); }
  glm::vec2 screen_size() const override { return inner_.screen_size(); }
  void end_frame() { sliders_drawn_ = 0; }

 private:
  sf::Gui& inner_;
  sf::Recording* recording_;
  int sliders_drawn_ = 0;
};

}  // namespace app
