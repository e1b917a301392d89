// The headless runner end to end: a fixture content folder, a script of inputs, the trace
// and the dump; and its refusals of bad arguments and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/runtime/runner.h"
#include "engine/runtime/command_line.h"
#include "engine/core/world.h"
#include "engine/runtime/script.h"
#include "support/game_fixture.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Gives the runner tests something to act on and something to read back. A script calls its
// operations by name or sets inputs, update() samples those inputs, and the registered fields then
// appear in the dump, where a test compares them. Label and spark have to be set before add()
// runs, because it uses both.
class runner_probe : public Behaviour {
  SF_BEHAVIOUR(runner_probe)
 public:
  Template spark;
  Ref<TextLabel> label;
  int total = 0;
  float axis_seen = 0;
  bool fire_held = false;
  int r_presses = 0;
  void add(int n) {
    total += n;
    label->set_text(std::to_string(total));
    // The new total is used as the x position, so calls of 1 and then 2 place their sparks at x =
    // 1 and x = 3. Each call creates exactly one object, which lets a test count calls from the
    // trace.
    world().instantiate(spark, {float(total), 0, 0});
  }
  void next() { world().load_scene("second"); }
  // Axis and button are overwritten on each update, so a dump holds the state of the last one. The
  // key is counted instead, since a press of one frame would be gone by the time the dump is
  // written.
  void update() override {
    axis_seen = world().input().axis("Horizontal");
    fire_held = world().input().button("Fire1");
    if (world().input().key_down("R")) ++r_presses;
  }
};
// The names given here are the ones scripts and dumps use: "op" in a script entry must match a
// bound operation, and the fields are looked up by these strings in the dump.
const Registration<runner_probe> reg([](auto& c) {
  c.field("spark", &runner_probe::spark);
  c.field("label", &runner_probe::label);
  c.own("total", &runner_probe::total);
  c.own("axis_seen", &runner_probe::axis_seen);
  c.own("fire_held", &runner_probe::fire_held);
  c.own("r_presses", &runner_probe::r_presses);
  c.op("add", &runner_probe::add);
  c.op("next", &runner_probe::next);
});

// Gives each test a folder of its own for scripts, prefs, trace and dump, with helpers that write
// the input files and parse the output ones.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running in parallel processes from sharing a
    // folder.
    dir = fs::temp_directory_path() / ("skyfront-runner-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The name of a parameterised test contains a slash, so the path can be more than one level
    // deep and needs the parents created too.
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name, const std::string& text) {
    const auto p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to a run.
    std::ofstream(p) << text;
    return p.string();
  }
  RunOptions options() {
    RunOptions o;
    o.content_dir = std::string(SKYFRONT_SCENARIO_DIR) + "/tiny";
    o.prefs_dir = (dir / "prefs").string();
    o.trace_file = (dir / "trace.jsonl").string();
    o.dump_file = (dir / "dump.json").string();
    return o;
  }
  // Reads one JSON value per line, in the order written. A malformed line throws and so fails the
  // test.
  std::vector<nlohmann::json> trace() {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / "trace.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  nlohmann::json dump() { return nlohmann::json::parse(std::ifstream(dir / "dump.json")); }
  fs::path dir;
  std::ostringstream out, err;
};

// Returns the first object with that name, or null. The pointer leads into the dump passed in, so
// the caller must keep that dump in a variable; a temporary would leave it dangling.
const nlohmann::json* find_object(const nlohmann::json& dump, const std::string& name) {
  for (const auto& o : dump["objects"])
    if (o["name"] == name) return &o;
  return nullptr;
}

TEST_F(Runner, PlaysAScriptAndReportsTraceAndDump) {
  RunOptions o = options();
  o.frames = 30;
  // The first two entries reach the same behaviour by different routes, one by tag and one by
  // object name, and both amounts end up in one total.
  o.script_file = file("script.json", R"([
    {"frame": 2, "call": {"tag": "counter", "behaviour": "runner_probe", "op": "add", "args": [1]}},
    {"frame": 3, "call": {"object": "Counter", "behaviour": "runner_probe", "op": "add", "args": [2]}},
    {"frame": 4, "control": "Pad", "held": true},
    {"frame": 5, "axis": "Horizontal", "value": -1},
    {"frame": 6, "button": "Fire1", "held": true},
    {"frame": 7, "key": "R"}
  ])");
  ASSERT_EQ(run_headless(o, out, err), 0) << err.str();

  const auto d = dump();
  EXPECT_EQ(d["scene"]["name"], "start");
  EXPECT_EQ(d["frame"], 30);
  // 30 frames make 0.5 s, so a frame lasts 1/60 s when the options set no step.
  EXPECT_NEAR(d["time"].get<double>(), 0.5, 1e-9);
  const auto* counter = find_object(d, "Counter");
  ASSERT_TRUE(counter);
  const auto& f = (*counter)["behaviours"][0]["fields"];
  // The scripted calls give 1 + 2 = 3; the other 10 come from a third add, which also accounts for
  // the third spark counted below.
  EXPECT_EQ(f["total"], 13);
  // Set in frame 5 and still read in the last update: an axis keeps its value until something
  // changes it.
  EXPECT_EQ(f["axis_seen"], -1);
  EXPECT_EQ(f["fire_held"], true);
  EXPECT_EQ(f["r_presses"], 1) << "a key goes down for one frame";
  EXPECT_EQ((*counter)["components"]["label"]["text"], "13");

  std::vector<std::string> kinds;
  int creates = 0;
  for (const auto& e : trace()) {
    kinds.push_back(e["event"]);
    EXPECT_TRUE(e.contains("frame") && e.contains("time"));
    if (e["event"] == "create") {
      ++creates;
      EXPECT_EQ(e["template"], "spark");
    }
  }
  EXPECT_EQ(kinds.front(), "label") << "the label's first text is set while the scene is built";
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "scene"), kinds.end());
  EXPECT_EQ(creates, 3);
}

