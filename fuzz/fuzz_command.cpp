// Fuzzes the command line: the input split on NUL or newline is the argv after the program
// name, read by the game's parser (and by the viewer's, which shares its readers). What the
// parser accepts is then carried out as far as it can be without a window: `describe` prints,
// and `run` plays two frames of the scene with every file it names moved into a private
// folder, so nothing is written elsewhere. Any exit status but the documented ones (0, 1, 2),
// a refusal without a message, help and version without text, or a run that succeeded
// without the trace or dump it was given a flag for, is a find.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/command_line.h"
#include "engine/runtime/describe.h"
#include "engine/runtime/runner.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> split_args(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(arg);  // a last separator ends the last argument
  return args;
}

[[noreturn]] void find(const char* what, int status, const std::string& out, const std::string& err) {
  std::fprintf(stderr, "fuzz_command: %s (status %d)\nout: %s\nerr: %s\n", what, status, out.c_str(), err.c_str());
  std::abort();
}

// A status as the README documents it: 0, 1 or 2, and a refusal says why.
void check_status(int status, const std::ostringstream& out, const std::ostringstream& err) {
  if (status != sf::kExitOk && status != sf::kExitFailedWrite && status != sf::kExitBadInput)
    find("exit status outside 0, 1, 2", status, out.str(), err.str());
  if (status != sf::kExitOk && err.str().empty()) find("a failure without a message", status, out.str(), err.str());
}

// Whether `flag` is among the words before any "--", alone or as "flag=value".
bool given(const std::vector<std::string>& args, const std::string& flag) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == flag || a.starts_with(flag + "=")) return true;
  }
  return false;
}

// A file the run names, moved into `dir` under a name of its own (no slashes, no dot
// folders), so a run writes only there.
std::string inside(const std::string& dir, const std::string& path) {
  if (path.empty()) return path;
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '_');
  return dir + "/f-" + name.substr(0, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // a command line is short; long ones only slow the search
  const std::vector<std::string> args = split_args(data, size);

  {
    std::ostringstream out, err;
    const sf::CommandLine viewer = sf::parse_viewer_command_line(args, out, err);
    if (viewer.mode == sf::CommandLine::Mode::done) {
      check_status(viewer.status, out, err);
      if (viewer.status == sf::kExitOk && out.str().empty()) find("viewer help or version printed nothing", 0, out.str(), err.str());
    }
  }

  std::ostringstream out, err;
  sf::CommandLine cl = sf::parse_command_line(args, out, err);
  switch (cl.mode) {
    case sf::CommandLine::Mode::done:
      check_status(cl.status, out, err);
      if (cl.status == sf::kExitOk && out.str().empty()) find("help or version printed nothing", 0, out.str(), err.str());
      if (cl.status == sf::kExitFailedWrite) find("the parser gave the write-failure status", 1, out.str(), err.str());
      return 0;
    case sf::CommandLine::Mode::describe:
      check_status(sf::describe_classes(cl.describe_class, out, err), out, err);
      return 0;
    case sf::CommandLine::Mode::run: {
      if (!cl.screenshot.empty()) return 0;  // drawing needs the window layer
      const std::string files = sf::fuzz::fresh_dir("command-files");
      const std::string prefs = sf::fuzz::fresh_dir("command-prefs");
      sf::RunOptions o = cl.run;
      o.content_dir = o.content_dir.empty() ? std::string(SKYFRONT_CONTENT_DIR) : inside(files, o.content_dir);
      o.script_file = inside(files, o.script_file);
      o.trace_file = inside(files, o.trace_file);
      o.dump_file = inside(files, o.dump_file);
      o.prefs_dir = prefs;
      // Two frames at most: the parser's limits are what is under test, not a long run.
      o.frames = o.frames < 0 ? 2 : std::min(o.frames, 2LL);
      o.seconds = -1;
      const int status = sf::run_headless(o, out, err);
      check_status(status, out, err);
      // A run that says it went well has written every file it was asked for.
      for (const auto& [flag, file] : {std::pair{"--trace", o.trace_file}, std::pair{"--dump", o.dump_file}})
        if (status == sf::kExitOk && given(args, flag) && (file.empty() || !std::filesystem::is_regular_file(file)))
          find("a run that succeeded left no file for a flag it was given", status, out.str(), err.str());
      return 0;
    }
    case sf::CommandLine::Mode::window:
      // The window is not opened; what it would be given is checked against the ranges.
      if (cl.width < 320 || cl.width > 7680 || cl.height < 240 || cl.height > 4320)
        find("a window size outside the documented range", 0, out.str(), err.str());
      return 0;
    case sf::CommandLine::Mode::viewer:
      find("the game's parser chose the viewer", 0, out.str(), err.str());
  }
  return 0;
}
