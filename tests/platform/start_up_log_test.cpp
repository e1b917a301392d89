// What starting the window layer prints: nothing while all is well, one line for a real
// problem. CI machines have no sound card and no display, which is exactly where system
// libraries used to print their probes.
#include "engine/platform/start_up_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/platform/audio.h"
#include "engine/platform/window.h"

namespace sf::platform {
namespace {

// Sets (or, with nullopt, removes) an environment variable for one test.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may not survive the change.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // An old_ left empty means the variable was unset, so it is removed again instead of being set
  // to "". This also runs when ASSERT or GTEST_SKIP returns from the test early.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StartUpLog, OpeningSoundThroughAlsaPrintsOnlyWhetherThereIsADevice) {
  // Declared before audio, so the variable is restored only after audio is gone.
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  Audio audio;
  ::testing::internal::CaptureStderr();
  // Having no device still counts as success; driver() below tells the two cases apart.
  ASSERT_TRUE(audio.init());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  if (audio.driver() == "alsa") {
    EXPECT_EQ(printed, "") << "a working device is nothing to report";
  } else {
    EXPECT_EQ(printed, "skyfront: no sound device; playing silent\n") << "ALSA's own probe messages must stay quiet";
  }
  audio.shutdown();
}

TEST(StartUpLog, GameLinesStayOutOfTheTerminalUnlessAskedFor) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  game_log("HandleAdLoaded event received");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // A runner that sets SKYFRONT_VERBOSE itself skips this check, while the stdout one holds either
  // way.
  if (!std::getenv("SKYFRONT_VERBOSE")) {
    EXPECT_EQ(printed, "");
  }
}

TEST(StartUpLog, AProblemIsOneLineNamingTheGame) {
  ::testing::internal::CaptureStderr();
  report_problem("no sound device; playing silent");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "skyfront: no sound device; playing silent\n");
}

TEST(StartUpLog, NoDisplayIsOneClearErrorAndNoWaylandProbe) {
  // SDL_VIDEODRIVER goes too, so a driver chosen by the CI environment cannot decide the result.
  ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      socket("WAYLAND_SOCKET", std::nullopt), runtime("XDG_RUNTIME_DIR", std::nullopt),
      video("SDL_VIDEODRIVER", std::nullopt);
  Window window;
  std::string error;
  ::testing::internal::CaptureStderr();
  const bool opened = window.open(WindowConfig{}, &error);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The asserts come before the skip: a window on an unseen driver must fail the test, not pass as
  // a skipped one.
  if (opened) {
    ASSERT_NE(window.video_driver(), "offscreen") << "a game window nobody can see";
    ASSERT_NE(window.video_driver(), "dummy") << "a game window nobody can see";
    GTEST_SKIP() << "this machine has a display without DISPLAY (" << window.video_driver() << ")";
  }
  // The reason travels in the error string, so stderr has to stay empty.
  EXPECT_EQ(printed, "");
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

}  // namespace
}  // namespace sf::platform
