// Scenes include shared fragments: the objects join the scene in place, references cross
// between the scene and its fragments, overrides change values by object path, and a
// mistake in a fragment names the fragment, the place in it and the include. Templates are
// built on other templates the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Builds small scenes, fragments and templates in a GameFixture, loads them and reads the
// resulting objects back, then feeds in faulty includes and bases and checks the text of the
// LoadError. The pointer behaviour is the probe: its speed shows which value won, and its target
// shows which object a reference found. hud_fragment() and add_sparks() supply the content that
// overrides change. The last two tests read the shipped files as plain JSON and look for repeated
// objects, fragments nothing includes and templates that are nearly copies.
class pointer : public Behaviour {
  SF_BEHAVIOUR(pointer)
 public:
  float speed = 1;
  Ref<SceneObject> target;
};
// The names given here are the keys JSON uses under "fields"; an unregistered one, such as the
// "speeed" of a case below, is refused.
const Registration<pointer> reg([](auto& c) {
  c.field("speed", &pointer::speed);
  c.field("target", &pointer::target);
});

// target is an object path, resolved when the scene is built. speed is written out even at its
// default of 1, so an override always has a written value to replace.
nlohmann::json pointing(const char* name, const char* target, float speed = 1) {
  return {{"name", name}, {"behaviours", {{{"class", "pointer"}, {"fields", {{"speed", speed}, {"target", target}}}}}}};
}

// A fragment of two objects: a gauge with a labelled bar, and an object pointing into the scene.
nlohmann::json hud_fragment() {
  // The list holds two roots, so one include brings in more than one object. Aim points at Craft,
  // which the fragment does not contain: a scene including it must supply a Craft or be refused,
  // as the BadFieldInside case shows.
  return {{{"name", "Gauge"},
           {"children", {{{"name", "Bar"}, {"components", {{"label", {{"text", "fuel"}, {"size", 20}}}}}}}}},
          pointing("Aim", "Craft")};
}

using json = nlohmann::json;

// Lists objects without a parent in the world's own order, so a test can check where included
// objects landed and not only that they exist.
std::vector<std::string> root_names(const World& w) {
  std::vector<std::string> out;
  for (const auto& o : w.objects())
    if (!o->transform().parent()) out.push_back(o->name());
  return out;
}

TEST(Fragments, IncludedObjectsJoinInPlaceAndReferencesCrossBothWays) {
  test::GameFixture game;
  game.fragment("fragments/hud.json", hud_fragment());
  game.scene("s", {{{"name", "Craft"}}, {{"include", "fragments/hud.json"}}, pointing("Follower", "Aim")});
  World& w = game.start("s");
  // Gauge and Aim stand where the include stood, between Craft and Follower. Bar is missing
  // because it is a child.
  EXPECT_EQ(root_names(w), (std::vector<std::string>{"Craft", "Gauge", "Aim", "Follower"}));
  // Aim comes from the fragment and finds a scene object; Follower comes from the scene and finds
  // a fragment object. Paths are therefore resolved over the joined scene, not file by file.
  EXPECT_EQ(game.behaviour<pointer>("Aim").target.get(), &game.object("Craft"));
  EXPECT_EQ(game.behaviour<pointer>("Follower").target.get(), &game.object("Aim"));
  EXPECT_EQ(game.object("Gauge/Bar").get<TextLabel>()->text(), "fuel");
}

TEST(Fragments, OverridesChangeValuesByObjectPathAndLeaveTheFragmentAlone) {
  test::GameFixture game;
  game.fragment("fragments/hud.json", hud_fragment());
  // Keys are object paths within the fragment. Behaviours are addressed by class name here, though
  // the fragment writes them as a list, and null takes a written value away instead of setting
  // one.
  nlohmann::json overrides = {{"Gauge/Bar", {{"components", {{"label", {{"text", "ammo"}, {"size", nullptr}}}}}}},
                              {"Aim", {{"behaviours", {{"pointer", {{"fields", {{"speed", 4}}}}}}}}}};
  game.scene("s", {{{"name", "Craft"}}, {{"include", "fragments/hud.json"}, {"overrides", overrides}}});
  // Includes the same fragment without overrides, to show later that the fragment itself was not
  // changed.
  game.scene("plain", {{{"name", "Craft"}}, {{"include", "fragments/hud.json"}}});
  game.start("s");
  const TextLabel& bar = *game.object("Gauge/Bar").get<TextLabel>();
  EXPECT_EQ(bar.text(), "ammo");
  EXPECT_EQ(bar.size, TextLabel{}.size);  // null removed the fragment's value
  EXPECT_EQ(game.behaviour<pointer>("Aim").speed, 4);
  // The override named only speed, so the target written beside it must survive: fields are merged
  // one by one, not replaced as a block.
  EXPECT_EQ(game.behaviour<pointer>("Aim").target.get(), &game.object("Craft"));

  // Loaded second on purpose: had the overrides been written into the fragment, this scene would
  // show "ammo" and 4. The label is looked up again because bar belongs to the scene being left.
  game.world->load_scene_now("plain");
  EXPECT_EQ(game.object("Gauge/Bar").get<TextLabel>()->text(), "fuel");
  EXPECT_EQ(game.behaviour<pointer>("Aim").speed, 1);
}

