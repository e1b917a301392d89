// A window run recorded and replayed headless: SDL events pushed into the window's real
// event queue drive a level offscreen with the clock's own frame times; the recording it
// writes, played by the headless runner, ends in exactly the window's final state.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/window_game.h"
#include "engine/runtime/runner.h"

namespace {

namespace fs = std::filesystem;

// Fills in both the key code and the scancode, the latter looked up from the current layout. A
// pushed event does not change SDL's own keyboard state; it only enters the queue.
void key(bool down, SDL_Keycode k) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  SDL_PushEvent(&e);
}

void mouse(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// A missing or malformed file makes parse throw, which fails the test.
nlohmann::json read_json(const fs::path& p) { return nlohmann::json::parse(std::ifstream(p)); }

TEST(RecordReplay, HeadlessReplayOfAWindowRunEndsInTheSameState) {
  // The last argument 0 keeps a driver already chosen in the environment. Both must be set before
  // the window game starts SDL.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The process id keeps parallel runs apart, and the folder is emptied first in case an earlier
  // process with the same id left files behind.
  const fs::path dir = fs::temp_directory_path() / ("skyfront-record-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string content = SKYFRONT_SOURCE_DIR "/content";
  std::ostringstream out, err;
  sf::CommandLine cl = sf::parse_command_line({"--scene", "1", "--frames", "200", "--width", "320", "--height", "240", "--record", (dir / "run.json").string(),
                                               "--dump", (dir / "window.json").string(), "--prefs-dir",
                                               (dir / "prefs").string(), "--content", content},
                                              out, err);
  ASSERT_EQ(cl.mode, sf::CommandLine::Mode::window) << err.str();
  int status = 0;
  auto game = app::WindowGame::start(cl, status, out, err);
  // Only status 1 counts as a machine that can't open a window and skips the test; a null game
  // with another status fails on the next line.
  if (!game && status == 1) GTEST_SKIP() << "no offscreen window here: " << err.str();
  ASSERT_TRUE(game) << err.str();

  // A player's first seconds: forward, fire, a turn, a strafe, a click, and a pause.
  const std::map<int, std::function<void()>> at = {
      {3, [] { key(true, SDLK_UP); }},         {10, [] { key(true, SDLK_SPACE); }},
      {40, [] { key(true, SDLK_e); }},         {70, [] { key(false, SDLK_e); }},
      {80, [] { key(true, SDLK_a); }},         {95, [] { key(false, SDLK_a); }},
      {100, [] { mouse(true, 640, 360); }},    {104, [] { mouse(false, 640, 360); }},
      {120, [] { key(false, SDLK_SPACE); }},   {130, [] { key(true, SDLK_ESCAPE); }},
      {131, [] { key(false, SDLK_ESCAPE); }},  {160, [] { key(true, SDLK_ESCAPE); }},
      {161, [] { key(false, SDLK_ESCAPE); }},  {170, [] { key(false, SDLK_UP); }},
  };
  // Events are pushed before the frame that bears their number. The loop should end when one_frame
  // returns false after 200 frames; 300 is a bound that keeps a run that never stops from hanging
  // the test.
  for (int frame = 1; frame <= 300; ++frame) {
    if (auto it = at.find(frame); it != at.end()) it->second();
    if (!game->one_frame()) break;
  }
  EXPECT_EQ(game->frames_run(), 200);
  ASSERT_EQ(game->finish(), 0) << err.str();
  // The window game is finished and destroyed before its files are read and the headless run
  // begins.
  game.reset();

  const nlohmann::json recording = read_json(dir / "run.json");
  EXPECT_EQ(recording["frame_times"].size(), 200u);
  int keys = 0;
  for (const auto& e : recording["inputs"]) keys += e.contains("key") ? 1 : 0;
  // The schedule pushes 12 key events, presses and releases together, so the limit leaves room for
  // two. The mouse click is not counted.
  EXPECT_GE(keys, 10) << "the pushed key events reached the recording";

  sf::RunOptions replay;
  // The recording itself serves as the replay's script, with the same content folder, so both runs
  // start from the same data.
  replay.script_file = (dir / "run.json").string();
  replay.dump_file = (dir / "replay.json").string();
  replay.content_dir = content;
  ASSERT_EQ(sf::run_headless(replay, out, err), 0) << err.str();
  const nlohmann::json window = read_json(dir / "window.json"), headless = read_json(dir / "replay.json");
  EXPECT_EQ(headless["frame"], 200);
  // The whole dumps are compared, not chosen fields. On failure the difference is printed as a
  // JSON patch, cut to 600 characters.
  EXPECT_TRUE(window == headless) << "first difference: " << nlohmann::json::diff(window, headless).dump().substr(0, 600);
  fs::remove_all(dir);
}

}  // namespace
