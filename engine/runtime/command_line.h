#pragma once
// One command line for every way to start the game:
//   skyfront [flags]               the game in a window
//   skyfront run [flags]           a headless run (or an offscreen screenshot)
//   skyfront describe [CLASS]      the behaviour classes, from the registry
//   skyfront_viewer [flags]        showcase shots and drawing benchmarks
// Every value is read strictly: a whole number is decimal digits only, a number is finite,
// and each is checked against its range; a bad one is refused naming the flag and the value.
// A flag where a value belongs (`--trace --dump x`), a value on a switch (`--fullscreen=7`)
// and a flag given twice are refused the same way.
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/runtime/game.h"

namespace sf {

// Exit statuses of every mode.
constexpr int kExitOk = 0;
constexpr int kExitFailedWrite = 1;  // a trace, dump, screenshot or recording not written; no window
constexpr int kExitBadInput = 2;     // a bad argument or file

struct CommandLine {
  enum class Mode { window, run, describe, viewer, done };
  Mode mode = Mode::window;
  int status = kExitOk;  // Mode::done: the exit status (help, version, a refused argument)

  RunOptions run;
  bool dt_given = false;  // --dt: the window runs on fixed frame times instead of its clock
  // The window (or the offscreen screenshot's) size, and the window's own flags.
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string record_file;
  // `run --screenshot`: the frame drawn offscreen and written as a PNG.
  std::string screenshot;
  long long screenshot_frame = 120;
  // `describe`: one class, or every class when empty.
  std::string describe_class;
  // The viewer.
  std::string viewer_out = ".";
  long long viewer_bench = -1;
  std::string viewer_sky;  // empty: the viewer's own choice
  bool viewer_live = false;
};

// Parses the arguments after the program name; help and version go to `out`, a refusal to
// `err` (both then give Mode::done with the status to exit with).
CommandLine parse_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
CommandLine parse_viewer_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The strict readers behind every flag; each throws std::invalid_argument naming `flag`
// and the value, and the range.
long long parse_whole_number(const std::string& flag, const std::string& value, long long lo, long long hi);
std::uint64_t parse_seed(const std::string& flag, const std::string& value);
double parse_number(const std::string& flag, const std::string& value, double lo, double hi);

}  // namespace sf
