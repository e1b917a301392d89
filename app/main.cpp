// skyfront: the game in a window, the headless runner and `describe`, behind one command line.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/script_actions.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/describe.h"
#include "engine/runtime/run_files.h"
#include "engine/runtime/runner.h"

#if defined(SKYFRONT_HAS_WINDOW)
#include <SDL.h>

#include "app/window_game.h"
#endif

int main(int argc, char** argv) {
#if defined(SKYFRONT_HAS_WINDOW)
  // A script's keys are the keyboard's own names, as the window gives them to the game and
  // its recordings hold them ("R", "Left Shift"): any other is refused as the script is read.
  sf::set_key_names([](std::string_view name) {
    const std::string text(name);
    const SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
    return code != SDL_SCANCODE_UNKNOWN && text == SDL_GetScancodeName(code);
  });
#endif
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
  // Every output's place is looked at before the window opens, so a long session is not
  // played for nothing (run_headless looks at its own).
  try {
    sf::check_output_place("--trace", cl.run.trace_file);
    sf::check_output_place("--dump", cl.run.dump_file);
    sf::check_output_place("--record", cl.record_file);
    sf::check_output_place("--screenshot", cl.screenshot);
  } catch (const sf::WriteError& e) {
    return sf::report_failure(e, std::cerr);
  }
  return app::run_window(cl, std::cout, std::cerr);
#else
  std::cerr << "skyfront: this build has no window layer; use `skyfront run ...` (see skyfront --help)\n";
  return sf::kExitBadInput;
#endif
}