// A fragment several scenes include is compiled once and shared: each scene's objects still
// get components of their own, as written, and an include with overrides gets its own values.
TEST(Fragments, ScenesSharingAFragmentEachGetTheirOwnComponents) {
  test::GameFixture game;
  game.fragment("fragments/hud.json", hud_fragment());
  game.scene("a", {{{"name", "Craft"}}, {{"include", "fragments/hud.json"}}});
  // The include comes before Craft here, so Aim refers to an object listed after it.
  game.scene("b", {{{"include", "fragments/hud.json"}}, {{"name", "Craft"}}});
  // Overrides the text only, so the label's size must still be the fragment's 20.
  game.scene("c", {{{"name", "Craft"}},
                   {{"include", "fragments/hud.json"},
                    {"overrides", {{"Gauge/Bar", {{"components", {{"label", {{"text", "ammo"}}}}}}}}}}});
  game.start("a");
  TextLabel& bar = *game.object("Gauge/Bar").get<TextLabel>();
  EXPECT_EQ(bar.text(), "fuel");
  EXPECT_EQ(bar.size, 20);
  // A run-time change to one scene's label. Were the component shared with the compiled fragment,
  // the scenes loaded next would show 5 instead of 20.
  bar.size = 5;
  // Ends on "a" again, the scene whose own label was changed, so reloading must also start from
  // the values as written.
  for (const char* scene : {"b", "c", "a"}) {
    SCOPED_TRACE(scene);
    game.world->load_scene_now(scene);
    const TextLabel& built = *game.object("Gauge/Bar").get<TextLabel>();
    EXPECT_EQ(built.text(), std::string(scene) == "c" ? "ammo" : "fuel");
    EXPECT_EQ(built.size, 20);
    EXPECT_EQ(game.behaviour<pointer>("Aim").target.get(), &game.object("Craft"));
  }
}

TEST(Fragments, AnOverrideMayRenameAnObjectWhileAnotherChangesItsChild) {
  test::GameFixture game;
  game.fragment("fragments/hud.json", hud_fragment());
  // Paths use the names the fragment wrote. nlohmann::json keeps object keys sorted, so the
  // "Gauge" entry with the rename comes before "Gauge/Bar", which must still find its object
  // although the result is called Meter/Bar.
  game.scene("s", json::parse(R"([{"name": "Craft"},
    {"include": "fragments/hud.json",
     "overrides": {"Gauge": {"name": "Meter"}, "Gauge/Bar": {"components": {"label": {"text": "ammo"}}}}}])"));
  game.start("s");
  EXPECT_EQ(game.object("Meter/Bar").get<TextLabel>()->text(), "ammo");
}

TEST(Fragments, FragmentsMayIncludeFragments) {
  test::GameFixture game;
  game.fragment("fragments/inner.json", {{{"name", "Inner"}}});
  game.fragment("fragments/outer.json", {{{"name", "Before"}}, {{"include", "fragments/inner.json"}}, {{"name", "After"}}});
  game.scene("s", {{{"include", "fragments/outer.json"}}, {{"name", "Last"}}});
  // The inner include is opened in its place within the outer one, and the scene's own object
  // follows them both.
  EXPECT_EQ(root_names(game.start("s")), (std::vector<std::string>{"Before", "Inner", "After", "Last"}));
}

// One faulty scene. name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores; objects is the whole object list of scene "s".
struct BadInclude {
  const char* name;
  nlohmann::json objects;
  std::vector<const char*> parts;  // each must appear in the message
};
class BadIncludes : public ::testing::TestWithParam<BadInclude> {};

