// The files a run leaves for people and tests (trace, dump, recording): one that cannot be
// written in full is a failed run (exit status 1, the flag and the file named), and it
// leaves nothing behind that reads as if it were whole: the last good dump or recording
// stays as it was, a trace cut short is taken away, and one file failing does not stop the
// others from being finished.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/command_line.h"
#include "engine/runtime/recording.h"
#include "engine/runtime/run_files.h"
#include "engine/runtime/runner.h"
#include "support/disk_full.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file in `dir` but the content and preferences folders.
std::vector<std::string> left_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "content" && e.path().filename() != "prefs") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RunOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skyfront-run-outputs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "content/scenes");
    std::ofstream(dir / "content/build.json") << R"({"scenes": ["start"]})";
    // Enough objects that the dump is some kilobytes.
    std::string objects;
    for (int i = 0; i < 40; ++i)
      objects += (i ? ", " : "") + std::string(R"({"name": "Rock )") + std::to_string(i) + R"(", "position": [)" +
                 std::to_string(i) + ", 2, 3]}";
    std::ofstream(dir / "content/scenes/start.json") << R"({"objects": [)" << objects << "]}";
    o.content_dir = (dir / "content").string();
    o.prefs_dir = (dir / "prefs").string();
    o.frames = 3;
  }
  void TearDown() override { fs::remove_all(dir); }

  int run() {
    out.str("");
    err.str("");
    return run_headless(o, out, err);
  }

  fs::path dir;
  RunOptions o;
  std::ostringstream out, err;
};

TEST_F(RunOutputs, TheFixtureDumpIsLargerThanTheCut) {
  o.dump_file = (dir / "dump.json").string();
  ASSERT_EQ(run(), 0) << err.str();
  EXPECT_GT(fs::file_size(o.dump_file), 4096u);
}

// The dump of an earlier run at the same place stays whole when this run's cannot be.
TEST_F(RunOutputs, ADumpCutShortLeavesTheLastGoodOneWhole) {
  o.dump_file = (dir / "dump.json").string();
  std::ofstream(o.dump_file) << "{\"the\": \"last good dump\"}\n";
  {
    test::DiskFullPast full(4096);
    EXPECT_EQ(run(), 1);
  }
  EXPECT_EQ(err.str(), "skyfront: --dump: cannot write " + o.dump_file + "\n");
  EXPECT_EQ(out.str(), "") << "a failed run does not say it ran";
  EXPECT_EQ(text_of(o.dump_file), "{\"the\": \"last good dump\"}\n");
  EXPECT_EQ(left_in(dir), std::vector<std::string>{"dump.json"}) << "no temporary file is left";
}

// A trace that could not be written to its end would read as the whole trace of a shorter
// run: it is taken away, and the message says so.
TEST_F(RunOutputs, ATraceCutShortIsTakenAway) {
  o.trace_file = (dir / "trace.jsonl").string();
  ASSERT_EQ(run(), 0) << err.str();
  ASSERT_GT(fs::file_size(o.trace_file), 48u);
  {
    test::DiskFullPast full(48);
    EXPECT_EQ(run(), 1);
  }
  EXPECT_EQ(err.str(), "skyfront: --trace: could not write all of " + o.trace_file + "; removed what was written\n");
  EXPECT_FALSE(fs::exists(o.trace_file));
}

// One output failing at the end leaves the others as a run without it writes them (a full
// device: a folder that is not there is found before the run).
TEST_F(RunOutputs, ADumpThatCannotBeWrittenStillEndsTheTrace) {
  o.trace_file = (dir / "whole.jsonl").string();
  ASSERT_EQ(run(), 0) << err.str();
  o.trace_file = (dir / "trace.jsonl").string();
  o.dump_file = "/dev/full";
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(err.str(), "skyfront: --dump: cannot write " + o.dump_file + "\n");
  EXPECT_EQ(text_of(o.trace_file), text_of(dir / "whole.jsonl"));
}

