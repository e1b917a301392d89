// Component kinds: every key a scene file sets on a component reaches each instance of the
// object, not only the first, and an instance changed at run time leaves the next one be.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/physics_components.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Builds two instances of a template for each component kind and checks that both carry the values
// the template's JSON gave. cases() pairs each kind's JSON with a check and a run-time change; the
// first test runs check, change, second instance, check, so a value the instances shared would
// show on the second. The pressed behaviour supplies the operations that control bindings name,
// and its tap count lets the second test see calls arrive. the() fetches the typed component for
// both tests.
class pressed : public Behaviour {
  SF_BEHAVIOUR(pressed)
 public:
  // Takes one int because the control case's bindings pass one argument each, such as [1]. The
  // body is empty since that case checks the bindings and makes no call.
  void hit(int) {}
  void tap() { ++taps; }
  // Plain public count, read once both pads have made their call, when it must be 2.
  int taps = 0;
};
// Runs during static initialisation, before a test loads content. The strings given here are what
// a binding's "op" must spell.
const Registration<pressed> reg([](auto& c) {
  c.op("hit", &pressed::hit);
  c.op("tap", &pressed::tap, "counts a tap");
});

using json = nlohmann::json;

// One row of the table. expect runs on both instances and scribble only on the first, between the
// two checks, so scribble must change something expect looks at or the row proves nothing about
// sharing.
struct KindCase {
  const char* kind;
  json value;                                   // every key the kind takes, none at its default
  std::function<void(SceneObject&)> expect;     // what each instance carries
  std::function<void(SceneObject&)> scribble;  // a run-time change to the first instance
  std::vector<std::string> unset = {};          // keys another key of the case stands for
};

// Throws when the object has no such component, so a key that built nothing ends the test with an
// error instead of a null dereference. The reference points into the object's component and must
// not outlive it.
template <class C>
C& the(SceneObject& o) {
  Ref<C> c = o.get<C>();
  if (!c) throw std::runtime_error("no component");
  return *c;
}

