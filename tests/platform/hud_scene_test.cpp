// What the HUD shows of a scene: backdrops, gauges (a low one blinks red, a tracking one
// shows how far an object has come), labels (a hint goes once its pad is used or its time
// is up), and controls, in the scene's order.
#include "engine/platform/hud_scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/platform/player_input.h"
#include "support/game_fixture.h"

namespace sf::platform {
namespace {

using nlohmann::json;

const HudItem* find(const std::vector<HudItem>& items, HudItem::Kind kind, const std::string& text) {
  for (const HudItem& i : items)
    if (i.kind == kind && i.text == text) return &i;
  return nullptr;
}

TEST(HudScene, ShowsWhatTheSceneHoldsInItsOrder) {
  test::GameFixture game;
  game.scene("s", {{{"name", "Dim"}, {"components", {{"backdrop", {{"color", {0, 0, 0, 0.5}}}}}}},
                   {{"name", "Craft"}, {"tag", "Player"}, {"position", {0, 0, 23000}}},
                   {{"name", "Exit"},
                    {"components", {{"gauge", {{"caption", "EXIT"}, {"track_tag", "Player"}, {"track_to", 92000}}}}}},
                   {{"name", "Fuel"}, {"scale", {0.1, 1, 1}}, {"components", {{"gauge", {{"caption", "FUEL"}, {"warn_below", 0.2}}}}}},
                   {{"name", "Hint"}, {"components", {{"label", {{"text", "Hold"}, {"hide_after", 1}, {"hide_once_held", "Up"}}}}}},
                   {{"name", "Up"},
                    {"components", {{"control", {{"caption", "UP"}, {"keys", {"W"}}, {"axis", "Vertical"}, {"axis_value", 1}}}}}}});
  World& world = game.start("s");
  PlayerInput input;
  game.frames(1);
  auto items = collect_hud(world, &input);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items.front().kind, HudItem::Kind::Backdrop) << "in the scene's order";
  EXPECT_EQ(items.back().kind, HudItem::Kind::Control);
  ASSERT_TRUE(find(items, HudItem::Kind::Gauge, "EXIT"));
  EXPECT_FLOAT_EQ(find(items, HudItem::Kind::Gauge, "EXIT")->value, 0.25f) << "a quarter of the way";
  const HudItem* fuel = find(items, HudItem::Kind::Gauge, "FUEL");
  ASSERT_TRUE(fuel);
  EXPECT_GT(fuel->color.x, 0.9f) << "low: red";
  EXPECT_TRUE(find(items, HudItem::Kind::Label, "Hold"));