// Where a file cannot be at all: the flag and the file are named, and nothing is made.
TEST_F(RunOutputs, APlaceNoFileCanBeIsNamed) {
  fs::create_directories(dir / "a folder");
  std::ofstream(dir / "a file") << "x";
  const std::string places[] = {(dir / "missing" / "out.json").string(), (dir / "a folder").string(),
                                (dir / "a folder/").string(), (dir / "a file" / "out.json").string()};
  for (const std::string& place : places) {
    for (const char* flag : {"--dump", "--trace"}) {
      o.dump_file = flag == std::string("--dump") ? place : "";
      o.trace_file = flag == std::string("--trace") ? place : "";
      EXPECT_EQ(run(), 1) << flag << " " << place;
      EXPECT_NE(err.str().find(std::string("skyfront: ") + flag + ": cannot write " + place), std::string::npos) << err.str();
      EXPECT_EQ(left_in(dir), (std::vector<std::string>{"a file", "a folder"})) << flag << " " << place;
      EXPECT_TRUE(fs::is_empty(dir / "a folder"));
    }
  }
}

// An output that can take no file is found before the run starts, not after it: the run
// fails at once (exit status 1) naming the flag, the file and why, and writes none of the
// others (the trace of a run that never played would read as a short run).
TEST_F(RunOutputs, AnOutputThatCanTakeNoFileStopsTheRunBeforeItStarts) {
  fs::create_directories(dir / "a folder");
  std::ofstream(dir / "a file") << "x";
  fs::create_symlink("loop-b.json", dir / "loop-a.json");
  fs::create_symlink("loop-a.json", dir / "loop-b.json");
  const std::pair<std::string, std::string> places[] = {
      {(dir / "missing" / "out.json").string(), "the folder " + (dir / "missing").string() + " is not there"},
      {(dir / "a file" / "out.json").string(), (dir / "a file").string() + " is not a folder"},
      {(dir / "a folder").string(), "it is a folder"},
      {(dir / "new" / "").string(), "it names a folder, not a file"},
      {(dir / "loop-a.json").string(), "a loop of links"},
  };
  for (const auto& [place, why] : places) {
    for (const char* flag : {"--dump", "--trace"}) {
      SCOPED_TRACE(std::string(flag) + " " + place);
      const bool dump = flag == std::string("--dump");
      o.dump_file = dump ? place : (dir / "dump.json").string();
      o.trace_file = dump ? (dir / "trace.jsonl").string() : place;
      EXPECT_EQ(run(), 1);
      EXPECT_EQ(err.str(), "skyfront: " + std::string(flag) + ": cannot write " + place + ": " + why + "\n");
      EXPECT_EQ(out.str(), "") << "the run did not start";
      EXPECT_EQ(left_in(dir), (std::vector<std::string>{"a file", "a folder", "loop-a.json", "loop-b.json"}));
    }
  }
}

// A dump written through a link replaces the file the link names; the link stays.
TEST_F(RunOutputs, ADumpThroughALinkKeepsTheLink) {
  std::ofstream(dir / "real.json") << "old";
  fs::create_symlink("real.json", dir / "link.json");
  o.dump_file = (dir / "link.json").string();
  ASSERT_EQ(run(), 0) << err.str();
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(nlohmann::json::parse(text_of(dir / "real.json"))["scene"]["name"], "start");
  EXPECT_EQ(left_in(dir), (std::vector<std::string>{"link.json", "real.json"}));
}

// A link whose file is not there yet (made for the file a first run writes) is written
// through as a shell's `>` writes it: the file it names is made and the link stays. The
// dump, the trace and the recording agree (a screenshot goes through the dump's writer).
TEST_F(RunOutputs, ALinkToAFileNotThereYetIsWrittenThrough) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, the text it holds
    std::string written;                                     // the file that ends up written
  };
  const Case cases[] = {
      {"relative", {{"out.json", "real.json"}}, "real.json"},
      {"absolute", {{"out.json", (dir / "real.json").string()}}, "real.json"},
      {"into a folder", {{"out.json", "sub/real.json"}}, "sub/real.json"},
      {"a link to a link", {{"out.json", "mid.json"}, {"mid.json", "sub/real.json"}}, "sub/real.json"},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--dump", "--trace", "--record"}) {
      SCOPED_TRACE(std::string(c.what) + " " + flag);
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "content") fs::remove_all(e.path());
      fs::create_directories(dir / "sub");
      for (const auto& [link, text] : c.links) fs::create_symlink(text, dir / link);
      const std::string out_file = (dir / "out.json").string();
      o.dump_file = flag == std::string("--dump") ? out_file : "";
      o.trace_file = flag == std::string("--trace") ? out_file : "";
      if (flag == std::string("--record")) {
        Recording r(out_file, 7, 0, 0.02, {});
        r.begin_frame(1);
        r.frame_time(1.0 / 60);
        r.save();
      } else {
        ASSERT_EQ(run(), 0) << err.str();
      }
      for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.written)));
      EXPECT_NE(text_of(dir / c.written).find(flag == std::string("--record") ? "\"seed\"" : "\"scene\""), std::string::npos)
          << text_of(dir / c.written);
      if (flag == std::string("--dump")) {
        EXPECT_EQ(nlohmann::json::parse(text_of(dir / c.written))["scene"]["name"], "start");
      }
    }
  }
}