// Built on the first call and kept, so the name check and the instance loop walk the same rows.
// Row order does not matter, since the names are sorted before they are compared.
const std::vector<KindCase>& cases() {
  static const std::vector<KindCase> all = {
      {"rigidbody",
       {{"mass", 3}, {"use_gravity", false}, {"drag", 0.5}, {"angular_drag", 0.25}, {"kinematic", true}, {"velocity", {1, 2, 3}}},
       [](SceneObject& o) {
         const RigidBody& b = the<RigidBody>(o);
         EXPECT_FLOAT_EQ(b.mass, 3);
         EXPECT_FALSE(b.use_gravity);
         EXPECT_FLOAT_EQ(b.drag, 0.5f);
         EXPECT_FLOAT_EQ(b.angular_drag, 0.25f);
         EXPECT_TRUE(b.kinematic);
         EXPECT_EQ(b.velocity(), vec3(1, 2, 3));
       },
       [](SceneObject& o) { the<RigidBody>(o).mass = 99; }},
      {"collider",
       {{"shape", "capsule"}, {"radius", 2}, {"center", {0, 1, 0}}, {"trigger", true}, {"layer", 5}},
       [](SceneObject& o) {
         // The row writes radius and not size, which is why "size" stands in its unset list.
         // Radius 2 lands in x and y, while z stays at 0.5, a number the row never gives.
         const Collider& c = the<Collider>(o);
         EXPECT_EQ(c.shape, ColliderShape::Capsule);
         EXPECT_EQ(c.size, vec3(2, 2, 0.5f));  // the radius over the capsule's own size
         EXPECT_EQ(c.center, vec3(0, 1, 0));
         EXPECT_TRUE(c.trigger);
         EXPECT_EQ(c.layer, 5);
       },
       [](SceneObject& o) { the<Collider>(o).layer = 9; },
       {"size"}},
      {"audio",
       {{"clip", "shot"}, {"volume", 0.5}, {"play_on_start", true}},
       [](SceneObject& o) {
         const AudioSource& a = the<AudioSource>(o);
         EXPECT_EQ(a.clip, "shot");
         EXPECT_FLOAT_EQ(a.volume, 0.5f);
         EXPECT_TRUE(a.play_on_start);
       },
       [](SceneObject& o) { the<AudioSource>(o).clip = "explosion"; }},
      {"label",
       {{"text", "hello"}, {"anchor", {0.1, 0.2}}, {"size", 12}, {"wrap", 0.5}, {"sound", "hit"},
        {"hide_after", 4}, {"hide_once_held", "Pad"}, {"color", {0.1, 0.2, 0.3, 0.4}}},
       [](SceneObject& o) {
         const TextLabel& l = the<TextLabel>(o);
         EXPECT_EQ(l.text(), "hello");
         // Vectors are compared exactly, so the loaded number must be the very float that 0.1f is.
         // EXPECT_FLOAT_EQ on the single numbers allows a few units in the last place.
         EXPECT_EQ(l.anchor, glm::vec2(0.1f, 0.2f));
         EXPECT_FLOAT_EQ(l.size, 12);
         EXPECT_FLOAT_EQ(l.wrap, 0.5f);
         EXPECT_EQ(l.sound, "hit");
         EXPECT_FLOAT_EQ(l.hide_after, 4);
         EXPECT_EQ(l.hide_once_held, "Pad");
         EXPECT_EQ(l.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
       },
       [](SceneObject& o) { the<TextLabel>(o).set_text("spent"); }},
      {"mesh",
       {{"mesh", "cube"}, {"variants", {"sphere"}}, {"tint", {0.5, 0.5, 0.5}}, {"scale", {2, 2, 2}},
        {"emissive", true}, {"burst_life", 1.5}, {"burst_growth", 3}},
       [](SceneObject& o) {
         const MeshRenderer& m = the<MeshRenderer>(o);
         EXPECT_EQ(m.mesh, "cube");
         // The change for this row empties the list, so a second instance sharing it with the
         // first would fail here.
         EXPECT_EQ(m.variants, std::vector<std::string>{"sphere"});
         EXPECT_EQ(m.tint, vec3(0.5f));
         EXPECT_EQ(m.scale, vec3(2));
         EXPECT_TRUE(m.emissive);
         EXPECT_FLOAT_EQ(m.burst_life, 1.5f);
         EXPECT_FLOAT_EQ(m.burst_growth, 3);
       },
       [](SceneObject& o) { the<MeshRenderer>(o).variants.clear(); }},
      {"camera",
       {{"fov", 40}, {"near", 1}, {"far", 500}, {"sky", "space"}, {"fog_color", {0.1, 0.1, 0.1}},
        {"fog_start", 10}, {"fog_end", 400}},
       [](SceneObject& o) {
         const Camera& c = the<Camera>(o);
         EXPECT_FLOAT_EQ(c.fov, 40);
         EXPECT_FLOAT_EQ(c.near_plane, 1);
         EXPECT_FLOAT_EQ(c.far_plane, 500);
         EXPECT_EQ(c.sky, "space");
         EXPECT_EQ(c.fog_color, vec3(0.1f));
         EXPECT_FLOAT_EQ(c.fog_start, 10);
         EXPECT_FLOAT_EQ(c.fog_end, 400);
       },
       [](SceneObject& o) { the<Camera>(o).sky.clear(); }},
      {"gauge",
       {{"caption", "FUEL"}, {"rect", {0.1, 0.2, 0.3, 0.04}}, {"color", {1, 0, 0, 1}}, {"warn_below", 0.2},
        {"warn_clip", "lowfuel"}, {"rise_by", 0.1}, {"rise_clip", "pickup"}, {"track_tag", "Player"},
        {"track_axis", 0}, {"track_from", 5}, {"track_to", 50}},
       [](SceneObject& o) {
         const Gauge& g = the<Gauge>(o);
         EXPECT_EQ(g.caption, "FUEL");
         EXPECT_EQ(g.rect, glm::vec4(0.1f, 0.2f, 0.3f, 0.04f));
         EXPECT_EQ(g.color, glm::vec4(1, 0, 0, 1));
         EXPECT_FLOAT_EQ(g.warn_below, 0.2f);
         EXPECT_EQ(g.warn_clip, "lowfuel");
         EXPECT_FLOAT_EQ(g.rise_by, 0.1f);
         EXPECT_EQ(g.rise_clip, "pickup");
         EXPECT_EQ(g.track_tag, "Player");
         EXPECT_EQ(g.track_axis, 0);
         EXPECT_FLOAT_EQ(g.track_from, 5);
         EXPECT_FLOAT_EQ(g.track_to, 50);
       },
       [](SceneObject& o) { the<Gauge>(o).caption = "AMMO"; }},
      {"backdrop",
       {{"rect", {0.1, 0.2, 0.3, 0.4}}, {"color", {0, 0, 1, 1}}, {"corner", 0.02}},
       [](SceneObject& o) {
         const Backdrop& b = the<Backdrop>(o);
         EXPECT_EQ(b.rect, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
         EXPECT_EQ(b.color, glm::vec4(0, 0, 1, 1));
         EXPECT_FLOAT_EQ(b.corner, 0.02f);
       },
       [](SceneObject& o) { the<Backdrop>(o).corner = 0; }},
      {"control",
       {{"caption", "GO"}, {"rect", {0.5, 0.5, 0.1, 0.1}}, {"keys", {"Space"}}, {"gamepad", "a"}, {"visible", false},
        {"disabled", true}, {"press", {{"tag", "t"}, {"behaviour", "pressed"}, {"op", "hit"}, {"args", {1}}}},
        {"hold", {{{"object", "O"}, {"behaviour", "pressed"}, {"op", "hit"}, {"args", {2}}},
                  {{"object", "O"}, {"behaviour", "pressed"}, {"op", "hit"}, {"args", {3}}}}},
        {"release", {{"object", "O"}, {"behaviour", "pressed"}, {"op", "hit"}, {"args", {4}}}},
        {"axis", "Vertical"}, {"axis_value", -1}, {"button", "Fire1"}},
       [](SceneObject& o) {
         const Control& c = the<Control>(o);
         EXPECT_EQ(c.caption, "GO");
         EXPECT_EQ(c.rect, glm::vec4(0.5f, 0.5f, 0.1f, 0.1f));
         EXPECT_EQ(c.keys, std::vector<std::string>{"Space"});
         EXPECT_EQ(c.gamepad, "a");
         EXPECT_FALSE(c.visible);
         EXPECT_TRUE(c.disabled);
         // Press finds its target by tag while hold and release name an object, so the row covers
         // both ways of addressing a call.
         EXPECT_EQ(c.on_press.tag, "t");
         EXPECT_EQ(c.on_press.args, json({1}));
         // Hold is given two calls, with arguments 2 and 3, and only the second sits in then. The
         // ASSERT guards the index below; it returns from this lambda alone, so the test goes on
         // to the second instance.
         ASSERT_EQ(c.on_hold.then.size(), 1u);
         EXPECT_EQ(c.on_hold.then[0].args, json({3}));
         EXPECT_EQ(c.on_release.args, json({4}));
         // The binding must be tied to a registered operation, not just carry its name as text.
         EXPECT_NE(c.on_release.op_info, nullptr);
         EXPECT_EQ(c.axis, "Vertical");
         EXPECT_FLOAT_EQ(c.axis_value, -1);
         EXPECT_EQ(c.button, "Fire1");
       },
       [](SceneObject& o) { the<Control>(o).on_hold.then.clear(); }},
  };
  return all;
}

TEST(ComponentKinds, EveryKeyReachesEachInstance) {
  // Every kind is in the table, so a new kind comes with its case.
  std::vector<std::string> kinds;
  // This list is left in the order all() gives, while covered is sorted below, so the comparison
  // relies on all() listing kinds by name.
  for (const ComponentKind* k : ComponentKinds::instance().all()) kinds.push_back(k->name);
  std::vector<std::string> covered;
  for (const KindCase& k : cases()) covered.push_back(k.kind);
  std::sort(covered.begin(), covered.end());
  // Whole lists are compared, so a kind without a row, a row for an unknown kind and a kind listed
  // twice all fail.
  EXPECT_EQ(covered, kinds);

  for (const KindCase& k : cases()) {
    SCOPED_TRACE(k.kind);
    // Every key but one left at its default would hide a key never carried over.
    const ComponentKind* kind = ComponentKinds::instance().find(k.kind);
    ASSERT_NE(kind, nullptr);
    // Goes by the kind's own field list, so a field added to a kind fails here until its row sets
    // it or names it in unset.
    for (const FieldDoc& d : kind->fields())
      EXPECT_TRUE(k.value.contains(d.name) || std::find(k.unset.begin(), k.unset.end(), d.name) != k.unset.end())
          << d.name;

    test::GameFixture game;
    game.templ("thing", {{"name", "Thing"}, {"components", {{k.kind, k.value}}}});
    game.scene("s", json::array());
    World& w = game.start("s");
    // Both instances come from this one template, so a difference between them can only arise at
    // run time.
    const Template thing = game.content.find_template("thing");
    SceneObject& first = *w.instantiate(thing, {0, 0, 0});
    k.expect(first);
    // Must come before the second instantiate: a change that reached back into the template would
    // then show, for example as a collider on layer 9 where 5 was written.
    k.scribble(first);
    SceneObject& second = *w.instantiate(thing, {10, 0, 0});
    k.expect(second);
  }
}

// A call without arguments, its "args" left out or an empty list, is made with none on each
// instance and shows them as an empty list; one given arguments it does not take is refused.
TEST(ComponentKinds, CallWithoutArguments) {
  for (const json& call : {json{{"tag", "t"}, {"behaviour", "pressed"}, {"op", "tap"}},
                           json{{"tag", "t"}, {"behaviour", "pressed"}, {"op", "tap"}, {"args", json::array()}}}) {
    SCOPED_TRACE(call.dump());
    test::GameFixture game;
    game.templ("pad", {{"name", "Pad"}, {"components", {{"control", {{"press", call}}}}}});
    // The object the pad's call reaches: it has the tag "t" and holds the behaviour whose taps are
    // counted at the end.
    game.scene("s", {{{"name", "T"}, {"tag", "t"}, {"behaviours", {{{"class", "pressed"}}}}}});
    World& w = game.start("s");
    const Template pad = game.content.find_template("pad");
    // Two pads from one template, so the empty list is checked on a later instance as well as on
    // the first.
    for (int i = 0; i < 2; ++i) {
      SceneObject& o = *w.instantiate(pad, {0, 0, 0});
      const Control& c = the<Control>(o);
      // A JSON null also has size 0, so it is this comparison, not the size below, that tells an
      // empty list from a missing one.
      EXPECT_EQ(c.on_press.args, json::array());
      EXPECT_EQ(c.on_press.args.size(), 0u);
      EXPECT_TRUE(w.call_binding(c.on_press));
      json dump;
      c.dump(dump);
      // Indexing a non-const json adds a missing key as null, so a dump without "args" fails the
      // comparison and prints itself.
      EXPECT_EQ(dump["press"]["args"], json::array()) << dump.dump();
    }
    EXPECT_EQ(w.failures(), 0);
    // One tap from each of the two pads. A call that reported success without reaching the
    // behaviour would leave this below 2.
    EXPECT_EQ(the<pressed>(*w.find_with_tag("t")).taps, 2);
  }
  test::GameFixture game;
  game.templ("pad", {{"name", "Pad"},
                     {"components", {{"control", {{"press", {{"tag", "t"}, {"behaviour", "pressed"}, {"op", "tap"}, {"args", {1}}}}}}}}});
  game.scene("s", json::array());
  try {
    // No world is needed: the argument count is checked while content compiles, before a control
    // could be pressed.
    game.content.check_all();
    FAIL() << "compiled a call given an argument its operation does not take";
  } catch (const LoadError& e) {
    // Looks for the place as well as the reason, so the message must lead to the "args" key and
    // not only to the template.
    EXPECT_NE(std::string(e.what()).find("/press/args: tap takes 0 argument(s)"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sf
