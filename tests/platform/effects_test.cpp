// The picture's answers to hits and kills, on a small scene: a camera, the craft and a
// rock in front of it. Objects are made and destroyed the way the game's rules do it, and
// each case reads what VisualEffects did to the render frame the window would draw.
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <fstream>

#include "app/window_view.h"
#include "engine/content/content.h"
#include "engine/content/window_settings.h"
#include "engine/core/components.h"
#include "engine/core/physics_components.h"
#include "engine/platform/effects.h"
#include "platform/screenshot_image.h"
#include "support/game_fixture.h"

namespace sf::platform::test {
namespace {

using nlohmann::json;

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.scene("s", json::array({
                        {{"name", "Eye"}, {"tag", "MainCamera"}, {"position", {0, 0, -400}}, {"components", {{"camera", {{"fov", 60}}}}}},
                        {{"name", "Craft"},
                         {"tag", "Player"},
                         {"components", {{"mesh", {{"mesh", "craft"}, {"scale", {8, 8, 8}}}}}}},
                        {{"name", "Rock"},
                         {"position", {0, 0, 3000}},
                         {"scale", {200, 200, 200}},
                         {"components",
                          {{"mesh", {{"mesh", "asteroid"}}}, {"collider", {{"shape", "sphere"}, {"radius", 0.5}, {"trigger", true}}}}}},
                    }));
    world = &game.start("s");
    game.frames(1);
  }
  SceneObject& find(const std::string& name) {
    for (const auto& o : world->objects())
      if (o->name() == name) return *o;
    throw std::runtime_error(name);
  }
  SceneObject& spawn(const std::string& mesh, glm::vec3 at, float scale, float burst_life = 0) {
    SceneObject& o = world->create_object(mesh);
    o.transform().set_position(at);
    auto& m = o.add<MeshRenderer>();
    m.mesh = mesh;
    m.scale = glm::vec3(scale);
    m.emissive = true;
    m.burst_life = burst_life;
    m.burst_growth = burst_life > 0 ? 4.0f : 1.0f;
    return o;
  }
  RenderFrame picture() {
    RenderFrame f = app::build_render_frame(*world, "MainCamera");
    effects.apply(*world, f, 720);
    return f;
  }
  static const DrawItem* item(const RenderFrame& f, const std::string& mesh) {
    auto it = std::find_if(f.items.begin(), f.items.end(), [&](const DrawItem& i) { return i.mesh == mesh; });
    return it == f.items.end() ? nullptr : &*it;
  }
  static int count(const RenderFrame& f, const std::string& mesh) {
    return static_cast<int>(std::count_if(f.items.begin(), f.items.end(), [&](const DrawItem& i) { return i.mesh == mesh; }));
  }
  // On-screen radius, as a share of the screen's height, of an item of radius 1 in its
  // own units.
  static float screen_share(const RenderFrame& f, const DrawItem& i) {
    const float r = glm::length(glm::vec3(i.model[0]));
    const float depth = glm::dot(glm::vec3(i.model[3]) - f.camera.position, f.camera.forward());
    return r / (depth * std::tan(glm::radians(f.camera.fov_deg) / 2)) / 2;
  }

  sf::test::GameFixture game;
  World* world = nullptr;
  // The effects as the window makes them: with the names the shipped settings give.
  static EffectsTuning shipped() {
    const std::string file = std::string(SKYFRONT_SOURCE_DIR) + "/content/settings.json";
    EffectsTuning t;
    t.names = read_window_settings(parse_json_file(file), file).effects;
    return t;
  }
  VisualEffects effects{shipped()};
};

TEST_F(EffectsTest, AStruckObjectFlashesBriefly) {
  SceneObject& bullet = spawn("bullet", {0, 0, 2880}, 14);
  const glm::vec3 plain = item(picture(), "asteroid")->tint;
  world->destroy(bullet);  // the hit rule takes the bullet; the rock lives on
  game.frames(1);
  const RenderFrame hit = picture();
  EXPECT_EQ(effects.stats().flashing, 1);
  EXPECT_GT(item(hit, "asteroid")->tint.x, plain.x * 1.5f) << "brighter";
  game.frames(12);  // 0.2 s later
  EXPECT_EQ(item(picture(), "asteroid")->tint, plain);
  EXPECT_EQ(effects.stats().flashing, 0);
}

TEST_F(EffectsTest, ABulletGoneFarFromAnythingFlashesNothing) {
  SceneObject& bullet = spawn("bullet", {0, 900, 2000}, 14);
  picture();
  world->destroy(bullet);
  game.frames(1);
  picture();
  EXPECT_EQ(effects.stats().flashing, 0);
}

