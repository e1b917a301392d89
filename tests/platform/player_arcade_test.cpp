// The arcade as a player sees it: the craft flies up the screen and fires up it, so its
// nose, its engine's flame and the shots all go that way.
#include <gtest/gtest.h>

#include <string>

#include "app/window_view.h"
#include "engine/content/content.h"
#include "engine/content/window_settings.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "engine/platform/effects.h"

namespace sf::platform {
namespace {

// Runs the arcade scene without a window, steering straight, then to each side with fire held, and
// measures directions from world transforms and the built render frame. The helper returns the
// first active object drawn with the "craft" mesh, or null, so callers must check before
// dereferencing.
const SceneObject* craft_model(const World& world) {
  for (const auto& o : world.objects())
    if (const MeshRenderer* m = o->get<MeshRenderer>().get(); m && m->mesh == "craft" && o->active_in_hierarchy()) return o.get();
  return nullptr;
}

TEST(ArcadeCraft, ItsNoseFlameAndShotsGoTheWayItFlies) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  World world(*content, prefs);
  world.load_scene_now("arcade");
  EffectsTuning tuning;
  tuning.names = read_window_settings(content->settings(), "settings.json").effects;
  VisualEffects effects(tuning);
  // One world serves all three passes, so each starts from the position and tilt the previous one
  // left.
  for (const float sideways : {0.0f, 1.0f, -1.0f}) {
    world.input().set_axis("Horizontal", sideways);
    world.input().set_button("Fire1", true);
    // Twenty steps of 1/60 s give the craft a third of a second to respond.
    for (int i = 0; i < 20; ++i) world.step(1.0 / 60);
    const std::string at = "flying sideways at " + std::to_string(sideways);
    const SceneObject* model = craft_model(world);
    ASSERT_NE(model, nullptr);
    const glm::vec3 nose = model->transform().forward();
    // For a unit vector, z above 0.95 allows about 18 degrees of lean.
    EXPECT_GT(nose.z, 0.95f) << at << ": the nose points along +z, up the screen, not (" << nose.x << ", " << nose.y << ", " << nose.z << ")";
    const Ref<SceneObject> craft = world.find_with_tag("Player");
    ASSERT_TRUE(craft);
    const Ref<SceneObject> muzzle = world.find_path("ArcadeCraft/Muzzle");
    ASSERT_TRUE(muzzle);
    const glm::vec3 ahead = muzzle->transform().position() - craft->transform().position();
    EXPECT_GT(ahead.z, 0) << at << ": shots leave from the nose";
    EXPECT_LT(std::abs(ahead.x), 1.0f) << at << ": not from a wing";
    RenderFrame frame = app::build_render_frame(world, "MainCamera");
    effects.apply(world, frame, 720);
    // Searched after effects.apply; with several matches the last wins.
    const DrawItem* flame = nullptr;
    for (const DrawItem& d : frame.items)
      if (d.mesh == tuning.names.flame_mesh) flame = &d;
    ASSERT_NE(flame, nullptr) << at;
    // Column 3 of a model matrix holds its translation.
    const glm::vec3 from = glm::vec3(flame->model[3]) - model->transform().position();
    EXPECT_LT(from.z, 0) << at << ": the flame trails behind the tail";
    // Keeps the flame within 45 degrees of straight back: (0.3, -1) passes, (1, -0.3) fails.
    EXPECT_LT(std::abs(from.x), std::abs(from.z)) << at << ": not beside the craft";
  }
}

}  // namespace
}  // namespace sf::platform
