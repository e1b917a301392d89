// Scene and template files: values reach the fields, references resolve by path, and a
// bad file is refused with the file, the place in it and what was expected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

// Loads scenes and templates, some built as JSON in memory and some written to a temporary folder,
// then checks the resulting objects, fields, dumps and error texts. The probe behaviour has fields
// of several kinds, and its registration makes each one reachable from JSON by name, so one scene
// can exercise number, flag, vector, template and reference conversion together. Several tests
// share the same two-object scene and vary only the fields of the first object. Malformed scenes
// go through a table of cases, each giving the place and the message that the thrown error must
// contain.
class holder : public Behaviour {
  SF_BEHAVIOUR(holder)
 public:
  float speed = 7;  // a default on creation, replaced by a scene value
  int count = 0;
  bool flag = false;
  vec3 offset{0};
  Ref<SceneObject> target;
  Ref<holder> peer;
  Ref<TextLabel> label;
  Template spawn;
  TransformRef muzzle;
  std::vector<Ref<SceneObject>> list;
  // Registered with own instead of field: a scene that sets it is refused (case OwnField), yet a
  // dump still lists it.
  Ref<RigidBody> own_body;
  // Adds rather than assigns, so a call that ran twice would show in the total.
  void poke(int n) { count += n; }
};
// A namespace-scope object, so its constructor registers the class before any test runs and scenes
// can then name it by the string "holder". The strings given here are the keys used in "fields"
// and the names taken by call_op.
const Registration<holder> reg([](auto& c) {
  c.field("speed", &holder::speed);
  c.field("count", &holder::count);
  c.field("flag", &holder::flag);
  c.field("offset", &holder::offset);
  c.field("target", &holder::target);
  c.field("peer", &holder::peer);
  c.field("label", &holder::label);
  c.field("spawn", &holder::spawn);
  c.field("muzzle", &holder::muzzle);
  c.field("list", &holder::list);
  c.own("own_body", &holder::own_body);
  c.op("poke", &holder::poke);
});

// Returns an array of two roots. A carries the given fields and has a child Muzzle at z 5; B has a
// text label and a holder with no fields. Reference tests can therefore point at a root ("B"), a
// child ("A/Muzzle") or an object that lacks a component (A has no label).
nlohmann::json with_holder(nlohmann::json fields) {
  return {{{"name", "A"},
           {"behaviours", {{{"class", "holder"}, {"fields", fields}}}},
           {"children", {{{"name", "Muzzle"}, {"position", {0, 0, 5}}}}}},
          {{"name", "B"}, {"tag", "bee"}, {"components", {{"label", {{"text", "hi"}}}}},
           {"behaviours", {{{"class", "holder"}}}}}};
}

TEST(SceneFiles, ValuesAndReferencesReachTheFields) {
  test::GameFixture game;
  // The template has to exist under this name, because a spawn field that names an unknown
  // template is refused (case MissingTemplate).
  game.templ("shot", {{"name", "Shot"}});
  game.scene("s", with_holder({{"speed", 2.5},
                               {"count", 3},
                               {"flag", true},
                               {"offset", {1, 2, 3}},
                               {"target", "B"},
                               {"peer", "B"},
                               {"label", "B"},
                               {"spawn", "shot"},
                               {"muzzle", "A/Muzzle"},
                               {"list", {"B", "A/Muzzle"}}}));
  game.start("s");
  auto& a = game.behaviour<holder>("A");
  EXPECT_FLOAT_EQ(a.speed, 2.5f);
  EXPECT_EQ(a.count, 3);
  EXPECT_TRUE(a.flag);
  EXPECT_EQ(a.offset, vec3(1, 2, 3));
  EXPECT_EQ(a.target->name(), "B");
  // Compared by address: the path "B" names an object, but a field of type Ref<holder> must end up
  // at the holder on that object.
  EXPECT_EQ(&*a.peer, &game.behaviour<holder>("B"));
  EXPECT_EQ(a.label->text(), "hi");
  EXPECT_EQ(a.spawn.name, "shot");
  // A has no position of its own, so the child's local z of 5 is also its world z.
  EXPECT_FLOAT_EQ(a.muzzle->position().z, 5);
  ASSERT_EQ(a.list.size(), 2u);
  EXPECT_FLOAT_EQ(game.behaviour<holder>("B").speed, 7) << "no scene value keeps the default";
}

