// The frame's order, start hooks, deferred destruction and objects created mid-frame.
#include <gtest/gtest.h>

#include <functional>

#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Checks the order in which a world calls its behaviours' hooks. Each recorder appends its label
// and the hook's name to this one shared list, which the fixture empties before a test and tests
// empty again to drop the awake calls. Scenes are built from JSON, started, and stepped by frames
// of 0.02 s, the same length as the physics step, so the list can be compared entry by entry.
std::vector<std::string> g_calls;

// Logs every hook it receives as "<name>.<hook>".
class recorder : public Behaviour {
  SF_BEHAVIOUR(recorder)
 public:
  std::string label;
  std::string spawn_in;  // hook in which it creates the "child" template once
  Template spawn;
  bool destroy_self_in_update = false;
  int updates = 0;

  void note(const char* hook) { g_calls.push_back(label + "." + hook); }
  void awake() override { note("awake"); }
  void start() override {
    note("start");
    maybe_spawn("start");
  }
  void fixed_update() override { note("fixed"); }
  void update() override {
    note("update");
    ++updates;
    maybe_spawn("update");
    // Only the request is made here; the log line after it proves that the object outlives the
    // call.
    if (destroy_self_in_update) {
      world().destroy(object());
      // The object is still readable after the request.
      g_calls.push_back(label + ".still:" + object().name());
    }
  }
  void late_update() override { note("late"); }
  void on_gui() override { note("gui"); }
  void on_destroy() override { note("destroy"); }
  void maybe_spawn(const std::string& hook) {
    if (spawn_in == hook) {
      // Cleared before creating, so later calls of the same hook find no match and only one child
      // is made.
      spawn_in.clear();
      world().instantiate(spawn, {0, 0, 0});
    }
  }
  void tick_sequence() { start_sequence(steps()); }
  Sequence steps() {
    note("seq0");
    co_await wait(0.0f);
    note("seq1");
  }
};

const Registration<recorder> reg_recorder([](auto& c) {
  c.field("label", &recorder::label);
  c.field("spawn_in", &recorder::spawn_in);
  c.field("spawn", &recorder::spawn);
  c.field("destroy_self_in_update", &recorder::destroy_self_in_update);
  c.own("updates", &recorder::updates);
  c.op("tick_sequence", &recorder::tick_sequence);
});

// Named when made, so that an awake run inside add<>() already knows its name; its
// fixed_update runs `on_fixed` once.
class waker : public Behaviour {
  SF_BEHAVIOUR(waker)
 public:
  waker() = default;
  explicit waker(std::string name) : label(std::move(name)) {}
  std::string label;
  std::function<void()> on_fixed;
  void awake() override { g_calls.push_back(label + ".awake"); }
  void start() override { g_calls.push_back(label + ".start"); }
  void fixed_update() override {
    g_calls.push_back(label + ".fixed");
    if (auto f = std::exchange(on_fixed, nullptr)) f();
  }
  void update() override { g_calls.push_back(label + ".update"); }
};

const Registration<waker> reg_waker([](auto& c) { c.field("label", &waker::label); });

// Attaches eight wakers to its object as the object joins the world.
class sprouter : public Behaviour {
  SF_BEHAVIOUR(sprouter)
 public:
  int attaches = 0;
  void on_attach() override {
    ++attaches;
    for (int i = 0; i < 8; ++i) object().add<waker>("sprout" + std::to_string(i));
  }
};

const Registration<sprouter> reg_sprouter([](auto&) {});

// The label is set to the object's name, so log entries can be matched by name. The default is an
// empty JSON object, ready to take that key.
nlohmann::json rec(const std::string& name, nlohmann::json fields = nlohmann::json::object()) {
  fields["label"] = name;
  return {{"name", name}, {"behaviours", {{{"class", "recorder"}, {"fields", fields}}}}};
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  test::GameFixture game{WorldConfig{0.02f, 8, 1}};
};

TEST_F(Lifecycle, FrameRunsTheStagesInOrder) {
  game.scene("s", {rec("a")});
  game.start("s");
  // Starting the scene runs awake only; start waits for the first frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake"}));
  g_calls.clear();
  game.frames(1, 0.02);  // exactly one physics tick
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late", "a.gui"}));
}

TEST_F(Lifecycle, AllStartsOfALoadedSceneRunBeforeAnyTick) {
  game.scene("s", {rec("a"), rec("b")});
  game.start("s");
  g_calls.clear();
  game.frames(1, 0.02);
  // Stops the test before the indexing below could read past the end of a shorter log.
  ASSERT_GE(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0], "a.start");
  EXPECT_EQ(g_calls[1], "b.start");
  EXPECT_EQ(g_calls[2], "a.fixed");
}

