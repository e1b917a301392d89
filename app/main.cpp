// skyfront: the game in a window, and the headless runner.
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/headless.h"

#if defined(SKYFRONT_HAS_WINDOW)
#include "app/window_app.h"
#endif

namespace {

const char* kUsage = R"(skyfront — a 3D flying shooter

usage:
  skyfront [--fullscreen] [--width W] [--height H] [--prefs-dir DIR] [--content DIR]
      play the game in a window, starting at the main menu
  skyfront run [--scene NAME|INDEX] [--frames N | --seconds S] [--dt S] [--fixed-step S]
               [--seed N] [--script FILE] [--trace FILE] [--dump FILE]
               [--prefs-dir DIR] [--content DIR]
               [--screenshot FILE.png [--screenshot-frame N]]
      play a scene headless: fixed frame time (default 1/60 s), seeded random numbers,
      scripted input; write a trace of events (JSON lines) and a dump of the final state
  skyfront --help

exit status: 0 on success, 2 for a bad argument or file
)";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.empty() && args[0] == "run") {
    std::vector<std::string> rest(args.begin() + 1, args.end());
#if defined(SKYFRONT_HAS_WINDOW)
    for (const auto& a : rest)
      if (a == "--screenshot") return run_window(args);
#endif
    try {
      sf::RunOptions options = sf::parse_run_options(rest);
      if (options.content_dir.empty()) options.content_dir = SKYFRONT_DEFAULT_CONTENT;
      return sf::run_headless(options, std::cout, std::cerr);
    } catch (const std::invalid_argument& e) {
      std::cerr << "skyfront: " << e.what() << "\n";
      return 2;
    }
  }
#if defined(SKYFRONT_HAS_WINDOW)
  return run_window(args);
#else
  std::cerr << "skyfront: this build has no window layer; use `skyfront run ...` (see --help)\n";
  return 2;
#endif
}
