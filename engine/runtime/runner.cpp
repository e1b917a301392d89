/*
 * Plays one run without a window and turns its outcome into an exit status. It builds the Game,
 * connects a ScriptedGui and the trace to its World, then for each frame applies the script, steps
 * the world and closes the GUI frame, until the frames run out or the world asks to quit. The dump
 * and the end of the trace follow the loop.
 */
#include "engine/runtime/runner.h"

#include <ostream>

#include "engine/core/world.h"
#include "engine/runtime/run_files.h"

namespace sf {

int report_failure(const std::exception& e, std::ostream& err) {
  err << "skyfront: " << e.what() << "\n";
  // The test is on the dynamic type, so a WriteError, which derives from RunFailure, gives 1 as
  // well.
  return dynamic_cast<const RunFailure*>(&e) ? 1 : 2;
}

int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    Game game(options, 1, Prefs::default_dir());
    World& world = game.world();
    if (game.prefs().problem()) err << "skyfront: " << *game.prefs().problem() << "\n";
    check_output_place("--trace", options.trace_file);
    check_output_place("--dump", options.dump_file);
    ScriptedGui gui;
    gui.warn = [&world](std::string_view line) { world.log(line); };
    world.set_gui(&gui);
    TraceFile trace(world, options.trace_file);
    // Repeated here because the message printed above came before the trace had its sink.
    if (game.prefs().problem()) world.emit({{"event", "log"}, {"text", *game.prefs().problem()}});

    const long long frames = game.frames_to_run(options);
    // The GUI and the trace are connected by now, so both are in place while the start scene
    // loads.
    game.start();
    long long ran = 0;
    for (long long f = 1; f <= frames && !world.quit_requested(); ++f) {
      game.script().apply(world, gui, static_cast<int>(f));
      world.step(game.frame_time(options, f));
      gui.end_frame();
      ++ran;
    }
    // Each file on its own: a dump that cannot be written still ends the trace, and says so.
    int status = 0;
    auto attempt = [&](auto write) {
      try {
        write();
      } catch (const WriteError& e) {
        status = report_failure(e, err);
      }
    };
    attempt([&] { write_dump(world, options.dump_file); });
    attempt([&] { trace.finish(); });
    // Progress that could not be kept is said at the end too, not only in the trace.
    if (game.prefs().unsaved()) err << "skyfront: " << game.prefs().problem().value_or("progress not saved") << "\n";
    // The summary line is printed only when both files were dealt with without a WriteError.
    if (status != 0) return status;
    out << "ran " << ran << " frames; scene \"" << world.scene_name() << "\"; " << world.failures() << " reported failures\n";
    return 0;
  } catch (const std::exception& e) {
    return report_failure(e, err);
  }
}

}  // namespace sf