TEST_F(Lifecycle, NoPhysicsTicksWhileTimeStands) {
  game.scene("s", {rec("a")});
  // Frames still run at scale 0, so update is called 3 times while game time stays at 0.
  game.start("s").set_time_scale(0);
  game.frames(3, 0.02);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.fixed"), 0);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.update"), 3);
  EXPECT_FLOAT_EQ(game.world->delta_time(), 0.0f);
  EXPECT_FLOAT_EQ(game.world->time(), 0.0f);
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  game.scene("s", {rec("a", {{"destroy_self_in_update", true}})});
  World& w = game.start("s");
  Ref<SceneObject> a = w.find("a");
  g_calls.clear();
  game.frames(1, 0.02);
  // Neither late nor gui follows: once destruction is requested in update, the object gets no more
  // hooks except destroy.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.still:a", "a.destroy"}));
  EXPECT_FALSE(a.alive());
  // The reference was taken before the destruction, and using it afterwards throws instead of
  // reading a dead object.
  EXPECT_THROW(a->name(), NullReference);
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsBeforeItsOwnFirstTick) {
  // The template is registered under the name that the "spawn" field below refers to.
  game.templ("child", rec("c"));
  game.scene("s", {rec("a", {{"spawn_in", "update"}, {"spawn", "child"}})});
  game.start("s");
  g_calls.clear();
  game.frames(1, 0.02);
  // Created this frame: awake at once, no tick of its own yet.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.awake"), 1);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.update"), 0);
  g_calls.clear();
  game.frames(1, 0.02);
  // The child's delayed start comes first in the second frame, ahead of the physics and update
  // hooks of the older object.
  EXPECT_EQ(g_calls[0], "c.start");
  ASSERT_EQ(game.of("create").size(), 1u);
  EXPECT_EQ(game.of("create")[0]["template"], "child");
}

TEST_F(Lifecycle, DelayedDestroyCountsGameTime) {
  game.scene("s", {rec("a")});
  World& w = game.start("s");
  w.destroy(*w.find("a"), 0.1f);
  // Four frames make 0.08 s, short of the 0.1 s delay; two more make 0.12 s, past it. The fifth
  // frame falls right on the limit and is not checked.
  game.frames(4, 0.02);
  EXPECT_TRUE(w.find("a").alive());
  game.frames(2, 0.02);
  EXPECT_FALSE(w.find("a").alive());
}

// Destroyed children leave their parent's list and the rest keep their order; a destroyed
// parent takes its children with it, children first, each in its place in the list.
TEST_F(Lifecycle, DestroyedChildrenLeaveTheirParentsListInOrder) {
  game.scene("s", {{{"name", "Keep"}, {"children", {rec("a"), rec("b"), rec("c"), rec("d"), rec("e")}}},
                   {{"name", "Field"}, {"children", {rec("x1"), {{"name", "x2"}, {"children", {rec("y")}}}, rec("x3")}}}});
  World& w = game.start("s");
  game.frames(1, 0.02);
  const Ref<SceneObject> y = w.find_path("Field/x2/y");
  for (const char* path : {"Keep/d", "Field", "Keep/b"}) w.destroy(*w.find_path(path));
  g_calls.clear();
  game.frames(1, 0.02);
  std::vector<std::string> destroyed, kept;
  for (const auto& call : g_calls)
    if (call.ends_with(".destroy")) destroyed.push_back(call);
  for (const Transform* t : w.find_path("Keep")->transform().children()) kept.push_back(t->object().name());
  EXPECT_EQ(destroyed, (std::vector<std::string>{"d.destroy", "x1.destroy", "y.destroy", "x3.destroy", "b.destroy"}));
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_FALSE(y.alive());
  EXPECT_FALSE(w.find_path("Field").alive());
  w.destroy(*w.find_path("Keep/e"));
  game.frames(1, 0.02);
  EXPECT_EQ(w.find_path("Keep")->transform().child_count(), 2);
}

