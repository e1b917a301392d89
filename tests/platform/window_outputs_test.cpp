// The window's files at the end of a session: a dump that cannot be written is reported
// (exit status 1, the flag and the file named) and does not cost the recording its last
// frames nor the trace its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/window_game.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowOutputs, ADumpThatCannotBeWrittenLeavesTheRecordingAndTraceWhole) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path dir = fs::temp_directory_path() / ("skyfront-window-outputs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dump = (dir / "missing" / "dump.json").string();
  std::ostringstream out, err;
  sf::CommandLine cl = sf::parse_command_line(
      {"--scene", "1", "--frames", "30", "--width", "320", "--height", "240", "--record", (dir / "run.json").string(), "--trace",
       (dir / "trace.jsonl").string(), "--dump", dump, "--prefs-dir", (dir / "prefs").string(), "--content",
       SKYFRONT_SOURCE_DIR "/content"},
      out, err);
  ASSERT_EQ(cl.mode, sf::CommandLine::Mode::window) << err.str();
  int status = 0;
  auto game = app::WindowGame::start(cl, status, out, err);
  if (!game && status == 1) GTEST_SKIP() << "no offscreen window here: " << err.str();
  ASSERT_TRUE(game) << err.str();
  while (game->one_frame()) {
  }
  EXPECT_EQ(game->frames_run(), 30);
  EXPECT_EQ(game->finish(), 1);
  game.reset();
  EXPECT_EQ(err.str(), "skyfront: --dump: cannot write " + dump + "\n");

  const auto recording = nlohmann::json::parse(std::ifstream(dir / "run.json"));
  EXPECT_EQ(recording["frame_times"].size(), 30u) << "the last save came after the dump failed";
  std::ifstream trace(dir / "trace.jsonl");
  std::string line, last;
  while (std::getline(trace, line)) last = line;
  EXPECT_FALSE(last.empty());
  EXPECT_TRUE(nlohmann::json::accept(last)) << "the trace ends on a whole line";
  fs::remove_all(dir);
}

// A screenshot run whose game quits before the screenshot's frame has not done what it was
// asked: exit status 1 and a message, not a quiet success with no picture.
TEST(WindowOutputs, AScreenshotRunThatQuitsFirstIsAFailedRun) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path dir = fs::temp_directory_path() / ("skyfront-window-quits-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "quit.json") << R"([{"frame": 3, "call": {"tag": "menukontrol", "behaviour": "menucontrol", "op": "Exit"}}])";
  const std::string shot = (dir / "shot.png").string();
  std::ostringstream out, err;
  sf::CommandLine cl = sf::parse_command_line({"run", "--screenshot", shot, "--screenshot-frame", "100", "--width", "320", "--height",
                                               "240", "--script", (dir / "quit.json").string(), "--prefs-dir",
                                               (dir / "prefs").string(), "--content", SKYFRONT_SOURCE_DIR "/content"},
                                              out, err);
  ASSERT_EQ(cl.mode, sf::CommandLine::Mode::run) << err.str();
  const int status = app::run_window(cl, out, err);
  if (status == 1 && err.str().find("cannot open") != std::string::npos) GTEST_SKIP() << "no offscreen window here: " << err.str();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "skyfront: --screenshot: the run ended at frame 3, before --screenshot-frame 100; " + shot +
                           " is not written\n");
  EXPECT_FALSE(fs::exists(shot));
  fs::remove_all(dir);
}

}  // namespace
