// Limits while playing: a template that creates itself stops at the live-object limit
// (reported once; the game goes on), the hierarchy refuses to grow past its depth limit
// or into a loop, and the cached world transforms of a deep tree stay right after moves.
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace sf {
namespace {

class self_spawner : public Behaviour {
  SF_BEHAVIOUR(self_spawner)
 public:
  Template again;
  int frames = 0;
  void update() override {
    ++frames;
    world().instantiate(again, transform().position() + vec3{1, 0, 0});
  }
};
const Registration<self_spawner> reg([](auto& c) {
  c.field("again", &self_spawner::again);
  c.own("frames", &self_spawner::frames);
});

TEST(LiveObjects, ATemplateThatCreatesItselfStopsAtTheLimitAndTheGameGoesOn) {
  Content content;
  content.add_template("runaway", {{"name", "Runaway"}, {"behaviours", {{{"class", "self_spawner"}, {"fields", {{"again", "runaway"}}}}}}});
  content.add_scene("start", {{"objects", {{{"name", "Seed"}, {"behaviours", {{{"class", "self_spawner"}, {"fields", {{"again", "runaway"}}}}}}}}}});
  content.set_build_order({"start"});
  Prefs prefs;
  WorldConfig cfg;
  cfg.max_live_objects = 300;
  World world(content, prefs, cfg);
  std::vector<nlohmann::json> failures;
  world.trace().add_sink([&](const nlohmann::json& e) {
    if (e["event"] == "failure") failures.push_back(e);
  });
  world.load_scene_now(0);
  for (int f = 0; f < 20; ++f) world.step(1.0 / 60.0);
  EXPECT_LE(world.live_objects(), 300u);
  EXPECT_GE(world.live_objects(), 290u);
  ASSERT_EQ(failures.size(), 1u) << "reported once";
  EXPECT_NE(failures[0]["what"].get<std::string>().find("the most a world holds"), std::string::npos) << failures[0];
  EXPECT_EQ(world.find("Seed")->get<self_spawner>()->frames, 20) << "the game goes on";
}

class DeepTree : public ::testing::Test {
 protected:
  Content content;
  Prefs prefs;
  World world{content, prefs};
  // A chain of `n` objects, each one unit along x from its parent and turned 90° about y.
  std::vector<SceneObject*> chain(int n) {
    std::vector<SceneObject*> out;
    for (int i = 0; i < n; ++i) {
      SceneObject& o = world.create_object("L" + std::to_string(i));
      if (!out.empty()) o.transform().set_parent(&out.back()->transform(), false);
      o.transform().set_local_position({1, 0, 0});
      o.transform().set_local_rotation(angle_axis(90, {0, 1, 0}));
      out.push_back(&o);
    }
    return out;
  }
};

TEST_F(DeepTree, WorldValuesFollowEveryMoveOfAnAncestor) {
  auto c = chain(9);
  // Four quarter turns bring the path around a square: every fourth level is back at x=1.
  EXPECT_NEAR(glm::distance(c[4]->transform().position(), c[0]->transform().position()), 0, 1e-4);
  const vec3 before = c[8]->transform().position();
  c[0]->transform().set_local_position({10, 5, 0});
  EXPECT_NEAR(glm::distance(c[8]->transform().position(), before + vec3{9, 5, 0}), 0, 1e-4);
  c[2]->transform().set_local_scale({2, 2, 2});
  const vec3 p2 = c[2]->transform().position();
  EXPECT_NEAR(glm::distance(c[3]->transform().position(), p2), 2, 1e-4);
  EXPECT_NEAR(c[8]->transform().lossy_scale().x, 2, 1e-5);
  c[5]->transform().set_position({0, 0, 0});
  EXPECT_NEAR(glm::length(c[5]->transform().position()), 0, 1e-4);
  EXPECT_NEAR(glm::distance(c[6]->transform().position(), c[5]->transform().position()), 2, 1e-4);
  const unsigned v = c[8]->transform().version();
  c[1]->transform().rotate_local({0, 0, 1}, 30);
  EXPECT_GT(c[8]->transform().version(), v) << "a move of an ancestor moves the descendants' bodies";
}

TEST_F(DeepTree, RefusesToGrowPastTheLimitOrIntoALoop) {
  auto c = chain(Transform::kMaxDepth + 1);
  EXPECT_EQ(c.back()->transform().depth(), Transform::kMaxDepth);
  SceneObject& extra = world.create_object("Extra");
  EXPECT_THROW(extra.transform().set_parent(&c.back()->transform()), std::invalid_argument);
  EXPECT_EQ(extra.transform().parent(), nullptr);
  EXPECT_THROW(c[0]->transform().set_parent(&c[10]->transform()), std::invalid_argument);
  // The deepest transform reads its place without recursing through the chain.
  EXPECT_TRUE(std::isfinite(c.back()->transform().position().x));
  world.destroy(*c[0]);
  world.step(1.0 / 60.0);
  EXPECT_EQ(world.find("L4000"), Ref<SceneObject>());
}

}  // namespace
}  // namespace sf