// The world's list of objects keeps the order of their making as objects leave it from
// anywhere in it, whole trees too, and as objects made after them join it.
TEST_F(Lifecycle, ObjectsThatLeaveGoFromTheWorldsListAndTheRestKeepTheirOrder) {
  game.scene("s", {{{"name", "Keep"}, {"children", {rec("a"), rec("b"), rec("c")}}},
                   {{"name", "Field"}, {"children", {rec("x1"), {{"name", "x2"}, {"children", {rec("y")}}}}}},
                   rec("z")});
  World& w = game.start("s");
  game.frames(1, 0.02);
  const auto names = [&w] {
    std::vector<std::string> out;
    for (const auto& o : w.objects()) out.push_back(o->name());
    return out;
  };
  for (const char* path : {"z", "Field/x2", "Keep/a"}) w.destroy(*w.find_path(path));
  w.create_object("n1");
  game.frames(1, 0.02);
  EXPECT_EQ(names(), (std::vector<std::string>{"Keep", "b", "c", "Field", "x1", "n1"}));
  for (const char* path : {"Keep/c", "Field"}) w.destroy(*w.find_path(path));
  w.create_object("n2");
  game.frames(1, 0.02);
  EXPECT_EQ(names(), (std::vector<std::string>{"Keep", "b", "n1", "n2"}));
  EXPECT_EQ(w.live_objects(), 4u);
  EXPECT_TRUE(w.find_path("Keep/b").alive());
}

// Attached to an object already in the world, a behaviour wakes at once, in attachment order,
// whether or not the object is active: an object created inactive wakes when it is made too.
// Its start waits for the next start pass in which its object is active.
TEST_F(Lifecycle, BehaviourAttachedToALiveObjectAwakesAtOnce) {
  struct Case {
    const char* object;
    bool starts;
  };
  const Case cases[] = {{"on", true}, {"off", false}, {"under_off", false}};
  game.scene("s", {rec("on"), {{"name", "off"}, {"active", false}, {"behaviours", {{{"class", "waker"}, {"fields", {{"label", "off"}}}}}}},
                   {{"name", "parent_off"}, {"active", false}, {"children", {{{"name", "under_off"}}}}}});
  game.start("s");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "off.awake"), 1);  // created inactive: awake at load
  game.frames(1, 0.02);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    g_calls.clear();
    SceneObject& o = game.object(std::string(c.object == std::string("under_off") ? "parent_off/" : "") + c.object);
    const std::string x = std::string(c.object) + "1", y = std::string(c.object) + "2";
    o.add<waker>(x);
    o.add<waker>(y);
    EXPECT_EQ(g_calls, (std::vector<std::string>{x + ".awake", y + ".awake"}));
    g_calls.clear();
    game.frames(1, 0.02);
    const std::vector<std::string> started{x + ".start", y + ".start", x + ".fixed", y + ".fixed", x + ".update", y + ".update"};
    std::vector<std::string> own;
    for (const auto& call : g_calls)
      if (call.starts_with(x + ".") || call.starts_with(y + ".")) own.push_back(call);
    EXPECT_EQ(own, c.starts ? started : std::vector<std::string>{});
  }
}

// A component whose joining the world attaches more to its object (more than the object
// had room for) joins once, and so do those after it and those it attached.
TEST_F(Lifecycle, ComponentsAttachedAsTheirObjectJoinsTheWorldJoinOnce) {
  game.scene("s", {{{"name", "tree"},
                    {"behaviours", {{{"class", "sprouter"}}, {{"class", "waker"}, {"fields", {{"label", "after"}}}}}}}});
  game.start("s");
  EXPECT_EQ(game.behaviour<sprouter>("tree").attaches, 1);
  for (const std::string label : {"after", "sprout0", "sprout7"})
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), label + ".awake"), 1) << label;
  EXPECT_EQ(game.object("tree").components().size(), 10u);
}

// A behaviour waiting for its start under an inactive parent starts in the next start pass
// once its object turns active, whether by moving under an active parent or by its parent
// switched on: within the same frame when that happens in a physics tick, as for a behaviour
// created in that tick.
TEST_F(Lifecycle, WaitingStartRunsInTheNextPassOnceItsObjectIsActive) {
  struct Case {
    const char* how;
    std::function<void(SceneObject& waiting, SceneObject& off, SceneObject& on)> turn_on;
  };
  const Case cases[] = {
      {"moved under an active parent", [](SceneObject& o, SceneObject&, SceneObject& on) { o.transform().set_parent(&on.transform()); }},
      {"its parent switched on", [](SceneObject&, SceneObject& off, SceneObject&) { off.set_active(true); }},
  };
  game.scene("s", nlohmann::json::array());
  World& w = game.start("s");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SceneObject& off = w.create_object("off");
    SceneObject& on = w.create_object("on");
    SceneObject& o = w.create_object("o");
    off.set_active(false);
    o.transform().set_parent(&off.transform());
    o.add<waker>("waiting");
    waker& mover = on.add<waker>("mover");
    g_calls.clear();
    game.frames(1, 0.02);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "waiting.start"), 0);
    mover.on_fixed = [&] { c.turn_on(o, off, on); };
    g_calls.clear();
    game.frames(1, 0.02);  // one physics tick, then the start pass before update
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mover.fixed", "waiting.start", "mover.update", "waiting.update"}));
    for (SceneObject* x : {&off, &on}) w.destroy(*x);
    game.frames(1, 0.02);
  }
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// Loads a scene at once from its on_destroy, as a start-up hook or a test may while the
// world is removing objects.
class scene_changer : public Behaviour {
  SF_BEHAVIOUR(scene_changer)
 public:
  std::string label, load_now;
  void awake() override { g_calls.push_back(label + ".awake"); }
  void on_destroy() override {
    g_calls.push_back(label + ".destroy");
    if (!load_now.empty()) world().load_scene_now(load_now);
  }
};

