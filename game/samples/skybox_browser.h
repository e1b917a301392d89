#pragma once
// The skybox browser: a column of buttons that switch among the eleven skyboxes, a slider
// that turns the sky, and a mouse look on the scene's camera.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/gui.h"
#include "engine/core/resources.h"
#include "engine/math/world_math.h"

namespace game {

using namespace sf;

class examplescene : public Behaviour {
  SF_BEHAVIOUR(examplescene)
 public:
  static constexpr int kSkyboxCount = 11;

  void start() override;
  void update() override;
  void on_gui() override;

  // The resource path of skybox n (1-based): "Skybox2_n/Skybox2_n".
  static std::string skybox_path(int n);
  static std::string skybox_caption(int n);
  static Rect skybox_button(int n);

  Ref<Material> current;
  float rotation = 0;

 private:
  void show(int n);
  void draw_rotation_row(Gui& gui, float screen_height);
};

class SmoothMouseLook : public Behaviour {
  SF_BEHAVIOUR(SmoothMouseLook)
 public:
  // Each frame keeps this share of the turn of the frame before.
  static constexpr float kDecay = 0.9f;

  void start() override;
  void update() override;

  vec3 mouseAccel{0, 0, 0};
};

}  // namespace game
