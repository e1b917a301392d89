#include "game/samples/skybox_browser.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

namespace {

constexpr const char* kCameraName = "Main Camera";
constexpr const char* kRotationProperty = "_Rotation";
constexpr const char* kHint = "Double-click and drag to rotate view";

constexpr float kColumnX = 50;
constexpr float kFirstButtonY = 50;
constexpr float kButtonPitch = 40;
constexpr float kButtonWidth = 300;
constexpr float kButtonHeight = 30;
// The hint and the slider row keep their distance from the bottom edge.
constexpr float kHintAboveBottom = 50;
constexpr float kRowAboveBottom = 130;
constexpr float kFullTurn = 360;

}  // namespace

std::string examplescene::skybox_path(int n) {
  const std::string name = "Skybox2_" + std::to_string(n);
  return name + "/" + name;
}

std::string examplescene::skybox_caption(int n) { return "Skybox " + std::to_string(n); }

Rect examplescene::skybox_button(int n) {
  return {kColumnX, kFirstButtonY + kButtonPitch * static_cast<float>(n - 1), kButtonWidth, kButtonHeight};
}

void examplescene::start() {
  show(1);
  world().find(kCameraName)->add<SmoothMouseLook>();
}

// A path that names nothing leaves no skybox at all, and nothing to turn.
void examplescene::show(int n) {
  current = world().load_material(skybox_path(n));
  world().set_skybox(current);
}

void examplescene::update() {
  if (current) current->set_float(kRotationProperty, rotation);
}

void examplescene::on_gui() {
  Gui& gui = *world().gui();
  for (int n = 1; n <= kSkyboxCount; ++n)
    if (gui.button(skybox_button(n), skybox_caption(n))) show(n);
  // Whole pixels, as the screen reports them.
  const float h = static_cast<float>(static_cast<int>(gui.screen_size().y));
  gui.label({kColumnX, h - kHintAboveBottom, 300, 30}, kHint);
  draw_rotation_row(gui, h);
}

void examplescene::draw_rotation_row(Gui& gui, float screen_height) {
  const float y = screen_height - kRowAboveBottom;
  gui.label({kColumnX, y, 150, 40}, "Rotation:");
  rotation = gui.horizontal_slider({200, y, 600, 40}, rotation, 0, kFullTurn);
}

void SmoothMouseLook::start() {}

// Per frame rather than per second: the turn runs out by the same share every frame.
void SmoothMouseLook::update() {
  vec3 d{0, 0, 0};
  Input& in = world().input();
  if (in.mouse_button(1)) d = {in.axis("Mouse X"), -in.axis("Mouse Y"), 0};
  mouseAccel = (mouseAccel + d) * kDecay;
  // About the camera's own up, then about its right as that first turn left it.
  transform().rotate_local(kWorldUp, mouseAccel.x);
  transform().rotate_local(kWorldRight, mouseAccel.y);
}

namespace {
const sf::Registration<examplescene> reg_browser([](auto& c) {
  c.meaning("the skybox browser: buttons that switch among the eleven skyboxes, a slider that turns the sky, and a "
            "mouse look on the camera named \"Main Camera\"");
  c.own("current", &examplescene::current, "the skybox material shown; empty when its path named nothing");
  c.own("rotation", &examplescene::rotation, "the sky's turn about the vertical, 0 to 360 degrees, set by the "
                                             "slider");
});
const sf::Registration<SmoothMouseLook> reg_look([](auto& c) {
  c.meaning("turns the camera while the secondary mouse button is held, running out smoothly after");
  c.own("mouseAccel", &SmoothMouseLook::mouseAccel, "the camera's turn this frame, degrees: x about its up, y about "
                                                    "its right; each frame keeps nine tenths of it");
});
}  // namespace

}  // namespace game