// Every instance is a fresh copy of the one compiled template: references point into the
// instance's own objects, and changing one instance leaves the next untouched.
TEST(Prototypes, EachInstanceIsAFreshCopyWithItsOwnReferences) {
  // The first instance is altered through a number, a list and a component before the second is
  // made. If instances shared any of these with the template, the second would show 99, an empty
  // list or "spent" instead of 3, one entry and "ready".
  test::GameFixture game;
  game.templ("gun", {{"name", "Gun"},
                     {"components", {{"label", {{"text", "ready"}}}}},
                     {"behaviours", {{{"class", "holder"}, {"fields", {{"speed", 3}, {"muzzle", "Gun/Muzzle"},
                                                                         {"label", "Gun"}, {"list", {"Gun/Muzzle"}}}}}}},
                     {"children", {{{"name", "Muzzle"}, {"position", {0, 0, 5}}}}}});
  // The empty array is spelled out because empty braces would make a JSON null, not a scene
  // without objects.
  game.scene("s", nlohmann::json::array());
  World& w = game.start("s");
  const Template gun = game.content.find_template("gun");
  SceneObject& first = *w.instantiate(gun, {100, 0, 0});
  holder& a = *first.get<holder>();
  a.speed = 99;
  a.list.clear();
  a.label->set_text("spent");
  SceneObject& second = *w.instantiate(gun, {-100, 0, 0});
  holder& b = *second.get<holder>();
  EXPECT_FLOAT_EQ(b.speed, 3);
  // Both instances have a Muzzle, so a name could not tell them apart; the address shows that the
  // path was resolved inside the second one.
  EXPECT_EQ(&b.muzzle.object()->transform(), second.transform().children().at(0));
  // The child has local x 0, so its world x is that of its own instance: -100 here, where the
  // first instance's muzzle would give 100.
  EXPECT_FLOAT_EQ(b.muzzle->position().x, -100);
  ASSERT_EQ(b.list.size(), 1u);
  EXPECT_EQ(b.list[0].get(), b.muzzle.object().get());
  EXPECT_EQ(b.label->text(), "ready");
  EXPECT_EQ(&b.label->object(), &second);
  EXPECT_EQ(second.template_name(), "gun");
}

// Loading content compiles every scene and template: a mistake in a template that no scene
// has created yet is refused before play starts.
TEST(Prototypes, LoadingContentChecksTemplatesNothingHasCreatedYet) {
  const auto dir = std::filesystem::temp_directory_path() / "skyfront-prototypes";
  // Clears what an earlier run may have left, since FAIL() returns from the test before the
  // removal at its end.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the load reads them.
  std::ofstream(dir / "build.json") << R"({"scenes": ["s"]})";
  std::ofstream(dir / "scenes" / "s.json") << R"({"objects": [{"name": "A"}]})";
  // The scene above never mentions this template, so the error can only come from checking
  // templates as part of the load. The class and field are valid; only the path "Spark/Nothing"
  // leads nowhere.
  std::ofstream(dir / "templates" / "spark.json")
      << R"({"name": "Spark", "behaviours": [{"class": "holder", "fields": {"target": "Spark/Nothing"}}]})";
  try {
    Content::load(dir.string());
    FAIL() << "loaded a bad template";
  } catch (const LoadError& e) {
    const std::string m = e.what();
    // A template file holds a single object at its top, so the place starts at /behaviours, with
    // no /objects/0 before it as in a scene. The search skips the folder part of the file name.
    EXPECT_NE(m.find("spark.json: /behaviours/0/fields/target: no object at path \"Spark/Nothing\""), std::string::npos) << m;
  }
  std::filesystem::remove_all(dir);
}