// Through a link, a trace cut short takes away the file the link names; the link stays.
TEST_F(RunOutputs, ATraceCutShortThroughALinkTakesAwayTheFileItNames) {
  fs::create_symlink("real.jsonl", dir / "trace.jsonl");
  o.trace_file = (dir / "trace.jsonl").string();
  ASSERT_EQ(run(), 0) << err.str();
  ASSERT_GT(fs::file_size(dir / "real.jsonl"), 48u);
  {
    test::DiskFullPast full(48);
    EXPECT_EQ(run(), 1);
  }
  EXPECT_NE(err.str().find("removed what was written"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(dir / "real.jsonl"));
  EXPECT_TRUE(fs::is_symlink(dir / "trace.jsonl"));
}

// A link and the file it names, there or not yet, are one file to the command line.
TEST_F(RunOutputs, ALinkAndTheFileItNamesAreOneFile) {
  fs::create_symlink("real.json", dir / "out.json");
  std::ostringstream cl_out, cl_err;
  const CommandLine cl = parse_command_line({"run", "--dump", (dir / "out.json").string(), "--trace", (dir / "real.json").string()},
                                            cl_out, cl_err);
  EXPECT_EQ(cl.mode, CommandLine::Mode::done);
  EXPECT_EQ(cl.status, 2);
  EXPECT_NE(cl_err.str().find("--trace and --dump name the same file"), std::string::npos) << cl_err.str();
}

// A loop of links, or a link into a folder that is not there, takes no file: the run fails
// naming it and the links stay as they were.
TEST_F(RunOutputs, ALinkThatLeadsNowhereIsRefusedAndKept) {
  fs::create_symlink("loop-b.json", dir / "loop-a.json");
  fs::create_symlink("loop-a.json", dir / "loop-b.json");
  fs::create_symlink("missing/real.json", dir / "lost.json");
  for (const char* link : {"loop-a.json", "lost.json"}) {
    SCOPED_TRACE(link);
    o.dump_file = (dir / link).string();
    EXPECT_EQ(run(), 1);
    EXPECT_NE(err.str().find("--dump: cannot write " + o.dump_file), std::string::npos) << err.str();
    EXPECT_EQ(left_in(dir), (std::vector<std::string>{"loop-a.json", "loop-b.json", "lost.json"}));
    EXPECT_TRUE(fs::is_symlink(dir / link));
  }
}

// The temporary file beside it has a short name of its own: a name as long as the folder
// takes is written as well as a short one.
TEST_F(RunOutputs, ADumpWithTheLongestNameIsWritten) {
  const std::string name = std::string(250, 'd') + ".json";
  o.dump_file = (dir / name).string();
  ASSERT_EQ(run(), 0) << err.str();
  EXPECT_EQ(left_in(dir), std::vector<std::string>{name});
}

// The window rewrites its recording as it plays: a rewrite that fails keeps the last one.
TEST_F(RunOutputs, ARecordingRewriteCutShortKeepsTheLastOne) {
  const fs::path file = dir / "session.json";
  Recording r(file.string(), 7, 0, 0.02, {{"kayit", 2}});
  r.begin_frame(1);
  r.screen(1280, 720);
  r.frame_time(1.0 / 60);
  r.save();
  const std::string saved = text_of(file);
  for (int f = 2; f < 400; ++f) {
    r.begin_frame(f);
    r.key("R", f % 2 == 0);
    r.frame_time(1.0 / 60);
  }
  {
    test::DiskFullPast full(saved.size() + 64);
    EXPECT_THROW(r.save(), WriteError);
  }
  EXPECT_EQ(text_of(file), saved);
  EXPECT_EQ(left_in(dir), std::vector<std::string>{"session.json"});
}

}  // namespace
}  // namespace sf
