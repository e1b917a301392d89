// The command line as typed, in every mode (the window, `run`, `describe`, the viewer): a
// flag where a value belongs, a value on a switch and a flag given twice are refused in the
// game's own words, naming the flag, with exit status 2 and the help of the command they are
// in; the forms the game takes stay taken.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/command_line.h"

namespace sf {
namespace {

enum class Reader { game, viewer };

CommandLine parse(Reader reader, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return reader == Reader::game ? parse_command_line(args, out, err) : parse_viewer_command_line(args, out, err);
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

struct Refused {
  Reader reader;
  std::vector<std::string> args;
  std::string message;  // the whole line after the program's name
  friend void PrintTo(const Refused& r, std::ostream* os) { *os << joined(r.args); }
};

class CommandLineRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefuses, InTheGamesWordsNamingTheFlag) {
  const Refused& c = GetParam();
  std::ostringstream out, err;
  const CommandLine cl = parse(c.reader, c.args, out, err);
  EXPECT_EQ(cl.mode, CommandLine::Mode::done);
  EXPECT_EQ(cl.status, kExitBadInput);
  const std::string program = c.reader == Reader::game ? "skyfront" : "skyfront_viewer";
  EXPECT_EQ(err.str(), program + ": " + c.message + "\n");
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefuses,
    ::testing::Values(
        // A flag where a value belongs: CLI11 would take "--dump" as the trace's file.
        Refused{Reader::game, {"--trace", "--dump", "x"}, "--trace needs a value, got the flag \"--dump\" (see skyfront --help)"},
        Refused{Reader::game, {"--scene", "run", "--record", "--seed", "2"},
                "--record needs a value, got the flag \"--seed\" (see skyfront --help)"},
        Refused{Reader::game, {"run", "--trace", "--dump", "x"},
                "--trace needs a value, got the flag \"--dump\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--dump=--trace"}, "--dump needs a value, got the flag \"--trace\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--script", "-h"}, "--script needs a value, got the flag \"-h\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--screenshot", "--frames", "2"},
                "--screenshot needs a value, got the flag \"--frames\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--frames", "--seed", "3"}, "--frames needs a value, got the flag \"--seed\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--content", "--whatever"},
                "--content needs a value, got the flag \"--whatever\" (see skyfront run --help)"},
        Refused{Reader::viewer, {"--out", "--bench"}, "--out needs a value, got the flag \"--bench\" (see skyfront_viewer --help)"},
        Refused{Reader::viewer, {"--bench=--live"}, "--bench needs a value, got the flag \"--live\" (see skyfront_viewer --help)"},
        // A value on a switch.
        Refused{Reader::game, {"--fullscreen=7"}, "--fullscreen takes no value, got \"7\" (see skyfront --help)"},
        Refused{Reader::game, {"--fullscreen=true"}, "--fullscreen takes no value, got \"true\" (see skyfront --help)"},
        Refused{Reader::game, {"run", "--help=1"}, "--help takes no value, got \"1\" (see skyfront run --help)"},
        Refused{Reader::game, {"describe", "--help=all"}, "--help takes no value, got \"all\" (see skyfront describe --help)"},
        Refused{Reader::game, {"--version=2"}, "--version takes no value, got \"2\" (see skyfront --help)"},
        Refused{Reader::viewer, {"--live=1"}, "--live takes no value, got \"1\" (see skyfront_viewer --help)"},
        // A flag given twice, whatever its values and however written.
        Refused{Reader::game, {"--width", "a", "--width", "b"}, "--width is given more than once (see skyfront --help)"},
        Refused{Reader::game, {"run", "--width", "400", "--width=500"}, "--width is given more than once (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--scene", "1", "--frames", "3", "--scene", "2"},
                "--scene is given more than once (see skyfront run --help)"},
        Refused{Reader::viewer, {"--bench", "3", "--bench", "4"}, "--bench is given more than once (see skyfront_viewer --help)"},
        Refused{Reader::viewer, {"--bench", "--sky", "space", "--sky", "planet"},
                "--sky is given more than once (see skyfront_viewer --help)"},
        // An empty value: it would be taken as the flag left out (`--dump ""` writing nothing,
        // `--scene ""` starting the first scene, `--content ""` the game's own).
        Refused{Reader::game, {"run", "--dump", ""}, "--dump needs a value, got an empty one (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--trace="}, "--trace needs a value, got an empty one (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--screenshot", "", "--frames", "3"},
                "--screenshot needs a value, got an empty one (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--script", ""}, "--script needs a value, got an empty one (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--content", ""}, "--content needs a value, got an empty one (see skyfront run --help)"},
        Refused{Reader::game, {"--prefs-dir", ""}, "--prefs-dir needs a value, got an empty one (see skyfront --help)"},
        Refused{Reader::game, {"--scene", "", "run"}, "--scene needs a value, got an empty one (see skyfront --help)"},
        Refused{Reader::game, {"--record="}, "--record needs a value, got an empty one (see skyfront --help)"},
        Refused{Reader::game, {"describe", ""}, "describe needs a class or component kind, got an empty name (see skyfront describe --help)"},
        Refused{Reader::viewer, {"--out", ""}, "--out needs a value, got an empty one (see skyfront_viewer --help)"},
        Refused{Reader::viewer, {"--bench", "--sky="}, "--sky needs a value, got an empty one (see skyfront_viewer --help)"},
        // One file for two of the run's files: a dump over the recording it replays would lose
        // the recording; a trace and a dump in one file leave neither whole.
        Refused{Reader::game, {"run", "--script", "bug.json", "--dump", "bug.json"},
                "--script and --dump name the same file \"bug.json\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--trace=out/x.json", "--dump", "out/../out/./x.json"},
                "--trace and --dump name the same file \"out/../out/./x.json\" (see skyfront run --help)"},
        Refused{Reader::game, {"--script", "bug.json", "--record", "./bug.json"},
                "--script and --record name the same file \"./bug.json\" (see skyfront --help)"},
        Refused{Reader::game, {"run", "--screenshot", "a.png", "--trace", "a.png"},
                "--trace and --screenshot name the same file \"a.png\" (see skyfront run --help)"},
        Refused{Reader::game, {"run", "--prefs-dir", "saves", "--dump", "saves/prefs.json"},
                "--dump and --prefs-dir name the same file \"saves/prefs.json\" (see skyfront run --help)"},
        // Two flags that cannot go together, in either order.
        Refused{Reader::game, {"run", "--frames", "5", "--seconds", "2"},
                "--frames and --seconds cannot be given together (see skyfront run --help)"},
        Refused{Reader::game, {"--seconds=2", "--frames=5"}, "--frames and --seconds cannot be given together (see skyfront --help)"},
        Refused{Reader::viewer, {"--live", "--bench", "3"}, "--bench and --live cannot be given together (see skyfront_viewer --help)"}));