// A content folder: every .json file of scenes/ and templates/ by its name, of fragments/
// and resources/ and the folders under them by its path; other files, a hidden ".json" and a
// link to a folder inside are left alone, and a folder where a file should be is refused.
TEST(ContentFolder, EveryJsonFileIsReadByItsPathAndNothingElse) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / "skyfront-content-folder";
  fs::remove_all(dir);
  // create_directories makes the parents too. No templates folder is made, so this load also shows
  // that a content folder may do without one.
  for (const char* sub : {"scenes", "fragments/deep", "resources/skies"}) fs::create_directories(dir / sub);
  std::ofstream(dir / "build.json") << R"({"scenes": ["s"]})";
  std::ofstream(dir / "scenes" / "s.json") << R"({"objects": [{"include": "fragments/deep/bar.json"}]})";
  // Neither this text nor the one in ".json" would parse, so a load that tried to read either
  // would throw; the load succeeding is already part of the check.
  std::ofstream(dir / "scenes" / "notes.txt") << "not JSON";
  std::ofstream(dir / "scenes" / ".json") << "not JSON either";
  std::ofstream(dir / "fragments" / "deep" / "bar.json") << R"([{"name": "Bar"}])";
  // The same bar.json can now be reached by two paths, but only the one through the real folder
  // may be registered.
  fs::create_directory_symlink(dir / "fragments" / "deep", dir / "fragments" / "linked");
  std::ofstream(dir / "resources" / "skies" / "dusk.json") << R"({"kind": "material", "floats": {"_Rotation": 0}})";

  const auto content = Content::load(dir.string());
  EXPECT_TRUE(content->has_scene("s"));
  EXPECT_FALSE(content->has_scene("notes"));
  // Stripping the extension from ".json" as plain text would leave an empty name, so a scene
  // registered by mistake would be found under "".
  EXPECT_FALSE(content->has_scene(""));
  ASSERT_NE(content->fragment("fragments/deep/bar.json"), nullptr);
  EXPECT_EQ(content->fragment("fragments/deep/bar.json")->file, (dir / "fragments" / "deep" / "bar.json").string());
  EXPECT_EQ(content->fragment("fragments/linked/bar.json"), nullptr);
  // A resource goes by its path below resources/ without the extension, while a fragment keeps its
  // whole path with the folder and ".json".
  EXPECT_NE(content->resource("skies/dusk"), nullptr);
  EXPECT_TRUE(content->settings().empty());

  // Added only after the successful load above, because from here on every load of this folder
  // must fail.
  fs::create_directory(dir / "scenes" / "odd.json");
  try {
    Content::load(dir.string());
    FAIL() << "read a folder as a scene file";
  } catch (const LoadError& e) {
    // The whole message is compared. It holds no place within the file, since the failure is about
    // the entry itself and not its content.
    EXPECT_EQ(std::string(e.what()), (dir / "scenes" / "odd.json").string() + ": not a regular file (a folder)");
  }
  fs::remove_all(dir);
}

// build.json names each scene of the build order once, each with its file: a name listed
// twice would leave one of the two places unreachable by its index, so it is refused with
// both places, like a name without a file.
TEST(ContentFolder, BuildOrderNamesEachSceneOnceAndEachWithAFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* build;
    const char* message;  // after "<folder>/build.json: "
  };
  // The first two cases differ in where the earlier listing stands: with "b", "a", "a" the repeat
  // at 2 must point back to 1, so a message that always named the first entry would fail. A
  // missing file is reported by scene name, without a place in the list.
  const Case cases[] = {
      {R"({"scenes": ["a", "b", "a"]})", "/scenes/2: scene \"a\" is listed twice in the build order (also at /scenes/0)"},
      {R"({"scenes": ["b", "a", "a"]})", "/scenes/2: scene \"a\" is listed twice in the build order (also at /scenes/1)"},
      {R"({"scenes": ["a", "c"]})", "scene \"c\" has no file scenes/c.json"},
  };
  // The process id keeps test processes running at the same time from deleting or rewriting each
  // other's folder.
  const auto dir = fs::temp_directory_path() / ("skyfront-build-order-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "a.json") << R"({"objects": [{"name": "A"}]})";
  std::ofstream(dir / "scenes" / "b.json") << R"({"objects": [{"name": "B"}]})";
  for (const Case& c : cases) {
    // Opening the stream truncates the file, so each case fully replaces the build order of the
    // one before.
    std::ofstream(dir / "build.json") << c.build;
    try {
      Content::load(dir.string());
      // Unlike FAIL(), this records the failure without returning, so the remaining cases still
      // run.
      ADD_FAILURE() << "loaded " << c.build;
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), (dir / "build.json").string() + ": " + c.message) << c.build;
    }
  }
  std::ofstream(dir / "build.json") << R"({"scenes": ["b", "a"]})";
  // The order is deliberately not alphabetical: "a" is listed second and gets index 1, where
  // sorting by file name would give 0.
  EXPECT_EQ(Content::load(dir.string())->scene_index("a"), 1);
  fs::remove_all(dir);
}