const Registration<scene_changer> reg_scene_changer([](auto& c) {
  c.field("label", &scene_changer::label);
  c.field("load_now", &scene_changer::load_now);
});

nlohmann::json changer(const std::string& name, const std::string& load_now, nlohmann::json children = nlohmann::json::array()) {
  return {{"name", name},
          {"behaviours", {{{"class", "scene_changer"}, {"fields", {{"label", name}, {"load_now", load_now}}}}}},
          {"children", std::move(children)}};
}

}  // namespace

// A scene loaded at once while objects are being removed (from an on_destroy) waits for the
// removal under way to finish, then loads as a load asked for then would: every object of
// the old scene goes once, children first, and the scene asked last is the one that stays.
TEST_F(Lifecycle, ASceneLoadedAtOnceDuringARemovalWaitsForItToFinish) {
  struct Case {
    const char* what;
    nlohmann::json scene;
    std::function<void(test::GameFixture&)> act;
    std::vector<std::string> calls, scenes, objects;
  };
  const std::vector<Case> cases = {
      {"a destroyed root with children",
       {changer("Door", "next", {rec("a"), rec("b")}), rec("c")},
       [](test::GameFixture& g) {
         g.world->destroy(g.object("Door"));
         g.frames(1, 0.02);
       },
       {"a.destroy", "b.destroy", "Door.destroy", "c.destroy", "n.awake"},
       {"s", "next"},
       {"n"}},
      {"a destroyed child among its siblings",
       {{{"name", "Keep"}, {"children", {rec("a"), changer("x", "next"), rec("b")}}}, rec("c")},
       [](test::GameFixture& g) {
         g.world->destroy(g.object("Keep/x"));
         g.frames(1, 0.02);
       },
       {"x.destroy", "a.destroy", "b.destroy", "c.destroy", "n.awake"},
       {"s", "next"},
       {"n"}},
      {"a behaviour destroyed alone",
       {changer("Door", "next", {rec("a"), rec("b")}), rec("c")},
       [](test::GameFixture& g) {
         g.world->destroy(*g.object("Door").get<scene_changer>());
         g.frames(1, 0.02);
       },
       {"Door.destroy", "a.destroy", "b.destroy", "c.destroy", "n.awake"},
       {"s", "next"},
       {"n"}},
      {"the old scene leaving a load",
       {changer("Door", "next", {rec("a")}), rec("c")},
       [](test::GameFixture& g) { g.world->load_scene_now("mid"); },
       {"a.destroy", "Door.destroy", "c.destroy", "m.awake", "m.destroy", "n.awake"},
       {"s", "mid", "next"},
       {"n"}},
      {"two asking in one removal",
       {changer("A", "mid"), changer("B", "next"), rec("c")},
       [](test::GameFixture& g) {
         g.world->destroy(g.object("A"));
         g.world->destroy(g.object("B"));
         g.frames(1, 0.02);
       },
       {"A.destroy", "B.destroy", "c.destroy", "n.awake"},
       {"s", "next"},
       {"n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameFixture g{WorldConfig{0.02f, 8, 1}};
    g.scene("s", c.scene).scene("mid", {rec("m")}).scene("next", {rec("n")});
    g.start("s");
    g_calls.clear();
    c.act(g);
    std::vector<std::string> calls, scenes, objects;
    for (const auto& call : g_calls)
      if (call.ends_with(".destroy") || call.ends_with(".awake")) calls.push_back(call);
    for (const auto& e : g.of("scene")) scenes.push_back(e["name"]);
    for (const auto& o : g.world->objects()) objects.push_back(o->name());
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(scenes, c.scenes);
    EXPECT_EQ(objects, c.objects);
    EXPECT_EQ(g.world->scene_name(), "next");
    EXPECT_EQ(g.world->failures(), 0);
  }
}

}  // namespace sf
