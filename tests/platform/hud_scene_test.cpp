// What the HUD shows of a scene: backdrops, gauges (a low one blinks red, a tracking one
// shows how far an object has come), labels (a hint goes once its pad is used or its time
// is up), and controls, in the scene's order.
#include "engine/platform/hud_scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sf::platform
