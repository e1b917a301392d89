// The frame visits behaviours in the order of their objects' creation, then of their
// attachment, whatever order they started in; starts run in that order too, and a
// behaviour is only skipped for a hook its class does not have.
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

std::vector<std::string> g_calls;

class order_stepper : public Behaviour {
  SF_BEHAVIOUR(order_stepper)
 public:
  std::string label;
  std::function<void(order_stepper&)> on_start;
  void start() override {
    g_calls.push_back(label + ".start");
    if (on_start) on_start(*this);
  }
  void fixed_update() override { g_calls.push_back(label + ".fixed"); }
  void update() override { g_calls.push_back(label + ".update"); }
  void late_update() override { g_calls.push_back(label + ".late"); }
};

// Takes trigger events only: the frame never calls it otherwise.
class order_toucher : public Behaviour {
  SF_BEHAVIOUR(order_toucher)
 public:
  void start() override { g_calls.push_back("order_toucher.start"); }
};

// Derived without declaring itself: its own hooks must still be called.
class order_late_stepper : public order_toucher {
 public:
  void update() override { g_calls.push_back("order_late_stepper.update"); }
};

const Registration<order_stepper> reg_stepper([](auto&) {});
const Registration<order_toucher> reg_toucher([](auto&) {});

class FrameOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    game.scene("s", nlohmann::json::array());
    game.start("s");
  }
  order_stepper& add(SceneObject& o, const std::string& label) {
    auto& s = o.add<order_stepper>();
    s.label = label;
    return s;
  }
  std::vector<std::string> of_hook(const std::string& hook) const {
    std::vector<std::string> out;
    for (const auto& c : g_calls)
      if (c.ends_with("." + hook)) out.push_back(c.substr(0, c.size() - hook.size() - 1));
    return out;
  }
  test::GameFixture game{WorldConfig{0.02f, 8, 1}};
  World& world() { return *game.world; }
};

TEST_F(FrameOrder, HooksFollowObjectsThenAttachmentNotStartOrder) {
  SceneObject& a = world().create_object("a");
  SceneObject& b = world().create_object("b");
  add(b, "b1");
  game.frames(1, 0.02);
  add(a, "a1");  // started after b1, but its object came first
  add(b, "b2");
  game.frames(1, 0.02);
  g_calls.clear();
  game.frames(1, 0.02);
  const std::vector<std::string> order{"a1", "b1", "b2"};
  EXPECT_EQ(of_hook("fixed"), order);
  EXPECT_EQ(of_hook("update"), order);
  EXPECT_EQ(of_hook("late"), order);
}

TEST_F(FrameOrder, StartsAddedByAStartRunInTheSamePassWhenNotYetReached) {
  SceneObject& a = world().create_object("a");
  SceneObject& b = world().create_object("b");
  SceneObject& c = world().create_object("c");
  add(a, "a1").on_start = [&](order_stepper&) {
    add(c, "c2");            // c not reached yet: this pass, after c1
    add(a, "a2");            // its own object, after itself: this pass
    world().create_object("d").add<order_stepper>().label = "d1";  // a new object: the next pass
  };
  add(b, "b1").on_start = [&](order_stepper&) { add(a, "a3"); };  // a already passed: the next pass
  add(c, "c1");
  game.frames(1, 0.02);
  EXPECT_EQ(of_hook("start"), (std::vector<std::string>{"a1", "a2", "b1", "c1", "c2", "a3", "d1"}));
  EXPECT_EQ(of_hook("update"), (std::vector<std::string>{"a1", "a2", "a3", "b1", "c1", "c2", "d1"}));
}

TEST_F(FrameOrder, InactiveObjectsStartWhenTheirHierarchyBecomesActive) {
  SceneObject& parent = world().create_object("parent");
  SceneObject& child = world().create_object("child");
  SceneObject& other = world().create_object("other");
  child.transform().set_parent(&parent.transform());
  parent.set_active(false);
  add(child, "child");
  game.frames(1, 0.02);
  EXPECT_FALSE(child.active_in_hierarchy());
  EXPECT_TRUE(of_hook("start").empty());
  // Moved under an active parent: active again.
  child.transform().set_parent(&other.transform());
  EXPECT_TRUE(child.active_in_hierarchy());
  child.transform().set_parent(&parent.transform());
  EXPECT_FALSE(child.active_in_hierarchy());
  parent.set_active(true);
  EXPECT_TRUE(child.active_in_hierarchy());
  game.frames(1, 0.02);
  EXPECT_EQ(of_hook("start"), (std::vector<std::string>{"child"}));
  EXPECT_EQ(of_hook("update"), (std::vector<std::string>{"child"}));
  // Switched off by its own flag under an active parent, then its parent off and on.
  child.set_active(false);
  parent.set_active(false);
  parent.set_active(true);
  EXPECT_FALSE(child.active_in_hierarchy());
  g_calls.clear();
  game.frames(1, 0.02);
  EXPECT_TRUE(of_hook("update").empty());
}

