// Bad files end a headless run with exit 2 and a message naming the file, the place and
// what is wrong: never a library exception, an abort, a hang or a silently wrong value.
// Each case damages one file of a small content folder (or the script) and runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "engine/runtime/runner.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Runs the headless runner on small content folders written to a temporary place, with one thing
// wrong in each. Malformed files must stop the run with status 2 and a message that names file and
// place; arguments that do not fit a call must only be reported while the run goes on; outputs
// that cannot be written must fail the run, and preferences that cannot be saved must be
// announced. The probe supplies an int and a float for range checks and an operation that writes a
// preference.
class input_probe : public Behaviour {
  SF_BEHAVIOUR(input_probe)
 public:
  int count = 0;
  float speed = 0;
  void add(int n) { count += n; }
  void set_speed(float s) { speed = s; }
  void save(int n) { world().prefs().set("probe", n); }
};
// The fields can be set from a scene and the operations called from a script, so the same number
// limits can be tested along both ways in.
const Registration<input_probe> reg([](auto& c) {
  c.field("count", &input_probe::count);
  c.field("speed", &input_probe::speed);
  c.op("add", &input_probe::add);
  c.op("set_speed", &input_probe::set_speed);
  c.op("save", &input_probe::save);
});

// A valid scene, used as the starting point. Its count of 1 and speed of 2 let a later dump show
// whether a refused call changed anything.
const char* kScene = R"({"objects": [{"name": "Probe", "tag": "probe",
  "behaviours": [{"class": "input_probe", "fields": {"count": 1, "speed": 2}}]}]})";

// Builds deeply nested text without recursion: "[", "1", "]" and 3 give "[[[1]]]". The size is
// reserved first because some cases ask for 100000 levels.
std::string nested(const std::string& open, const std::string& leaf, const std::string& close, int n) {
  std::string s;
  s.reserve((open.size() + close.size()) * n + leaf.size());
  for (int i = 0; i < n; ++i) s += open;
  s += leaf;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// One bad file: which file (relative to the content folder, or "script"), its text, and
// the words the message must hold. An empty text with `special` set makes it a FIFO.
struct BadFile {
  const char* name;
  const char* file;
  std::string text;
  std::vector<std::string> words;
  // When set, a named pipe takes the file's place and the text is not used.
  bool fifo = false;
};
// Prints only the name; some texts are hundreds of thousands of characters long.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skyfront-bad-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir / "content/scenes");
    fs::create_directories(dir / "content/resources");
    write("content/build.json", R"({"scenes": ["start"]})");
    write("content/settings.json", R"({"fixed_step": 0.02})");
    write("content/scenes/start.json", kScene);
    write("script.json", R"([{"frame": 1, "call": {"tag": "probe", "behaviour": "input_probe", "op": "add", "args": [1]}}])");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& rel, const std::string& text) {
    fs::remove(dir / rel);
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  fs::path dir;
};

TEST_P(BadInput, EndsTheRunWithExit2AndAMessage) {
  const BadFile& c = GetParam();
  // The script lies beside the content folder, everything else inside it: "scenes/start.json"
  // becomes "content/scenes/start.json".
  const std::string rel = std::string(c.file) == "script" ? "script.json" : "content/" + std::string(c.file);
  if (c.fifo) {
    // mkfifo fails if the path already exists, so the valid file from SetUp has to go first.
    fs::remove(dir / rel);
    ASSERT_EQ(::mkfifo((dir / rel).c_str(), 0600), 0);
  } else {
    write(rel, c.text);
  }
  RunOptions o;
  o.content_dir = (dir / "content").string();
  o.script_file = (dir / "script.json").string();
  o.prefs_dir = (dir / "prefs").string();
  o.frames = 3;
  std::ostringstream out, err;
  // Nothing ever writes to the pipe, so a runner that simply opened it for reading would wait
  // forever; returning at all is part of the check.
  EXPECT_EQ(run_headless(o, out, err), 2) << err.str();
  const std::string msg = err.str();
  // Only the last part of the path is looked for: "content/scenes/start.json" gives "start.json".
  // With no slash, npos + 1 wraps to 0 and the whole name is kept.
  EXPECT_NE(msg.find(rel.substr(rel.find_last_of('/') + 1)), std::string::npos) << "names the file: " << msg;
  // Each word is searched for separately, so their order in the message does not matter.
  for (const auto& w : c.words) EXPECT_NE(msg.find(w), std::string::npos) << "'" << w << "' in: " << msg;
}

