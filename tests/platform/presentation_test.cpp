// The window's pacing and scene changes, on a made-up clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/platform/frame_pacer.h"
#include "engine/platform/scene_curtain.h"

namespace sf::platform {
namespace {

// One row of the parameter table. With jitter_ms and drop_every left at 0, the passes come exactly
// on the refresh and none is skipped.
struct Display {
  const char* name;
  double refresh_hz;
  double jitter_ms = 0;  // each pass up to this much early or late (a browser's frames)
  int drop_every = 0;    // every Nth refresh is missed (a busy frame)
};

class PacedDisplays : public ::testing::TestWithParam<Display> {};

// Plays ten seconds of display passes into one pacer, tallying the frames it hands out, the
// largest batch and the longest run of passes that got none.
TEST_P(PacedDisplays, TenSecondsAreSixHundredFramesWhateverTheRefresh) {
  const Display& d = GetParam();
  FramePacer pacer;
  int frames = 0, most_in_one_pass = 0, empty_run = 0, longest_empty_run = 0;
  std::uint32_t noise = 12345;
  const int passes = static_cast<int>(d.refresh_hz * 10);
  // The end is inclusive, so both 0 s and 10 s get a pass: 600 intervals of 1/60 s have 601 frame
  // times.
  for (int i = 0; i <= passes; ++i) {
    // With drop_every 3, passes 2, 5, 8 and so on never reach the pacer, so the next call sees a
    // gap of two refreshes. Pass 0 always runs.
    if (d.drop_every && i % d.drop_every == d.drop_every - 1) continue;
    // A fixed seed and wrapping unsigned arithmetic give the same jitter on every run. The upper
    // 24 bits are scaled to -1 up to just under 1, then to seconds.
    noise = noise * 1664525u + 1013904223u;
    const double jitter = d.jitter_ms * 1e-3 * ((noise >> 8) / double(1 << 24) * 2 - 1);
    const int n = pacer.due(i / d.refresh_hz + jitter);
    frames += n;
    most_in_one_pass = std::max(most_in_one_pass, n);
    empty_run = n ? 0 : empty_run + 1;
    longest_empty_run = std::max(longest_empty_run, empty_run);
  }
  EXPECT_NEAR(frames, 601, d.jitter_ms > 0 ? 1 : 0) << "the frames of 0 s, 1/60 s, ... 10 s";
  // Below 60 Hz a pass must carry several frames (two per pass at 30 Hz), and a dropped refresh
  // leaves two for the next pass. Otherwise a pass may never yield more than one.
  EXPECT_LE(most_in_one_pass, d.refresh_hz < 60 ? 3 : d.drop_every ? 2 : 1) << "frames are spread, not bunched";
  if (d.refresh_hz >= 60 && !d.drop_every) {
    // At 144 Hz, ceil(2.4) - 1 allows two empty passes in a row; at 60 Hz the limit is 0, so every
    // pass must bring a frame.
    EXPECT_LE(longest_empty_run, static_cast<int>(std::ceil(d.refresh_hz / 60)) - 1)
        << "a pass a little early still gets its frame: no frame is shown for a refresh more than it must";
  }
}

// The name becomes the suffix of the test's name, so it must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Refresh, PacedDisplays,
                         ::testing::Values(Display{"Hz60", 60}, Display{"Hz75", 75}, Display{"Hz144", 144},
                                           Display{"Hz240", 240}, Display{"Hz30", 30}, Display{"Hz50", 50},
                                           Display{"Hz60Jitter", 60, 2.0}, Display{"Hz90Jitter", 90, 0.5},
                                           Display{"Hz120Jitter", 120, 1.0}, Display{"Hz144Jitter", 144, 0.5},
                                           Display{"Hz60Drops", 60, 1.0, 3}, Display{"Hz120Drops", 120, 0.5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, AStallCatchesUpAFewFramesAndDropsTheRest) {
  FramePacer pacer(1.0 / 60, 4);
  EXPECT_EQ(pacer.due(0), 1);
  EXPECT_EQ(pacer.due(0.001), 0);
  // 0.75 of a 1/60 s frame is 12.5 ms; 1 ms has already passed, which leaves 11.5 ms to wait.
  EXPECT_NEAR(pacer.wait(0.001), 0.75 / 60 - 0.001, 1e-9) << "the next frame is due a quarter frame early";
  // About 120 frames fit in the gap, but the pacer's second argument caps the batch at 4. Asking
  // again at the same time gives 0, so the rest is forgotten, not owed.
  EXPECT_EQ(pacer.due(2.0), 4) << "two seconds lost are not raced through";
  EXPECT_EQ(pacer.due(2.0), 0);
  EXPECT_EQ(pacer.due(2.0 + 1.0 / 60), 1) << "and the beat goes on from there";
}

TEST(SceneCurtain, AChangeTheGameMadeHoldsTheLastPictureThenFades) {
  SceneCurtain curtain;
  const SceneCurtain::Timing t;
  EXPECT_FALSE(curtain.active(0));
  curtain.scene_changed(false, 10);
  struct Moment {
    double at;
    bool old_picture;
    float veil_min, veil_max;
  };
  // The moments are built from Timing, so they follow its durations. The old picture stays through
  // the hold and the fade out, and the new one is there during the fade in. Equal bounds of 0 pin
  // the veil to exactly none.
  for (const Moment& m : {Moment{10.0, true, 0, 0}, Moment{10 + t.hold * 0.9, true, 0, 0},
                          Moment{10 + t.hold + t.fade_out * 0.5, true, 0.4f, 0.6f},
                          Moment{10 + t.hold + t.fade_out + t.fade_in * 0.5, false, 0.4f, 0.6f},
                          Moment{10 + t.hold + t.fade_out + t.fade_in + 0.01, false, 0, 0}}) {
    SCOPED_TRACE(m.at);
    EXPECT_EQ(curtain.showing_old(m.at), m.old_picture);
    EXPECT_GE(curtain.veil(m.at), m.veil_min);
    EXPECT_LE(curtain.veil(m.at), m.veil_max);
  }
  EXPECT_TRUE(curtain.input_held_off(10 + t.hold + t.fade_out + t.fade_in * 0.9)) << "no input until it is over";
  EXPECT_FALSE(curtain.input_held_off(10 + t.hold + t.fade_out + t.fade_in + 0.01));
}

// With true there is no hold and no old picture: the veil starts more than half closed, input
// works at once, and a second later the veil is gone.
TEST(SceneCurtain, AChangeThePlayerAskedForOnlyFadesInQuickly) {
  SceneCurtain curtain;
  curtain.scene_changed(true, 5);
  EXPECT_FALSE(curtain.showing_old(5));
  EXPECT_FALSE(curtain.input_held_off(5));
  EXPECT_GT(curtain.veil(5), 0.5f);
  EXPECT_EQ(curtain.veil(6), 0);
}

}  // namespace
}  // namespace sf::platform