// What was taken before is taken still: values that merely start with a dash, `=` and
// space alike, the same flag for the window and then for `run`, a command's name as a value,
// a switch given again, and an optional value left out before the next flag.
TEST(CommandLine, TakesTheFormsItTook) {
  std::ostringstream out, err;
  CommandLine cl = parse_command_line({"run", "--dump", "-", "--trace=-t.jsonl", "--frames=3", "--seed", "7"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::run) << err.str();
  EXPECT_EQ(cl.run.dump_file, "-");
  EXPECT_EQ(cl.run.trace_file, "-t.jsonl");
  EXPECT_EQ(cl.run.frames, 3);
  EXPECT_EQ(cl.run.seed, 7u);

  cl = parse_command_line({"--width", "400", "run", "--width", "500"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::run) << err.str();
  EXPECT_EQ(cl.width, 500);

  cl = parse_command_line({"--scene", "run", "--fullscreen", "--fullscreen"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::window) << err.str();
  EXPECT_EQ(cl.run.scene, "run");
  EXPECT_TRUE(cl.fullscreen);

  cl = parse_command_line({"describe", "collider"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::describe) << err.str();
  EXPECT_EQ(cl.describe_class, "collider");

  // A device may take more than one of them.
  cl = parse_command_line({"run", "--trace", "/dev/stdout", "--dump", "/dev/stdout"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::run) << err.str();

  cl = parse_viewer_command_line({"--bench", "--sky", "space"}, out, err);
  ASSERT_EQ(cl.mode, CommandLine::Mode::viewer) << err.str();
  EXPECT_EQ(cl.viewer_bench, 2000);
  EXPECT_EQ(cl.viewer_sky, "space");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace sf
