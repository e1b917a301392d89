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

}  // namespace
}  // namespace sf::platform
