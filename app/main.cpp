// skyfront: the game in a window, the headless runner and `describe`, behind one command line.
#include <iostream>
#include <string>
#include <vector>

#include "engine/runtime/command_line.h"
#include "engine/runtime/describe.h"
#include "engine/runtime/runner.h"

#if defined(SKYFRONT_HAS_WINDOW)
#include "app/window_game.h"
#endif

// Turns the command line into one of the program's modes and hands that mode's result back as the
// exit status. An empty content directory gets the build's default before the mode is looked at.
// Describe and a run without a screenshot finish inside the switch; window, viewer and a run with
// a screenshot fall out of it to the window layer.
int main(int argc, char** argv) {
  sf::CommandLine cl = sf::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  if (cl.run.content_dir.empty()) cl.run.content_dir = SKYFRONT_DEFAULT_CONTENT;
  switch (cl.mode) {
    case sf::CommandLine::Mode::done:
      return cl.status;
    case sf::CommandLine::Mode::describe:
      return sf::describe_classes(cl.describe_class, std::cout, std::cerr);
    case sf::CommandLine::Mode::run:
      if (cl.screenshot.empty()) return sf::run_headless(cl.run, std::cout, std::cerr);
      break;
    case sf::CommandLine::Mode::window:
    case sf::CommandLine::Mode::viewer:
      break;
  }
#if defined(SKYFRONT_HAS_WINDOW)
  return app::run_window(cl, std::cout, std::cerr);
#else
  std::cerr << "skyfront: this build has no window layer; use `skyfront run ...` (see skyfront --help)\n";
  return sf::kExitBadInput;
#endif
}
