#pragma once
// What a window build prints. A player starting the game sees nothing when all is well and
// one "skyfront: ..." line when something is really wrong; the game's own informational
// lines go to SDL's log at verbose priority, shown with SKYFRONT_VERBOSE=1 (the headless
// runner keeps them in its trace either way).
#include <string_view>

namespace sf::platform {

// One line of the game's own log (advert network events and the like).
void game_log(std::string_view line);

// Something is wrong and the player should know: "skyfront: <line>" on stderr.
void report_problem(std::string_view line);

// libasound prints every failed probe of a missing sound card on stderr, although SDL goes
// on to the next driver. Call before opening an audio device: installs a silent error
// handler when libasound is on the system (loaded at run time; nothing to link).
void quiet_sound_library();

}  // namespace sf::platform
