#pragma once
// The headless runner: plays a scene with a fixed frame time, seeded random numbers and a
// script of inputs (or a recording made in the window), and reports what happened (trace)
// and how things ended (dump). Tests, debugging and measurements all go through it; the
// window build adds only the platform.
#include <iosfwd>

#include "engine/runtime/game.h"

namespace sf {

// Runs to the end; returns the exit status: 0 success, 2 a bad argument or file, 1 a file
// of the run's own (trace, dump) that could not be written.
int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err);

// The exit status and message for a failure escaping start-up or a run: 2 for bad input
// (LoadError, std::invalid_argument, std::runtime_error), 1 for a RunFailure.
int report_failure(const std::exception& e, std::ostream& err);

}  // namespace sf