TEST(SceneFiles, DumpShowsEveryRegisteredField) {
  test::GameFixture game;
  // 2.5 has an exact binary form, so the float field can be compared with the double literal for
  // plain equality below.
  game.scene("s", with_holder({{"speed", 2.5}, {"target", "B"}}));
  game.start("s");
  auto dump = dump_world(*game.world);
  EXPECT_EQ(dump["scene"]["name"], "s");
  const auto& a = dump["objects"][0];
  EXPECT_EQ(a["name"], "A");
  EXPECT_EQ(a["behaviours"][0]["class"], "holder");
  EXPECT_EQ(a["behaviours"][0]["fields"]["speed"], 2.5);
  // A reference is dumped as the path of its object, the same form in which the scene gave it.
  EXPECT_EQ(a["behaviours"][0]["fields"]["target"], "B");
  // The scene may not set this field and nothing else has, so it appears as null instead of being
  // left out.
  EXPECT_TRUE(a["behaviours"][0]["fields"]["own_body"].is_null());
  EXPECT_TRUE(a["rotation"].contains("euler"));
}

TEST(SceneFiles, BoundOperationsAreCalledByName) {
  test::GameFixture game;
  // An explicit empty object, so that "fields" is present but sets nothing and count starts from
  // its default 0.
  game.scene("s", with_holder(nlohmann::json::object()));
  World& w = game.start("s");
  // The arguments are a JSON array matched to the method's parameters: poke(4) raises count from 0
  // to 4.
  EXPECT_TRUE(w.call_op(w.find("A"), "holder", "poke", {4}));
  EXPECT_EQ(game.behaviour<holder>("A").count, 4);
  // The three refused calls fail at different points: an argument that is no int, an operation
  // that was never bound, and a reference to no object. Each returns false instead of throwing.
  EXPECT_FALSE(w.call_op(w.find("A"), "holder", "poke", {"four"}));
  EXPECT_FALSE(w.call_op(w.find("A"), "holder", "nope", nlohmann::json::array()));
  EXPECT_FALSE(w.call_op(w.find("nobody"), "holder", "poke", {1}));
  // One failure event for each refused call; the successful one adds none.
  EXPECT_EQ(game.of("failure").size(), 3u);
}

struct BadFile {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits only.
  const char* name;
  nlohmann::json objects;
  // Searched for anywhere in the message, so a case may leave out the leading /objects/0.
  const char* place;
  const char* message;
};

class BadSceneFile : public ::testing::TestWithParam<BadFile> {};

// The world is made before the try block, so only an error thrown by the scene load itself can
// satisfy the test. Scene, place and message are searched for separately, which leaves the wording
// between them free.
TEST_P(BadSceneFile, IsRefusedWithThePlaceAndWhatWasExpected) {
  test::GameFixture game;
  game.templ("shot", {{"name", "Shot"}});
  game.scene("s", GetParam().objects);
  game.make_world();
  try {
    game.world->load_scene_now("s");
    FAIL() << "loaded a bad file";
  } catch (const LoadError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("scene s"), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().place), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().message), std::string::npos) << m;
  }
}

// Calls json::array because braces around one JSON value can be read as a copy of that value
// instead of an array holding it.
nlohmann::json one(nlohmann::json o) { return nlohmann::json::array({std::move(o)}); }