// The same include repeated, for reaching the object limit by number of includes instead of by
// depth.
nlohmann::json includes_of(const char* path, int times) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < times; ++i) list.push_back({{"include", path}});
  return list;
}

// All the faulty fragments are registered in every case, but only scene "s" is loaded, so the
// error looked for is the one its includes lead to.
TEST_P(BadIncludes, AreRefusedWithTheFileAndThePlace) {
  test::GameFixture game;
  game.fragment("fragments/hud.json", hud_fragment());
  // Includes itself directly, the shortest cycle there is.
  game.fragment("fragments/loop.json", {{{"include", "fragments/loop.json"}}});
  game.fragment("fragments/broken.json", {{{"name", "Ok"}}, {{"name", "Bad"}, {"positon", {0, 0, 0}}}});
  // Each including the next twice: a million leaves from twenty small files.
  for (int i = 0; i < 20; ++i) {
    const std::string next = "fragments/double" + std::to_string(i + 1) + ".json";
    game.fragment("fragments/double" + std::to_string(i) + ".json", {{{"include", next}}, {{"include", next}}});
  }
  // Ends the chain. double0 opens to two of double1, and so on for twenty steps, which makes 2^20
  // = 1,048,576 of this object, well over the limit of 200,000.
  game.fragment("fragments/double20.json", {{{"name", "Leaf"}}});
  // The parent and its 1,000 children make 1,001 objects per include. 199 includes give 199,199,
  // still allowed; the 200th gives 200,200, so the refusal must name index 199.
  nlohmann::json crowd = {{"name", "Crowd"}, {"children", nlohmann::json::array()}};
  for (int i = 0; i < 1000; ++i) crowd["children"].push_back({{"name", "C" + std::to_string(i)}});
  game.fragment("fragments/crowd.json", {crowd});
  game.scene("s", GetParam().objects);
  // The world is made before the scene is loaded, so the load that must throw happens alone inside
  // the try.
  game.make_world();
  try {
    game.world->load_scene_now("s");
    FAIL() << "loaded a bad include";
  } catch (const LoadError& e) {
    // Each part is looked for by itself, so the wording between parts is free and their order is
    // not checked.
    for (const char* part : GetParam().parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

// Places in the scene read /objects/N, while places in a fragment count from that fragment's own
// list: /1 is its second object. A fault in a fragment is expected with both, its own place first
// and then the include that led there. NoSuchBehaviour names Gauge because in the fragment only
// Aim has a pointer.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadIncludes,
    ::testing::Values(
        BadInclude{"MissingFragment", {{{"include", "fragments/hdu.json"}}},
                   {"scene s: /objects/0/include", "no fragment \"fragments/hdu.json\""}},
        BadInclude{"NotAPath", {{{"include", 3}}}, {"/objects/0/include", "expected a fragment path"}},
        BadInclude{"UnknownKey", {{{"include", "fragments/hud.json"}, {"override", {}}}},
                   {"/objects/0", "unknown key \"override\""}},
        BadInclude{"NoSuchObject",
                   {{{"include", "fragments/hud.json"}, {"overrides", {{"Gauge/Bra", {{"active", false}}}}}}},
                   {"/objects/0/overrides/Gauge/Bra", "no object at path \"Gauge/Bra\" in fragments/hud.json"}},
        BadInclude{"ChildrenReplacedAndChanged",
                   {{{"include", "fragments/hud.json"},
                     {"overrides", {{"Gauge", {{"children", json::array()}}}, {"Gauge/Bar", {{"active", false}}}}}}},
                   {"/objects/0/overrides/Gauge/Bar", "the override of \"Gauge\" replaces the children this changes"}},
        BadInclude{"NoSuchBehaviour",
                   {{{"include", "fragments/hud.json"}, {"overrides", {{"Gauge", {{"behaviours", {{"pointer", {}}}}}}}}}},
                   {"/objects/0/overrides/Gauge/behaviours/pointer", "has no behaviour pointer"}},
        BadInclude{"SelfInclude", {{{"include", "fragments/loop.json"}}}, {"\"fragments/loop.json\" includes itself"}},
        // More objects than a scene may hold, however they come: refused as soon as the count is
        // passed, not after compiling them all.
        BadInclude{"FragmentsDoublingOver",
                   {{{"include", "fragments/double0.json"}}},
                   {"fragment fragments/double", ": the scene would hold more than 200000 objects with its fragments included",
                    "(included at scene s: /objects/0)"}},
        BadInclude{"ManyChildrenIncludedOften",
                   includes_of("fragments/crowd.json", 250),
                   {"fragment fragments/crowd.json: /0: the scene would hold more than 200000 objects",
                    "(included at scene s: /objects/199)"}},
        // Each include with overrides is a copy of its fragment: refused before the copy is made.
        BadInclude{"ManyCopiesWithOverrides",
                   [] {
                     nlohmann::json list = includes_of("fragments/crowd.json", 250);
                     // Overrides on every include make each a separate copy of 1,001 objects. The
                     // count passes the limit at index 199 as before, but the expected place is
                     // the scene's include and not a spot in the fragment, since the copy is
                     // refused before it exists.
                     for (auto& include : list) include["overrides"] = {{"Crowd", {{"active", false}}}};
                     return list;
                   }(),
                   {"scene s: /objects/199: the scene would hold more than 200000 objects with its fragments included"}},
        // A mistake inside the fragment names the fragment and the place in it, and where it was included.
        BadInclude{"MistakeInside",
                   {{{"name", "A"}}, {{"include", "fragments/broken.json"}}},
                   {"fragment fragments/broken.json: /1", "unknown key \"positon\"", "(included at scene s: /objects/1)"}},
        BadInclude{"BadFieldInside",
                   {{{"include", "fragments/hud.json"}}},
                   {"fragment fragments/hud.json: /1/behaviours/0/fields/target", "no object at path \"Craft\"",
                    "(included at scene s: /objects/0)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A spark with a glowing child; "flare" is a spark renamed, brighter and faster, with its
// child moved; "big_flare" is a flare made larger.
void add_sparks(test::GameFixture& game) {
  // The base values later rows are measured against: speed 2, Glow at height 1 and a label of size
  // 20.
  game.templ("spark", json::parse(R"({"name": "Spark", "tag": "spark",
    "behaviours": [{"class": "pointer", "fields": {"speed": 2}}],
    "children": [{"name": "Glow", "position": [0, 1, 0], "components": {"label": {"text": "glow", "size": 20}}}]})"));
  // Overrides address objects by the base's names, so the child is still "Spark/Glow" although the
  // root becomes Flare. The null size drops the written 20 and leaves the label's own default.
  game.templ("flare", json::parse(R"({"base": "spark", "overrides": {
    "Spark": {"name": "Flare", "behaviours": {"pointer": {"fields": {"speed": 5}}}},
    "Spark/Glow": {"position": [0, 3, 0], "components": {"label": {"size": null}}}}})"));
  // The key is "Flare", the name the object has once flare's own overrides are in: each template
  // in a chain sees its base as finished.
  game.templ("big_flare", json::parse(R"({"base": "flare", "overrides": {"Flare": {"scale": [2, 2, 2]}}})"));
}

TEST(TemplateBases, ATemplateIsItsBaseWithTheOverridesAndTheBaseStaysAsWritten) {
  test::GameFixture game;
  add_sparks(game);
  game.scene("s", json::array());
  World& w = game.start("s");
  // All three live in one world from one set of content, so a base changed by the templates built
  // on it would show in the first row.
  const auto spark = w.instantiate(game.content.find_template("spark"), {0, 0, 0});
  const auto flare = w.instantiate(game.content.find_template("flare"), {0, 0, 0});
  const auto big = w.instantiate(game.content.find_template("big_flare"), {0, 0, 0});
  struct Expect {
    Ref<SceneObject> o;
    const char* name;
    float speed, glow_y, scale, label_size;
  };
  // The third row differs from the second in scale alone: big_flare takes speed 5, height 3 and
  // the default label size from flare, which it never repeats.
  for (const Expect& e : {Expect{spark, "Spark", 2, 1, 1, 20}, Expect{flare, "Flare", 5, 3, 1, TextLabel{}.size},
                          Expect{big, "Flare", 5, 3, 2, TextLabel{}.size}}) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.o->name(), e.name);
    // No override touches the tag, so it comes through both steps of the chain unchanged even
    // where the name does not.
    EXPECT_EQ(e.o->tag(), "spark");
    EXPECT_EQ(e.o->get<pointer>()->speed, e.speed);
    EXPECT_EQ(e.o->transform().local_scale().x, e.scale);
    // An ASSERT because child(0) is read next. One child also means that overriding Glow changed
    // the base's child and did not add another.
    ASSERT_EQ(e.o->transform().child_count(), 1);
    const SceneObject& glow = e.o->transform().child(0).object();
    // The position is local to the parent, so big_flare's doubled scale leaves it at 3.
    EXPECT_EQ(glow.transform().local_position().y, e.glow_y);
    EXPECT_EQ(glow.get<TextLabel>()->text(), "glow");
    EXPECT_EQ(glow.get<TextLabel>()->size, e.label_size);
  }
}

// One faulty template. object is the whole template and is registered as "bad", the name the
// expected messages refer to.
struct BadBase {
  const char* name;
  json object;
  std::vector<const char*> parts;  // each must appear in the message
};
class BadBases : public ::testing::TestWithParam<BadBase> {};

TEST_P(BadBases, AreRefusedWithTheFileAndThePlace) {
  test::GameFixture game;
  add_sparks(game);
  // These two name each other, so the cycle closes after two steps and is not visible in either
  // file alone.
  game.templ("loop", {{"base", "loop_back"}});
  game.templ("loop_back", {{"base", "loop"}});
  game.templ("broken", json::parse(R"({"name": "Broken", "behaviours": [{"class": "pointer", "fields": {"speeed": 1}}]})"));
  // Sits between "broken" and "bad" so that the message has a chain to spell out. It has no fault
  // of its own.
  game.templ("on_broken", {{"base", "broken"}});
  game.templ("bad", GetParam().object);
  try {
    // Throws while compiling templates; no world or scene is involved. The looping and broken
    // templates are registered in every case, so each case looks for its own text and not for a
    // whole message.
    game.content.check_all();
    FAIL() << "compiled a bad base";
  } catch (const LoadError& e) {
    for (const char* part : GetParam().parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

// A fault in the merged object is reported against the template at the bottom of the chain. In
// BadOverrideValue the misspelt key is written in "bad", which is built on flare and so on spark,
// yet the message starts with spark and then lists flare and bad. BaseLosesItsName works the same
// way: null removes the name, and the merged spark is what lacks one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBases,
    ::testing::Values(
        BadBase{"MissingBase", {{"base", "sprak"}}, {"template bad: /base", "no template \"sprak\""}},
        BadBase{"NotAName", {{"base", 3}}, {"template bad: /base", "expected a template name"}},
        BadBase{"UnknownKey", {{"base", "spark"}, {"name", "Mine"}},
                {"template bad", "unknown key \"name\" (expected one of: base, overrides)"}},
        BadBase{"NoSuchObject", {{"base", "spark"}, {"overrides", {{"Spark/Glwo", {{"active", false}}}}}},
                {"template bad: /overrides/Spark/Glwo", "no object at path \"Spark/Glwo\" in template spark"}},
        BadBase{"OverridesNotAnObject", {{"base", "spark"}, {"overrides", json::array()}},
                {"template bad: /overrides", "expected {\"object path\""}},
        BadBase{"BaseLosesItsName", {{"base", "spark"}, {"overrides", {{"Spark", {{"name", nullptr}}}}}},
                {"template spark: missing \"name\" (as the base of template bad)"}},
        BadBase{"BasedOnItself", {{"base", "loop"}}, {"\"loop\" is based on itself"}},
        // A mistake in the base, or brought in by an override, names the base's file and
        // place and the template it is the base of.
        BadBase{"MistakeInBase", {{"base", "broken"}},
                {"template broken: /behaviours/0/fields/speeed", "(as the base of template bad)"}},
        // Through a chain of bases, every template on the way, nearest the fault first.
        BadBase{"BadOverrideValue", {{"base", "flare"}, {"overrides", {{"Flare", {{"positon", {0, 0, 0}}}}}}},
                {"template spark: ", "unknown key \"positon\"",
                 "(as the base of template flare, itself the base of template bad)"}},
        BadBase{"MistakeDeepInAChain", {{"base", "on_broken"}},
                {"template broken: /behaviours/0/fields/speeed",
                 "(as the base of template on_broken, itself the base of template bad)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shipped files write no object twice: shared objects live in one fragment.
TEST(ShippedContent, NoObjectIsWrittenTwiceAndEveryFragmentIsUsed) {
  const auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  namespace fs = std::filesystem;
  // The files are read as raw JSON because the rule is about what is written; once includes are
  // opened, shared objects would appear in several scenes by design.
  const fs::path root = fs::path(SKYFRONT_SOURCE_DIR) / "content";
  std::map<std::string, std::string> seen;  // object as written -> where
  std::set<std::string> included;
  // A std::function because the walk calls itself for children. It fills seen and included by
  // reference, and both must outlive every call.
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& o,
                                                                             const std::string& where) {
    if (!o.is_object()) return;
    if (o.contains("include")) included.insert(o["include"].get<std::string>());
    // Objects with none of these keys may repeat: a bare name and position is too little to be
    // worth a fragment.
    if (o.contains("components") || o.contains("behaviours") || o.contains("children")) {
      // dump() writes keys in sorted order, so two objects that differ only in key order count as
      // the same. emplace keeps the first entry, which is how the message can name the earlier
      // place.
      auto [it, fresh] = seen.emplace(o.dump(), where);
      EXPECT_TRUE(fresh) << where << " repeats " << it->second;
    }
    if (auto c = o.find("children"); c != o.end())
      for (const auto& child : *c) walk(child, where + "/" + child.value("name", "?"));
  };
  for (const char* folder : {"scenes", "fragments", "templates"})
    for (const auto& e : fs::directory_iterator(root / folder)) {
      const nlohmann::json j = parse_json_file(e.path().string());
      // A file may hold an object with an "objects" list, a bare list or a single object. Both
      // branches refer into j, so j must stay alive while list is used.
      const nlohmann::json& list = j.is_object() && j.contains("objects") ? j["objects"] : j;
      if (list.is_array())
        for (const auto& o : list) walk(o, e.path().filename().string() + ":" + o.value("name", "include"));
      else
        walk(list, e.path().filename().string());
    }
  // Must follow the walk, which collects the includes of all three folders. The comparison is by
  // text, so an include has to be spelt "fragments/" plus the file name to count.
  for (const auto& e : fs::directory_iterator(root / "fragments"))
    EXPECT_TRUE(included.count("fragments/" + e.path().filename().string())) << e.path() << " is included nowhere";
}

// Values by place in a template as written ("/components/collider/radius" = 120); lists of
// numbers count as one value.
void values_of(const json& j, const std::string& at, std::set<std::string>& out) {
  // Adds one entry per value, with the path built up key by key. An empty object adds nothing.
  if (j.is_object()) {
    for (auto& [key, value] : j.items()) values_of(value, at + "/" + key, out);
  } else if (j.is_array() && !j.empty() && j[0].is_structured()) {
    // The first element decides for the whole list. The index is part of the path, so equal
    // children at different positions do not count as shared.
    for (std::size_t i = 0; i < j.size(); ++i) values_of(j[i], at + "/" + std::to_string(i), out);
  } else {
    // Reached by plain values, lists of plain values and empty lists. A position gives a single
    // entry such as "/children/0/position = [0,1,0]", so one changed coordinate makes the whole
    // value differ.
    out.insert(at + " = " + j.dump());
  }
}

// A template that is mostly another one is written on it as its base, with what differs.
TEST(ShippedContent, NoTemplateWrittenOutSharesMostOfItsValuesWithAnother) {
  namespace fs = std::filesystem;
  std::map<std::string, std::set<std::string>> written;
  for (const auto& e : fs::directory_iterator(fs::path(SKYFRONT_SOURCE_DIR) / "content/templates")) {
    const json t = parse_json_file(e.path().string());
    // written gains an entry only when the test holds, so templates already built on a base take
    // no part in the comparison.
    if (!t.contains("base")) values_of(t, "", written[e.path().stem().string()]);
  }
  // b starts after a, so each pair is compared once and no template is compared with itself.
  for (auto a = written.begin(); a != written.end(); ++a)
    for (auto b = std::next(a); b != written.end(); ++b) {
      std::size_t shared = 0;
      for (const auto& v : a->second) shared += b->second.count(v);
      // At most half of the smaller template may be shared. With 10 and 30 values, 5 shared pass
      // (10 against 10) and 6 fail (12 against 10). Measuring by the smaller one catches a short
      // template almost wholly contained in a long one.
      EXPECT_LE(shared * 2, std::min(a->second.size(), b->second.size()))
          << a->first << " and " << b->first << " share " << shared << " values: write one on the other as its base";
    }
}

}  // namespace
}  // namespace sf