TEST_F(EffectsTest, AnExplosionNearTheCameraIsHeldSmallThrowsDebrisAndShakes) {
  picture();
  spawn("explosion", {0, 0, 600}, 320, 1.2f);  // 1,000 units from the eye, 600 from the craft
  game.frames(1);
  const RenderFrame near = picture();
  const DrawItem* boom = item(near, "explosion");
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(effects.stats().explosions_capped, 1);
  EXPECT_LE(screen_share(near, *boom), EffectsTuning{}.explosion_max_screen * 1.01f);
  EXPECT_EQ(effects.stats().debris, EffectsTuning{}.debris_per_explosion);
  EXPECT_GT(effects.stats().shake, 0.2f);
  EXPECT_NE(near.camera.rotation, app::build_render_frame(*world, "MainCamera").camera.rotation) << "the camera shakes";
  game.frames(90);  // 1.5 s: the shake and the debris are over
  const RenderFrame later = picture();
  EXPECT_EQ(effects.stats().shake, 0.0f);
  EXPECT_EQ(effects.stats().debris, 0);
  EXPECT_EQ(later.camera.rotation, app::build_render_frame(*world, "MainCamera").camera.rotation);
}

TEST_F(EffectsTest, AFarKillDoesNotShake) {
  picture();
  spawn("explosion", {0, 0, 20000}, 320, 1.2f);
  game.frames(1);
  picture();
  EXPECT_EQ(effects.stats().shake, 0.0f);
  EXPECT_EQ(effects.stats().explosions_capped, 0) << "far away it keeps its size";
}

TEST_F(EffectsTest, TheCraftsOwnDestructionShakesHardest) {
  picture();
  world->destroy(find("Craft"));
  game.frames(1);
  picture();
  EXPECT_GT(effects.stats().shake, 0.9f);
}

TEST_F(EffectsTest, ARestartIsNotADestruction) {
  spawn("bullet", {0, 0, 2880}, 14);
  game.frames(5);
  picture();
  world->load_scene_now("s");  // the craft, the rock and the bullet go with the old scene
  game.frames(1);
  picture();
  EXPECT_EQ(effects.stats().shake, 0.0f);
  EXPECT_EQ(effects.stats().flashing, 0);
}

TEST_F(EffectsTest, TheCraftHasAFlameAtItsTailAndATrail) {
  for (int i = 0; i < 10; ++i) {
    find("Craft").transform().set_position({0, 0, 30.0f * static_cast<float>(i)});
    game.frames(3);
    picture();
  }
  const RenderFrame f = picture();
  const DrawItem* flame = item(f, "flame");
  ASSERT_NE(flame, nullptr);
  EXPECT_TRUE(flame->emissive);
  EXPECT_NEAR(flame->model[3].z, 270 - 80, 1) << "at the tail of a craft 160 long";
  EXPECT_GE(count(f, "sphere"), 5) << "puffs of the trail";
}

TEST_F(EffectsTest, BulletsAreTracersAFewPixelsWideAtAnyDistance) {
  for (float z : {500.0f, 5000.0f, 40000.0f}) spawn("bullet", {0, 0, z}, 14);
  const RenderFrame f = picture();
  EXPECT_EQ(effects.stats().tracers, 3);
  for (const DrawItem& i : f.items) {
    if (i.mesh != "bullet") continue;
    const float half_width = 0.25f * screen_share(f, i) * 720;  // the bolt is 0.5 across
    EXPECT_GE(half_width * 2, EffectsTuning{}.tracer_min_pixels * 0.99f) << "at z " << i.model[3].z;
    EXPECT_TRUE(i.emissive);
  }
}

// Through the window path: a rock shot in front of the craft, its burst held down to size,
// and the engine's flame below the craft's nose (the camera sits behind and above it).
TEST(EffectsScreenshot, FlameBehindTheCraftAndABurstThatLeavesTheSky) {
  namespace fs = std::filesystem;
  const fs::path content = fs::temp_directory_path() / ("skyfront-effects-" + std::to_string(::getpid()));
  fs::remove_all(content);
  fs::copy(SKYFRONT_SOURCE_DIR "/content", content, fs::copy_options::recursive);
  json level = json::parse(std::ifstream(content / "scenes/1.json"));
  json asteroid = json::parse(std::ifstream(content / "templates/asteroid.json"));
  asteroid["position"] = {2000, 0, 4000};
  level["objects"].push_back(asteroid);
  std::ofstream(content / "scenes/1.json") << level.dump();
  std::ofstream(content / "fire.json") << R"([{"frame": 2, "control": "Controls/Fire", "held": true}])";
  Image img;
  const bool shot = shoot("effects", {"--scene", "1", "--seed", "5", "--content", content.string(), "--script",
                                      (content / "fire.json").string(), "--screenshot-frame", "48"},
                          img);
  fs::remove_all(content);
  if (!shot) GTEST_SKIP() << "no GL context";
  auto flame_hot = [](glm::vec3 c) { return c.x > 0.9f && c.y > 0.55f && c.z < 0.75f; };
  EXPECT_GT(img.share(0.492f, 0.74f, 0.508f, 0.83f, flame_hot), 0.25f) << "the flame under the craft";
  auto fiery = [](glm::vec3 c) { return c.x > 0.8f && c.y < 0.65f && c.z < 0.3f; };
  EXPECT_GT(img.share(0.38f, 0.22f, 0.62f, 0.5f, fiery), 0.05f) << "the burst";
  EXPECT_GT(img.share(0.0f, 0.0f, 1.0f, 0.08f, [](glm::vec3 c) { return c.z > c.x && c.z > 0.35f; }), 0.5f)
      << "the sky still shows above it";
}

}  // namespace
}  // namespace sf::platform::test