TEST_F(Runner, SceneLoadsAndQuitShowInTheTrace) {
  RunOptions o = options();
  o.frames = 5;
  o.script_file = file("s.json", R"([{"frame": 2, "call": {"tag": "counter", "behaviour": "runner_probe", "op": "next"}}])");
  ASSERT_EQ(run_headless(o, out, err), 0) << err.str();
  EXPECT_EQ(dump()["scene"]["name"], "second");
  EXPECT_EQ(dump()["scene"]["index"], 1);
  int scenes = 0;
  for (const auto& e : trace())
    if (e["event"] == "scene") ++scenes;
  // One event for the starting scene and one for the scene that next() asked for.
  EXPECT_EQ(scenes, 2);
}

TEST_F(Runner, SameSeedSameRun) {
  RunOptions o = options();
  o.frames = 10;
  o.seed = 42;
  ASSERT_EQ(run_headless(o, out, err), 0);
  // Taken before the second run, which writes its dump to the same path.
  const auto first = dump();
  ASSERT_EQ(run_headless(o, out, err), 0);
  EXPECT_EQ(dump(), first);
}

struct BadRun {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// Runner is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class RunnerRefuses : public Runner, public ::testing::WithParamInterface<BadRun> {};

TEST_P(RunnerRefuses, BadArgumentsWithAClearMessage) {
  std::vector<std::string> args = {"run"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  CommandLine cl = parse_command_line(args, out, err);
  // A refusal may come at either stage. Errors in the arguments themselves end parsing with status
  // 2, while a bad scene, folder or script shows only when the run is tried, which must return 2
  // as well.
  if (cl.mode == CommandLine::Mode::run) {
    RunOptions& o = cl.run;
    o.prefs_dir = (dir / "prefs").string();
    // Cases that name no folder get a valid one, so that the run fails for the reason under test.
    if (o.content_dir.empty()) o.content_dir = std::string(SKYFRONT_SCENARIO_DIR) + "/tiny";
    // "BAD" is a placeholder, because the test's folder does not exist yet when the parameters are
    // built. The script is refused because 0 is not accepted as a frame.
    if (o.script_file == "BAD") o.script_file = file("bad.json", R"([{"frame": 0, "key": "R"}])");
    EXPECT_EQ(run_headless(o, out, err), 2);
  } else {
    EXPECT_EQ(cl.mode, CommandLine::Mode::done);
    EXPECT_EQ(cl.status, 2);
  }
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRefuses,
    ::testing::Values(BadRun{"UnknownOption", {"--frams", "3"}, "unknown option \"--frams\""},
                      BadRun{"MissingValue", {"--frames"}, "--frames needs a value"},
                      BadRun{"NotANumber", {"--dt", "fast"}, "--dt expects a number"},
                      BadRun{"NegativeFrames", {"--frames", "-3"}, "--frames expects a whole number from 0 to 1000000000, got \"-3\""},
                      BadRun{"UnknownScene", {"--scene", "nowhere"}, "no scene named or numbered \"nowhere\""},
                      BadRun{"SceneIndexOutOfRange", {"--scene", "7"}, "no scene named or numbered \"7\""},
                      BadRun{"NoContent", {"--content", "/nonexistent/skyfront"}, "not a content folder"},
                      BadRun{"BadScript", {"--script", "BAD"}, "entry 0: needs \"frame\""},
                      BadRun{"MissingScript", {"--script", "/nonexistent/s.json"}, "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// The script `text`, read as "s.json", is refused with words holding `message`.
void expect_script_refused(const std::string& text, const std::string& message) {
  // Only runtime_error counts as a refusal. A JSON syntax error in the test's own text has another
  // type, so it escapes and fails the test rather than passing for one.
  try {
    Script::parse(nlohmann::json::parse(text), "s.json");
    ADD_FAILURE() << "accepted " << text;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << text << " -> " << e.what();
  }
}

TEST_F(Runner, ScriptEntriesAreChecked) {
  // Covers the top-level shape, no action or two in one entry, an unbound operation, a call
  // without a target and an axis without its value. The operation name is already checked at parse
  // time, against the registered behaviour.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"frame": 1})", "expected a list of entries"},
      {R"([{"frame": 1}])", "needs exactly one of"},
      {R"([{"frame": 1, "key": "R", "gui": "x"}])", "needs exactly one of"},
      {R"([{"frame": 1, "call": {"tag": "t", "behaviour": "runner_probe", "op": "nope"}}])", "has no bound operation"},
      {R"([{"frame": 1, "call": {"behaviour": "runner_probe", "op": "add"}}])", "exactly one of \"tag\" and \"object\""},
      {R"([{"frame": 1, "axis": "Horizontal"}])", "number \"value\""},
  };
  for (const auto& [text, message] : cases) expect_script_refused(text, message);
}

// With the keyboard's names known (the window build knows them), a script naming a key the
// keyboard has not is refused as it is read, naming the file, the entry and the name; the
// names it has are taken as they are written, case and all.
TEST_F(Runner, AScriptKeyTheKeyboardHasNotIsRefusedAsTheScriptIsRead) {
  // The transparent comparison lets count() take a string_view directly.
  const std::set<std::string, std::less<>> keyboard = {"R", "F", "Escape", "Left Shift"};
  set_key_names([&keyboard](std::string_view name) { return keyboard.count(name) > 0; });
  // The key check is global and its lambda refers to the local set. Being declared after that set,
  // this guard is destroyed first, so the check is removed before the set goes, even if the test
  // leaves early.
  struct Restore {
    ~Restore() { set_key_names(nullptr); }
  } restore;
  for (const char* name : {"R", "Left Shift", "Escape"})
    EXPECT_NO_THROW(Script::parse(nlohmann::json::array({{{"frame", 1}, {"key", name}}}), "s.json")) << name;
  const std::pair<std::string, std::string> refused[] = {
      {R"([{"frame": 1, "key": "R"}, {"frame": 2, "key": "Rr"}])", "s.json: entry 1: no key is named \"Rr\""},
      {R"([{"frame": 1, "key": "r"}])", "s.json: entry 0: no key is named \"r\""},
      {R"([{"frame": 1, "key": "left shift", "held": true}])", "s.json: entry 0: no key is named \"left shift\""},
      {R"([{"frame": 1, "key": ""}])", "s.json: entry 0: no key is named \"\""},
  };
  for (const auto& [text, message] : refused) expect_script_refused(text, message);
  // And the run says so before it starts, exit status 2.
  RunOptions o;
  o.content_dir = std::string(SKYFRONT_SCENARIO_DIR) + "/tiny";
  o.prefs_dir = (dir / "prefs").string();
  o.script_file = (dir / "keys.json").string();
  std::ofstream(o.script_file) << R"([{"frame": 3, "key": "Spacebar"}])";
  EXPECT_EQ(run_headless(o, out, err), 2);
  EXPECT_NE(err.str().find(o.script_file + ": entry 0: no key is named \"Spacebar\""), std::string::npos) << err.str();
}

// A caption may be on the screen only at times, so a press of one is taken when the script is
// read; a press that found no button in its frame is said in the log, naming the script's
// file, the entry and the caption.
TEST_F(Runner, AGuiPressThatFindsNoButtonIsLogged) {
  test::GameFixture g;
  g.scene("s", nlohmann::json::array());
  World& w = g.start("s");
  const Script script = Script::parse(
      nlohmann::json::parse(R"([{"frame": 1, "gui": "Shown"}, {"frame": 1, "gui": "Later"}, {"frame": 2, "gui": "Later"}])"), "s.json");
  std::vector<std::string> warned;
  ScriptedGui gui;
  gui.warn = [&warned](std::string_view line) { warned.emplace_back(line); };
  // Hands the gui both presses of frame 1. "Shown" is taken by the matching button call below,
  // while "Later" is left over for end_frame() to report.
  script.apply(w, gui, 1);
  EXPECT_TRUE(gui.button({}, "Shown"));
  EXPECT_FALSE(gui.button({}, "Other"));
  gui.end_frame();
  // Entries count from 0, so the first "Later" is entry 1. Its press does not wait for a later
  // frame; the press in frame 2 is an entry of its own.
  EXPECT_EQ(warned, std::vector<std::string>{"script s.json: entry 1: no button \"Later\" was on the screen in its frame; nothing was pressed"});
  warned.clear();
  script.apply(w, gui, 2);
  EXPECT_TRUE(gui.button({}, "Later"));
  gui.end_frame();
  EXPECT_TRUE(warned.empty());
  gui.end_frame();
  EXPECT_TRUE(warned.empty()) << "a frame without presses says nothing";
}

}  // namespace
}  // namespace sf
