#pragma once
// What the window shows of the world each frame: the 3D scene as a render frame, the HUD
// (labels and gauges), the on-screen controls, and the advert overlay.
#include <set>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window.h"

namespace app {

// Builds the render frame from the camera and every active mesh of the world.
sf::platform::RenderFrame build_render_frame(const sf::World& world, float aspect);

// Draws the labels and gauges of the active scene.
void draw_hud(const sf::World& world, sf::platform::Hud& hud, glm::vec2 screen);

// Works the on-screen controls from touch, mouse, keys and gamepad; calls their bindings.
// Without a HUD (tests) only keys and the gamepad work them.
// Controls whose path is in `held_by_script` stay held whatever the devices say.
void drive_controls(sf::World& world, sf::platform::Hud* hud, const sf::platform::InputEvents& in,
                    const std::vector<int>& held_keys, const std::set<std::string>& held_by_script = {});

// Maps devices onto the named axes, buttons and keys of the game.
void map_input(sf::World& world, const sf::platform::InputEvents& in, const std::vector<int>& held_keys);

// The full-screen advert overlay while the simulated network shows an advert.
void draw_advert_overlay(sf::platform::Hud& hud, glm::vec2 screen);

}  // namespace app
