#pragma once
// The game in a window (or offscreen, for screenshots): `args` as on the command line.
#include <string>
#include <vector>

int run_window(const std::vector<std::string>& args);