// Each case breaks one rule and keeps the rest valid, so the expected error is the one reached.
// ComponentMissing, for example, points label at A, which exists but has no text label, so the
// path resolves and only the component check can fail. Lists of valid names are matched by their
// beginning alone, so adding a later name need not change the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneFile,
    ::testing::Values(
        BadFile{"NoName", one({{"tag", "x"}}), "/objects/0", "missing \"name\""},
        BadFile{"UnknownKey", one({{"name", "A"}, {"positon", {1, 2, 3}}}), "/objects/0", "unknown key \"positon\""},
        BadFile{"BadVector", one({{"name", "A"}, {"position", {1, 2}}}), "/objects/0/position", "expected a vector"},
        BadFile{"UnknownClass", one({{"name", "A"}, {"behaviours", {{{"class", "nosuch"}}}}}),
                "/objects/0/behaviours/0/class", "unknown behaviour class \"nosuch\""},
        BadFile{"UnknownField", with_holder({{"sped", 1}}), "/objects/0/behaviours/0/fields/sped", "has no field \"sped\""},
        BadFile{"OwnField", with_holder({{"own_body", "A"}}), "fields/own_body", "not set by scenes"},
        BadFile{"WrongType", with_holder({{"speed", "fast"}}), "fields/speed", "expected float, got the string \"fast\""},
        BadFile{"IntFromFloat", with_holder({{"count", 1.5}}), "fields/count", "expected int"},
        BadFile{"DanglingPath", with_holder({{"target", "Nobody/Here"}}), "fields/target", "no object at path \"Nobody/Here\""},
        BadFile{"MissingTemplate", with_holder({{"spawn", "nosuch"}}), "fields/spawn", "no template named \"nosuch\""},
        BadFile{"ComponentMissing", with_holder({{"label", "A"}}), "fields/label", "expected an object with a text label"},
        BadFile{"UnknownComponent", one({{"name", "A"}, {"components", {{"lazer", {}}}}}), "/objects/0/components/lazer",
                "unknown component kind"},
        BadFile{"BadCollider", one({{"name", "A"}, {"components", {{"collider", {{"shape", "cone"}}}}}}),
                "components/collider/shape", "expected \"box\", \"sphere\" or \"capsule\""},
        BadFile{"BadBinding",
                one({{"name", "A"},
                     {"components", {{"control", {{"press", {{"tag", "x"}, {"behaviour", "holder"}, {"op", "nope"}}}}}}}}),
                "components/control/press", "has no bound operation \"nope\""},
        // Every component reads through its table: the place names the key, whatever its kind.
        BadFile{"BadColour", one({{"name", "A"}, {"components", {{"label", {{"color", {1, 1, 1}}}}}}}),
                "/objects/0/components/label/color", "expected a colour [r, g, b, a]"},
        BadFile{"BadAnchor", one({{"name", "A"}, {"components", {{"label", {{"anchor", {0.5, "top"}}}}}}}),
                "/objects/0/components/label/anchor", "expected an anchor [x, y]"},
        BadFile{"BadRect", one({{"name", "A"}, {"components", {{"gauge", {{"rect", {0, 0, 1}}}}}}}),
                "/objects/0/components/gauge/rect", "expected a rectangle [x, y, width, height]"},
        BadFile{"MeshWithoutMesh", one({{"name", "A"}, {"components", {{"mesh", {{"tint", {1, 1, 1}}}}}}}),
                "/objects/0/components/mesh", "missing \"mesh\""},
        BadFile{"UnknownComponentKey", one({{"name", "A"}, {"components", {{"camera", {{"fog", 1}}}}}}),
                "/objects/0/components/camera", "unknown key \"fog\" (expected one of: far, fog_color, fog_end, fog_start, fov"},
        BadFile{"CallWithoutOp",
                one({{"name", "A"}, {"components", {{"control", {{"hold", {{{"tag", "x"}, {"behaviour", "holder"}}}}}}}}}),
                "/objects/0/components/control/hold/0", "missing \"op\""},
        BadFile{"MassNotAbove0", one({{"name", "A"}, {"components", {{"rigidbody", {{"mass", 0}}}}}}),
                "/objects/0/components/rigidbody/mass", "expected a mass above 0"},
        // A misspelt art name would draw nothing or stay silent: refused with the names that exist.
        BadFile{"UnknownMesh", one({{"name", "A"}, {"components", {{"mesh", {{"mesh", "crat"}}}}}}),
                "/objects/0/components/mesh/mesh", "unknown mesh \"crat\" (meshes: asteroid, "},
        BadFile{"UnknownVariant",
                one({{"name", "A"}, {"components", {{"mesh", {{"mesh", "asteroid"}, {"variants", {"asteroid2", "rok"}}}}}}}),
                "components/mesh/variants/1", "unknown mesh \"rok\""},
        BadFile{"UnknownClip", one({{"name", "A"}, {"components", {{"audio", {{"clip", "shoot"}}}}}}),
                "components/audio/clip", "unknown clip \"shoot\" (clips: alarm, click, "},
        BadFile{"UnknownSky", one({{"name", "A"}, {"components", {{"camera", {{"sky", "Skybox2_12"}}}}}}),
                "components/camera/sky", "unknown sky \"Skybox2_12\" (skies: "}),
    [](const auto& info) { return std::string(info.param.name); });