// Stops right after "op": so that a user adds the operation's name, its arguments and the closing
// brackets.
const std::string kCallHead = R"([{"frame": 1, "call": {"tag": "probe", "behaviour": "input_probe", "op": )";

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        // settings.json and build.json: types, ranges and keys, like every other file.
        BadFile{"SettingsWrongType", "settings.json", R"({"fixed_step": "0.02"})",
                {"/fixed_step", "expected a number from 0.001 to 1", "got the string \"0.02\""}},
        BadFile{"SettingsOutOfRange", "settings.json", R"({"fixed_step": 0})", {"/fixed_step", "from 0.001 to 1"}},
        BadFile{"SettingsUnknownKey", "settings.json", R"({"fixed_step": 0.02, "fixedstep": 1})",
                {"unknown key \"fixedstep\"", "fixed_step"}},
        BadFile{"BuildUnknownKey", "build.json", R"({"scenes": ["start"], "scene": []})", {"unknown key \"scene\""}},
        // A resource is a material with known keys and float numbers, like every other file.
        BadFile{"ResourceNotAMaterial", "resources/sky.json", R"({"kind": "texture"})", {"\"kind\": \"material\""}},
        BadFile{"ResourceUnknownKey", "resources/sky.json", R"({"kind": "material", "rotation": 90})",
                {"unknown key \"rotation\"", "kind, sky, floats"}},
        BadFile{"ResourceFloatsNotAnObject", "resources/sky.json", R"({"kind": "material", "floats": [0]})",
                {"/floats", "expected an object of numbers"}},
        BadFile{"ResourceFloatNotANumber", "resources/sky.json", R"({"kind": "material", "floats": {"_Rotation": "fast"}})",
                {"/floats/_Rotation", "got the string \"fast\""}},
        BadFile{"ResourceFloatBeyondFloat", "resources/sky.json", R"({"kind": "material", "floats": {"_Rotation": 1e39}})",
                {"/floats/_Rotation", "expected a number from"}},
        // Numbers beyond double range, or beyond their field's.
        BadFile{"SceneNumberBeyondDouble", "scenes/start.json",
                R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})", {":1:44", "1e400", "range of a double"}},
        BadFile{"SceneIntWraps", "scenes/start.json",
                R"({"objects": [{"name": "A", "behaviours": [{"class": "input_probe", "fields": {"count": 2147483648}}]}]})",
                {"/objects/0/behaviours/0/fields/count", "from -2147483648 to 2147483647", "2147483648"}},
        BadFile{"SceneFloatInfinite", "scenes/start.json",
                R"({"objects": [{"name": "A", "behaviours": [{"class": "input_probe", "fields": {"speed": 1e39}}]}]})",
                {"/fields/speed", "expected a number from"}},
        BadFile{"SceneVectorInfinite", "scenes/start.json", R"({"objects": [{"name": "A", "scale": [1, 1e39, 1]}]})",
                {"/objects/0/scale/1", "expected a number from"}},
        // Deep nesting: children, control arguments, advert settings, script arguments.
        BadFile{"TenThousandNestedChildren", "scenes/start.json",
                "{\"objects\": [" + nested("{\"name\": \"A\", \"children\": [", "{\"name\": \"B\"}", "]}", 10000) + "]}",
                {"nested more than 128"}},
        BadFile{"DeepControlArgs", "scenes/start.json",
                R"({"objects": [{"name": "A", "components": {"control": {"press": {"tag": "probe", "behaviour": "input_probe", "op": "add", "args": )" +
                    nested("[", "1", "]", 100000) + "}}}}]}",
                {"nested more than 128"}},
        BadFile{"DeepAdvertSettings", "ads.json", "{\"mode\": " + nested("[", "", "]", 50000) + "}", {"nested more than 128"}},
        BadFile{"AdvertNumberBeyondDouble", "ads.json", R"({"load_delay": 1e400})", {"range of a double"}},
        BadFile{"AdvertWrongType", "ads.json", R"({"load_delay": "soon"})", {"load_delay", "non-negative number"}},
        BadFile{"DeepScriptArgs", "script", kCallHead + "\"add\", \"args\": " + nested("[", "1", "]", 100000) + "}}]",
                {"nested more than 128"}},
        // Script entries.
        BadFile{"ScriptTagNotAString", "script", R"([{"frame": 1, "call": {"tag": 5, "behaviour": "input_probe", "op": "add"}}])",
                {"entry 0", "\"tag\" must be a string"}},
        BadFile{"ScriptObjectNotAString", "script",
                R"([{"frame": 1, "call": {"object": ["Probe"], "behaviour": "input_probe", "op": "add"}}])",
                {"entry 0", "\"object\" must be a string"}},
        BadFile{"ScriptFrameBeyondInt", "script", R"([{"frame": 4294967297, "key": "R"}])", {"entry 0", "from 1 to 1000000000"}},
        BadFile{"ScriptNumberBeyondDouble", "script", R"([{"frame": 1, "axis": "Horizontal", "value": -1e400}])",
                {":1:46", "range of a double"}},
        BadFile{"ScriptAxisBeyondFloat", "script", R"([{"frame": 1, "axis": "Horizontal", "value": 1e300}])",
                {"entry 0", "\"axis\" needs a name and a number \"value\""}},
        BadFile{"ScriptSliderBeyondFloat", "script", R"([{"frame": 1, "slider": 0, "value": -1e39}])",
                {"entry 0", "\"slider\" needs"}},
        BadFile{"ScriptBytesAfterNul", "script", std::string("[]\0[{\"frame\": 1, \"key\": \"R\"}]", 30), {":1:3", "NUL"}},
        BadFile{"ScriptNotUtf8", "script", "[{\"frame\": 1, \"key\": \"\xc3\x28\"}]", {"not UTF-8"}},
        BadFile{"ScriptIsAFifo", "script", "", {"not a regular file (a pipe)"}, true},
        // A recording's start: what it names must be there, and the message says it is the
        // recording's, not a flag nobody gave.
        BadFile{"RecordingSceneNotInTheBuild", "script", R"({"seed": 1, "scene": "slybox", "inputs": []})",
                {"script.json: /scene", "no scene named or numbered \"slybox\" in the build order"}},
        BadFile{"RecordingSceneIndexBeyondTheBuild", "script", R"({"scene": 1, "inputs": []})",
                {"script.json: /scene", "no scene named or numbered \"1\""}},
        BadFile{"SceneIsAFifo", "scenes/start.json", "", {"not a regular file (a pipe)"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments of calls are checked at the call: a value that does not fit its parameter is
// a reported failure of that call, and the run goes on.
TEST(BadCallArguments, AreReportedFailuresNotWrappedValues) {
  const fs::path dir = fs::temp_directory_path() / ("skyfront-badargs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "content/scenes");
  // No settings.json is written here, and the run must still succeed without one.
  std::ofstream(dir / "content/build.json") << R"({"scenes": ["start"]})";
  std::ofstream(dir / "content/scenes/start.json") << kScene;
  // The first line completes the entry begun by kCallHead; two more follow. The first two values
  // do not fit an int and a float, and the third call is good, to show that the run carried on.
  std::ofstream(dir / "script.json") << kCallHead << R"("add", "args": [2147483648]}},
    {"frame": 2, "call": {"tag": "probe", "behaviour": "input_probe", "op": "set_speed", "args": [1e300]}},
    {"frame": 3, "call": {"tag": "probe", "behaviour": "input_probe", "op": "add", "args": [5]}}])";
  RunOptions o;
  o.content_dir = (dir / "content").string();
  o.script_file = (dir / "script.json").string();
  o.prefs_dir = (dir / "prefs").string();
  o.dump_file = (dir / "dump.json").string();
  // One frame more than the script's last entry needs.
  o.frames = 4;
  std::ostringstream out, err;
  // Status 0: failed calls are counted in the output but do not make the run itself a failure.
  ASSERT_EQ(run_headless(o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 reported failures"), std::string::npos) << out.str();
  const auto dump = nlohmann::json::parse(std::ifstream(dir / "dump.json"));
  const auto& fields = dump["objects"][0]["behaviours"][0]["fields"];
  EXPECT_EQ(fields["count"], 6);  // 1 from the scene, 5 from the third call
  // Still the scene's value: the refused 1e300 was neither stored nor turned into infinity.
  EXPECT_EQ(fields["speed"], 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// Content is valid throughout and no script, trace or dump is set, so each test adds only the
// output it wants to see fail.
class RunnerOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skyfront-outputs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "content/scenes");
    std::ofstream(dir / "content/build.json") << R"({"scenes": ["start"]})";
    std::ofstream(dir / "content/scenes/start.json") << kScene;
    o.content_dir = (dir / "content").string();
    o.prefs_dir = (dir / "prefs").string();
    o.frames = 3;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  RunOptions o;
  std::ostringstream out, err;
};

// A full disk: the trace or the dump cut short is a failed run, not a quiet success.
TEST_F(RunnerOutputs, ATraceOrDumpThatCannotBeWrittenInFullIsAFailedRun) {
  // On Linux this device can be opened, but writes to it fail as on a full disk, so the error
  // appears only when data is written out. The status is 1, as the input was good; 2 is for bad
  // input.
  o.trace_file = "/dev/full";
  EXPECT_EQ(run_headless(o, out, err), 1);
  EXPECT_NE(err.str().find("--trace: could not write all of /dev/full"), std::string::npos) << err.str();
  // Cleared so that the second run can fail only through the dump. The error stream still holds
  // the first message, which is why the next check looks for the "--dump" wording.
  o.trace_file.clear();
  o.dump_file = "/dev/full";
  EXPECT_EQ(run_headless(o, out, err), 1);
  EXPECT_NE(err.str().find("--dump: cannot write /dev/full"), std::string::npos) << err.str();
}

// A content folder that is not one says why, naming the path: nothing there, a file, a path
// through a file, a link to nothing, or a folder without build.json.
TEST_F(RunnerOutputs, AContentFolderThatIsNotOneSaysWhy) {
  std::ofstream(dir / "a file") << "x";
  fs::create_directories(dir / "empty");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  const std::pair<fs::path, const char*> cases[] = {
      {dir / "missing", "nothing is there"},
      {dir / "a file", "it is a file, not a folder"},
      {dir / "a file" / "content", "a part of the path is a file, not a folder"},
      {dir / "dangling", "it is a link to nothing that is there"},
      {dir / "empty", "it has no build.json"},
  };
  for (const auto& [path, why] : cases) {
    o.content_dir = path.string();
    err.str("");
    EXPECT_EQ(run_headless(o, out, err), 2);
    EXPECT_EQ(err.str(), "skyfront: " + path.string() + ": not a content folder: " + why + "\n");
  }
}

// Preferences that cannot be saved are said so in the trace and on the error stream; the
// run itself goes on.
TEST_F(RunnerOutputs, ProgressThatCannotBeSavedIsReported) {
  // A folder cannot be made beneath a regular file, whatever rights the user has, so this fails
  // for root too.
  std::ofstream(dir / "blocker") << "a file where the folder should be";
  o.prefs_dir = (dir / "blocker" / "prefs").string();
  o.trace_file = (dir / "trace.jsonl").string();
  o.script_file = (dir / "script.json").string();
  // The save call at frame 1 changes a preference, which gives the runner something to write.
  std::ofstream(o.script_file) << kCallHead << R"("save", "args": [1]}}])";
  EXPECT_EQ(run_headless(o, out, err), 0) << err.str();
  EXPECT_NE(err.str().find("cannot make the preferences folder"), std::string::npos) << err.str();
  std::ifstream in(o.trace_file);
  int at_open = 0, at_commit = 0;
  for (std::string line; std::getline(in, line);) {
    // Matches raw text, so it relies on the trace being written without spaces around the colon.
    if (line.find("\"event\":\"log\"") == std::string::npos) continue;
    // Two different messages are told apart: "progress not saved" for a write that failed, and
    // "progress will not be saved" for the warning given when the folder cannot be made. Neither
    // wording contains the other.
    const bool commit = line.find("progress not saved") != std::string::npos;
    at_commit += commit;
    at_open += !commit && line.find("progress will not be saved") != std::string::npos;
  }
  // The warning comes once for the run, not again with each frame.
  EXPECT_EQ(at_open, 1);
  EXPECT_EQ(at_commit, 1) << "the write of frame 1 failed aloud, once";
}

}  // namespace
}  // namespace sf