  // The hint goes as soon as its pad is used...
  InputEvents in;
  in.width = 1280;
  in.height = 720;
  in.key_edges.push_back({SDL_SCANCODE_W, 'w', true, 0});
  input.feed(world, in);
  game.frames(1);
  EXPECT_FALSE(find(collect_hud(world, &input), HudItem::Kind::Label, "Hold"));
  // ...or when its time is up.
  game.world->load_scene_now("s");
  PlayerInput fresh;
  game.frames(30);
  EXPECT_TRUE(find(collect_hud(*game.world, &fresh), HudItem::Kind::Label, "Hold"));
  game.frames(40);
  EXPECT_FALSE(find(collect_hud(*game.world, &fresh), HudItem::Kind::Label, "Hold"));
}

// A hint over a pad stays over it when the player makes the pads larger (they grow up
// from the lower corner, into where the hint was) or changes hands.
TEST(HudScene, AHintKeepsItsPlaceByItsPadAtEveryPadSizeAndHand) {
  test::GameFixture game;
  game.scene("s", {{{"name", "Hint"},
                    {"components", {{"label", {{"text", "Hold"}, {"anchor", {0.135, 0.43}}, {"hide_once_held", "Up"}}}}}},
                   {{"name", "Up"},
                    {"components",
                     {{"control", {{"caption", "UP"}, {"rect", {0.09, 0.5, 0.09, 0.14}}, {"axis", "Vertical"}, {"axis_value", 1}}}}}}});
  World& world = game.start("s");
  struct Case {
    float scale;
    bool mirrored;
    glm::vec2 anchor;
  };
  for (const Case c : {Case{1, false, {0.135f, 0.43f}}, Case{1, true, {0.865f, 0.43f}},
                       Case{1.5f, false, {0.2025f, 0.18f}}, Case{1.5f, true, {0.7975f, 0.18f}},
                       Case{0.7f, false, {0.0945f, 0.58f}}}) {
    SCOPED_TRACE(std::to_string(c.scale) + (c.mirrored ? " left-handed" : ""));
    PlayerInput input;
    input.set_layout({c.scale, c.mirrored});
    InputEvents in;
    in.width = 1280;
    in.height = 720;
    input.feed(world, in);
    const std::vector<HudItem> items = collect_hud(world, &input);
    const HudItem* hint = find(items, HudItem::Kind::Label, "Hold");
    ASSERT_TRUE(hint);
    EXPECT_NEAR(hint->anchor.x, c.anchor.x, 1e-4f);
    EXPECT_NEAR(hint->anchor.y, c.anchor.y, 1e-4f);
    EXPECT_LT(hint->anchor.y, input.rect_of(*game.object("Up").get<Control>()).y) << "above the pad";
  }
}

// The pad a hint follows is found once, not searched for every frame: one PlayerInput kept
// from scene to scene (as the window keeps it) puts each scene's hint where a fresh start
// in that scene does, by that scene's pad (or by none), and a pad held in one scene does
// not hide the hint of the next.
TEST(HudScene, AHintFollowsItsPadFromSceneToScene) {
  test::GameFixture game;
  auto hint_over = [](const char* pad) {
    return json{{"name", "Hint"},
                {"components", {{"label", {{"text", "Hold"}, {"anchor", {0.135, 0.43}}, {"hide_once_held", pad}}}}}};
  };
  auto pad = [](const char* name, glm::vec4 r) {
    return json{{"name", name},
                {"components",
                 {{"control", {{"caption", "UP"}, {"rect", {r.x, r.y, r.z, r.w}}, {"keys", {"W"}}, {"axis", "Vertical"}, {"axis_value", 1}}}}}};
  };
  game.scene("left", {hint_over("Up"), pad("Up", {0.09f, 0.5f, 0.09f, 0.14f})});
  game.scene("low", {hint_over("Up"), pad("Up", {0.2f, 0.7f, 0.12f, 0.2f})});
  game.scene("none", {hint_over("Up"), pad("Down", {0.09f, 0.5f, 0.09f, 0.14f})});
  World& world = game.start("left");
  const PadLayout layout{1.5f, false};
  PlayerInput kept;
  kept.set_layout(layout);
  InputEvents in;
  in.width = 1280;
  in.height = 720;

  auto fresh_anchor = [&] {
    PlayerInput fresh;
    fresh.set_layout(layout);
    fresh.feed(world, in);
    const std::vector<HudItem> items = collect_hud(world, &fresh);
    const HudItem* hint = find(items, HudItem::Kind::Label, "Hold");
    return hint ? std::optional<glm::vec2>(hint->anchor) : std::nullopt;
  };
  std::vector<glm::vec2> anchors;
  for (const char* scene : {"left", "low", "left", "none", "low"}) {
    SCOPED_TRACE(scene);
    world.load_scene_now(scene);
    for (int frame = 0; frame < 3; ++frame) {
      kept.feed(world, in);
      game.frames(1);
      const std::vector<HudItem> items = collect_hud(world, &kept);
      const HudItem* hint = find(items, HudItem::Kind::Label, "Hold");
      const std::optional<glm::vec2> expected = fresh_anchor();
      ASSERT_TRUE(hint && expected);
      EXPECT_NEAR(hint->anchor.x, expected->x, 1e-6f);
      EXPECT_NEAR(hint->anchor.y, expected->y, 1e-6f);
      if (frame == 0) anchors.push_back(hint->anchor);
    }
  }
  EXPECT_NE(anchors[0], anchors[1]) << "the scenes' pads put the hint in different places";
  EXPECT_NE(anchors[0], anchors[3]) << "without its pad the hint stays where the scene put it";
  EXPECT_EQ(anchors[0], anchors[2]);

  // Held in one scene: the hint goes; the next scene's pad is another, not yet held.
  world.load_scene_now("left");
  in.key_edges.push_back({SDL_SCANCODE_W, 'w', true, 0});
  kept.feed(world, in);
  game.frames(1);
  EXPECT_FALSE(find(collect_hud(world, &kept), HudItem::Kind::Label, "Hold"));
  in.key_edges = {{SDL_SCANCODE_W, 'w', false, 0}};
  kept.feed(world, in);
  in.key_edges.clear();
  world.load_scene_now("low");
  kept.feed(world, in);
  game.frames(1);
  EXPECT_TRUE(find(collect_hud(world, &kept), HudItem::Kind::Label, "Hold"));
}

}  // namespace
}  // namespace sf::platform