TEST_F(FrameOrder, OnlyHooksAClassHasAreSkipped) {
  EXPECT_EQ(order_toucher().frame_hooks(), 0u);  // none of the frame's hooks
  EXPECT_EQ(order_stepper().frame_hooks(), kFixedUpdateHook | kUpdateHook | kLateUpdateHook);
  EXPECT_EQ(order_late_stepper().frame_hooks(), kAllHooks);  // not declared: every hook
  SceneObject& o = world().create_object("o");
  o.add<order_late_stepper>();
  game.frames(2, 0.02);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "order_late_stepper.update"), 2);
}

TEST_F(FrameOrder, DestroyedBehavioursLeaveTheFrame) {
  SceneObject& a = world().create_object("a");
  SceneObject& b = world().create_object("b");
  order_stepper& gone = add(a, "a1");
  add(b, "b1");
  game.frames(1, 0.02);
  world().destroy(gone);
  world().destroy(b);
  game.frames(1, 0.02);
  SceneObject& c = world().create_object("c");  // may take a freed slot
  add(c, "c1");
  g_calls.clear();
  game.frames(1, 0.02);
  EXPECT_EQ(of_hook("update"), (std::vector<std::string>{"c1"}));
}

TEST_F(FrameOrder, TagsFindTheFirstTaggedThatIsLeft) {
  std::vector<SceneObject*> tagged;
  for (int i = 0; i < 9; ++i) {
    tagged.push_back(&world().create_object("t" + std::to_string(i)));
    tagged.back()->set_tag("mark");
  }
  // Taking the tag again puts it last; leaving the world or the tag takes it out.
  tagged[0]->set_tag("mark");
  EXPECT_EQ(world().find_with_tag("mark")->name(), "t1");
  for (int i = 1; i < 6; ++i) world().destroy(*tagged[static_cast<std::size_t>(i)]);
  game.frames(1, 0.02);
  EXPECT_EQ(world().find_with_tag("mark")->name(), "t6");
  tagged[6]->set_tag("other");
  tagged[7]->set_active(false);
  EXPECT_EQ(world().find_with_tag("mark")->name(), "t8");
  EXPECT_EQ(world().find_with_tag("other")->name(), "t6");
  tagged[8]->set_tag("");
  EXPECT_EQ(world().find_with_tag("mark")->name(), "t0");
  world().destroy(*tagged[0]);
  world().destroy(*tagged[7]);
  game.frames(1, 0.02);
  EXPECT_FALSE(world().find_with_tag("mark"));
  SceneObject& again = world().create_object("again");
  again.set_tag("mark");
  EXPECT_EQ(world().find_with_tag("mark")->name(), "again");
}

TEST_F(FrameOrder, PathsAreMatchedNameByName) {
  SceneObject& a = world().create_object("a");
  SceneObject& b = world().create_object("b");
  SceneObject& slash = world().create_object("a/b");  // a name may hold the separator
  b.transform().set_parent(&a.transform());
  struct Case {
    const char* path;
    const SceneObject* found;
  };
  for (const Case& c : {Case{"a/b", &b}, Case{"a", &a}, Case{"b", nullptr}, Case{"x/a/b", nullptr},
                        Case{"a/b/", nullptr}, Case{"/a/b", nullptr}, Case{"", nullptr}, Case{"ab", nullptr}}) {
    Ref<SceneObject> r = world().find_path(c.path);
    EXPECT_EQ(r.get(), c.found) << c.path;
  }
  SceneObject& c = world().create_object("c");
  SceneObject& unnamed = world().create_object("");
  c.transform().set_parent(&b.transform());
  EXPECT_EQ(c.path(), "a/b/c");
  EXPECT_EQ(world().find_path("a/b/c").get(), &c);
  a.transform().set_parent(&unnamed.transform());
  EXPECT_EQ(c.path(), "/a/b/c");
  EXPECT_EQ(world().find_path("/a/b/c").get(), &c);
  EXPECT_EQ(slash.path(), "a/b");
  a.transform().set_parent(nullptr);
  b.transform().set_parent(nullptr);
  EXPECT_EQ(world().find_path("a/b").get(), &slash);
}

}  // namespace
}  // namespace sf
