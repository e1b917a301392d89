// The viewer's flags go through the game's own command line: read as strictly, refused
// with the flag named and exit status 2.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/runtime/command_line.h"

namespace sf {
namespace {

// Feeds argument lists to the viewer's command-line parser and checks the returned settings, or
// the refusal and its message. Good flags must leave the error stream empty; bad ones must end in
// mode done with the bad-input status and name the flag.
TEST(ViewerCommandLine, ReadsItsFlags) {
  std::ostringstream out, err;
  CommandLine cl = parse_viewer_command_line({"--out", "/tmp/shots"}, out, err);
  EXPECT_EQ(cl.mode, CommandLine::Mode::viewer);
  EXPECT_EQ(cl.viewer_out, "/tmp/shots");
  // -1 marks that no bench was asked for.
  EXPECT_EQ(cl.viewer_bench, -1);

  cl = parse_viewer_command_line({"--bench"}, out, err);
  EXPECT_EQ(cl.viewer_bench, 2000) << "--bench alone: the default count";
  cl = parse_viewer_command_line({"--bench", "5000", "--sky", "space"}, out, err);
  EXPECT_EQ(cl.viewer_bench, 5000);
  EXPECT_EQ(cl.viewer_sky, "space");
  cl = parse_viewer_command_line({"--live"}, out, err);
  EXPECT_TRUE(cl.viewer_live);
  // The stream is shared by all the calls above, so none of them may have complained.
  EXPECT_EQ(err.str(), "");
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;
  // Found by GoogleTest through the argument's type, so a failing case prints its flags rather
  // than raw bytes.
  friend void PrintTo(const Refusal& r, std::ostream* os) {
    for (const std::string& a : r.args) *os << a << " ";
  }
};

class ViewerRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ViewerRefuses, WithTheFlagNamed) {
  std::ostringstream out, err;
  const CommandLine cl = parse_viewer_command_line(GetParam().args, out, err);
  EXPECT_EQ(cl.mode, CommandLine::Mode::done);
  EXPECT_EQ(cl.status, kExitBadInput);
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

// Counts must be plain decimal digits within a limit: hexadecimal, a sign, an exponent and two
// million are each refused. The last two cases are flags that are valid alone but wrong in their
// combination.
INSTANTIATE_TEST_SUITE_P(Table, ViewerRefuses,
                         ::testing::Values(Refusal{{"--bench", "0x10"}, "--bench"}, Refusal{{"--bench", "-3"}, "--bench"},
                                           Refusal{{"--bench", "1e3"}, "--bench"},
                                           Refusal{{"--bench", "2000000"}, "--bench"},
                                           Refusal{{"--frobnicate"}, "--frobnicate"},
                                           Refusal{{"--sky", "space"}, "--sky requires --bench"},
                                           Refusal{{"--live", "--bench", "10"}, "--live"}));

}  // namespace
}  // namespace sf
