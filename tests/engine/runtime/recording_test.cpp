// A recording is only worth keeping if it replays: whatever the window can hand the
// recorder, the file it saves must read back as a runner script with the same inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/runtime/recording.h"
#include "engine/runtime/script.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// One frame's worth of what the window gave, and the inputs the replay must hold.
struct Recorded {
  const char* name;
  void (*give)(Recording&);
  nlohmann::json entries;  // the recording's inputs, as read back
};
void PrintTo(const Recorded& c, std::ostream* os) { *os << c.name; }

class RecordingReadsBack : public ::testing::TestWithParam<Recorded> {};

TEST_P(RecordingReadsBack, AsTheSameInputs) {
  const Recorded& c = GetParam();
  const fs::path file = fs::temp_directory_path() / ("skyfront-recording-" + std::to_string(::getpid()) + "-" + c.name + ".json");
  Recording r(file.string(), 7, 1, 0.02, {{"kayit", 2}});
  r.begin_frame(1);
  r.screen(1280, 720);
  r.begin_frame(2);
  c.give(r);
  r.frame_time(1.0 / 60);
  r.frame_time(1.0 / 60);
  r.save();
  Script script;
  ASSERT_NO_THROW(script = Script::load(file.string())) << c.name;
  fs::remove(file);
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& e : script.entries()) entries.push_back(e.action);
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(script.recorded().frame_times.size(), 2u);
}

const nlohmann::json kScreen = {{"frame", 1}, {"screen", {1280, 720}}};

INSTANTIATE_TEST_SUITE_P(
    Window, RecordingReadsBack,
    ::testing::Values(
        // A minimised window has no size: there is no screen to record, and the replay keeps
        // the last one.
        Recorded{"MinimisedWindow", [](Recording& r) { r.screen(0, 0); }, {kScreen}},
        Recorded{"ResizedWindow", [](Recording& r) { r.screen(2400, 1080); },
                 {kScreen, {{"frame", 2}, {"screen", {2400, 1080}}}}},
        Recorded{"KeyNameBeyondAscii", [](Recording& r) { r.key("\xc2\xb2", true); },
                 {kScreen, {{"frame", 2}, {"key", "\xc2\xb2"}, {"held", true}}}},
        Recorded{"CaptionWithAnIcon", [](Recording& r) { r.gui_press("\xe2\x96\xb6 PLAY"); },
                 {kScreen, {{"frame", 2}, {"gui", "\xe2\x96\xb6 PLAY"}}}},
        Recorded{"SliderAtItsEnd", [](Recording& r) { r.slider(0, 360); },
                 {kScreen, {{"frame", 2}, {"slider", 0}, {"value", 360.0}}}},
        Recorded{"StickHardOver", [](Recording& r) { r.axis("Horizontal", -1); },
                 {kScreen, {{"frame", 2}, {"axis", "Horizontal"}, {"value", -1.0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sf