// A path names the first root of its first name, then the first child of each next name
// under the one before; a final "/" adds nothing, an empty name matches no object.
TEST(SceneFiles, PathsNameTheFirstObjectOfEachName) {
  struct Case {
    const char* path;
    // Zero can stand for "none" because no object that a case should find has a world x of 0.
    float x;  // the world x of the object it names; 0 when it names none
  };
  // Twin gives 10, the first root of that name, not 20; Twin/Kid is 10 + 1 = 11; Lone/Kid is 30 +
  // 2 = 32, its first Kid, not 33. Twin/Only fails although the second Twin has such a child: once
  // the first Twin is chosen, the search does not go back. Kid alone fails because a path starts
  // at a root.
  const Case cases[] = {{"Twin", 10}, {"Twin/Kid", 11}, {"Twin/", 10}, {"Twin/Kid/", 11}, {"Lone/Kid", 32},
                        {"Twin/Only", 0}, {"/Twin", 0}, {"Twin//Kid", 0}, {"", 0}, {"Kid", 0}};
  for (const Case& c : cases) {
    // The quotes make the empty path and a trailing slash visible in a failure report.
    SCOPED_TRACE(std::string("\"") + c.path + "\"");
    // A fresh game for each case, since a refused load must not affect the next one.
    test::GameFixture game;
    game.scene("s", {{{"name", "Twin"}, {"position", {10, 0, 0}}, {"children", {{{"name", "Kid"}, {"position", {1, 0, 0}}}}}},
                     {{"name", "Twin"},
                      {"position", {20, 0, 0}},
                      {"children", {{{"name", "Kid"}, {"position", {1, 0, 0}}}, {{"name", "Only"}}}}},
                     {{"name", "Lone"},
                      {"position", {30, 0, 0}},
                      {"children", {{{"name", "Kid"}, {"position", {2, 0, 0}}}, {{"name", "Kid"}, {"position", {3, 0, 0}}}}}},
                     {{"name", "H"}, {"behaviours", {{{"class", "holder"}, {"fields", {{"target", c.path}}}}}}}});
    if (c.x == 0) {
      // One unresolved reference refuses the whole scene; the field is not just left empty.
      EXPECT_THROW(game.start("s"), LoadError);
      continue;
    }
    game.start("s");
    const Ref<SceneObject> target = game.behaviour<holder>("H").target;
    // Stops here if the reference is dead, as the next line follows it.
    ASSERT_TRUE(target.alive());
    EXPECT_FLOAT_EQ(target->transform().position().x, c.x);
  }
}

TEST(SceneFiles, SyntaxErrorNamesLineAndColumn) {
  const auto path = std::filesystem::temp_directory_path() / "skyfront-bad.json";
  // The comma before the closing brace is not valid JSON, and it stands on the third line of the
  // text.
  std::ofstream(path) << "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}\n";
  try {
    parse_json_file(path.string());
    FAIL();
  } catch (const LoadError& e) {
    // Only the line number is pinned; the column after the second colon may be any.
    EXPECT_NE(std::string(e.what()).find("skyfront-bad.json:3:"), std::string::npos) << e.what();
  }
  std::filesystem::remove(path);
}

TEST(Objects, FindByTagSeesActiveObjectsOnlyAndIsCaseSensitive) {
  test::GameFixture game;
  game.scene("s", {{{"name", "P"}, {"tag", "Player"}}, {{"name", "Q"}, {"tag", "hidden"}, {"active", false}}});
  World& w = game.start("s");
  EXPECT_TRUE(w.find_with_tag("Player").alive());
  EXPECT_FALSE(w.find_with_tag("player").alive());
  EXPECT_FALSE(w.find_with_tag("hidden").alive());
  // Finding by path reaches an inactive object, unlike finding by tag. Once active, it is found by
  // the tag it has had since loading, without setting that tag again.
  w.find_path("Q")->set_active(true);
  EXPECT_TRUE(w.find_with_tag("hidden").alive());
}

// Time is stopped before the load is asked for, so the test also shows that a pending load does
// not wait for game time to pass.
TEST(Scenes, LoadKeepsSurvivorsAndTheTimeScale) {
  test::GameFixture game;
  game.scene("a", {{{"name", "Keeper"}}, {{"name", "Local"}}});
  game.scene("b", {{{"name", "Other"}}});
  World& w = game.start("a");
  w.dont_destroy_on_load(*w.find("Keeper"));
  // Kept across the load so that it can be asked afterwards whether this very object is gone, not
  // merely whether the name is no longer found.
  Ref<SceneObject> local = w.find("Local");
  w.set_time_scale(0);
  w.load_scene("b");
  EXPECT_EQ(w.scene_name(), "a") << "a load takes effect after the frame";
  game.frames(1);
  EXPECT_EQ(w.scene_name(), "b");
  // Scene "b" was added second, so its index is 1.
  EXPECT_EQ(w.scene_index(), 1);
  EXPECT_TRUE(w.find("Keeper").alive());
  EXPECT_FALSE(local.alive());
  EXPECT_TRUE(w.find("Other").alive());
  EXPECT_FLOAT_EQ(w.time_scale(), 0);
}

}  // namespace
}  // namespace sf
