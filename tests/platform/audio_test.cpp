/*
 * Checks the game's sound at three levels: the generated clips as plain sample vectors, the mixer
 * that sums them into an output buffer, and the audio device object driven through SDL's dummy
 * driver. The mixer tests use tiny hand-made clips, so expected output can be worked out by hand
 * and no device is needed. The device tests select the driver through an environment variable,
 * which must be set before init. One table of expected clips serves both the clip checks and the
 * device playback test.
 */
#include "engine/platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace sf::platform {
namespace {

constexpr int kRate = 48000;

// Durations are bounds in seconds, both ends allowed. For "shot", 0.05 to 0.4 s means 2400 to
// 19200 samples at kRate. The loops flag also selects which edge check a clip gets and keeps music
// out of the device playback test.
struct ClipExpectation {
  const char* name;
  double min_seconds, max_seconds;
  bool loops;
};
constexpr ClipExpectation kClips[] = {
    {"shot", 0.05, 0.4, false},      {"explosion", 0.8, 1.6, false},  {"pickup", 0.2, 0.8, false},
    {"click", 0.01, 0.1, false},     {"hit", 0.08, 0.4, false},       {"alarm", 0.8, 2.5, false},
    {"lowfuel", 0.2, 0.6, false},    {"complete", 0.8, 2.0, false},   {"music_menu", 6, 30, true},
    {"music_level", 6, 30, true},
};

// Root mean square, the measure of loudness used here. The 0.0 start value keeps the sum in double
// over long clips. At least one sample is needed: an empty vector gives 0/0, which is NaN.
double rms(const std::vector<float>& samples) {
  const double energy = std::accumulate(samples.begin(), samples.end(), 0.0,
                                        [](double sum, float s) { return sum + double(s) * s; });
  return std::sqrt(energy / samples.size());
}

TEST(AudioClips, AreAudibleInRangeAndStartAndEndSilently) {
  const auto clips = make_clips(kRate);
  // Together with the lookup of each distinct name below, an equal count means there is no clip
  // beyond those in the table, so a new clip needs a row there.
  EXPECT_EQ(clips.size(), std::size(kClips));
  for (const ClipExpectation& expected : kClips) {
    SCOPED_TRACE(expected.name);
    const auto found = clips.find(expected.name);
    ASSERT_NE(found, clips.end());
    const std::vector<float>& samples = found->second.samples;
    EXPECT_EQ(found->second.loops, expected.loops);
    const double seconds = double(samples.size()) / kRate;
    EXPECT_GE(seconds, expected.min_seconds);
    EXPECT_LE(seconds, expected.max_seconds);
    EXPECT_GT(rms(samples), 0.02) << "practically silent";
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s) && std::abs(s) <= 1.0f; }));
    if (expected.loops) {
      // The end runs into the start: no jump there that would tick once a loop.
      EXPECT_LT(std::abs(samples.back() - samples.front()), 0.05f);
      continue;
    }
    // A voice that starts or stops away from zero is heard as a click.
    EXPECT_LT(std::abs(samples.front()), 1e-3f);
    EXPECT_LT(std::abs(samples.back()), 1e-3f);
  }
}

TEST(VoiceMixer, MusicLoopsUnderTheEffectsEachAtItsOwnVolume) {
  const std::vector<float> music = {0.1f, 0.2f};
  const std::vector<float> effect = {0.4f};
  VoiceMixer mixer;
  mixer.set_music(&music);
  mixer.set_gains(0.5f, 0.5f);
  mixer.start(&effect, 1.0f);
  float out[5];
  mixer.mix(out, 5, 1);
  // Traced by sample: the first is 0.4 * 0.5 from the effect plus 0.1 * 0.5 from the music, 0.25.
  // The effect is then over and the music alternates 0.2 * 0.5 and 0.1 * 0.5.
  const float expected[5] = {0.25f, 0.1f, 0.05f, 0.1f, 0.05f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
  mixer.set_music(&music);  // the same track again keeps its place
  mixer.mix(out, 1, 1);
  // Five samples into a two-sample loop, the next is the second one: 0.2 * 0.5 = 0.1. A restarted
  // track would give 0.05.
  EXPECT_NEAR(out[0], 0.1f, 1e-6f);
  mixer.set_gains(0, 0);  // muted
  mixer.start(&effect, 1.0f);
  mixer.mix(out, 2, 1);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  mixer.set_music(nullptr);
  EXPECT_FALSE(mixer.music_playing());
}

TEST(VoiceMixer, MixesVoicesWithVolumeIntoEveryChannelAndRetiresThem) {
  const std::vector<float> clip = {0.1f, 0.2f, 0.3f};
  VoiceMixer mixer;
  mixer.start(&clip, 0.5f);
  mixer.start(&clip, 0.5f);
  mixer.start(&clip, 0.0f);  // inaudible: not worth a voice

  // Four frames of two interleaved channels. The -9 filler shows that mix overwrites the buffer
  // instead of adding to it, and writes zeros once the voices have ended.
  std::vector<float> out(2 * 4, -9.0f);
  mixer.mix(out.data(), 4, 2);

  // Two voices at half volume add up to the clip itself: 0.1 * 0.5 twice is 0.1, the same in both
  // channels.
  const std::vector<float> expected = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
  EXPECT_EQ(mixer.voice_count(), 0u);
}

TEST(VoiceMixer, ContinuesVoicesAcrossCallbacks) {
  const std::vector<float> clip = {0.1f, 0.2f, 0.3f};
  VoiceMixer mixer;
  mixer.start(&clip, 1.0f);
  float first[2], second[2];
  mixer.mix(first, 2, 1);
  // Two of three samples are played, so the voice must survive with its position; the next call
  // gives 0.3, then silence.
  EXPECT_EQ(mixer.voice_count(), 1u);
  mixer.mix(second, 2, 1);
  EXPECT_FLOAT_EQ(second[0], 0.3f);
  EXPECT_FLOAT_EQ(second[1], 0.0f);
  EXPECT_EQ(mixer.voice_count(), 0u);
}

TEST(VoiceMixer, DropsTheOldestVoiceWhenFull) {
  const std::vector<float> marker(100, 0.5f);
  const std::vector<float> quiet(100, 0.0f);
  VoiceMixer mixer;
  mixer.start(&marker, 1.0f);
  // One start more than there are voices. Had the mixer refused the newcomer instead, the marker
  // would still be heard below.
  for (std::size_t i = 0; i < VoiceMixer::kMaxVoices; ++i) mixer.start(&quiet, 1.0f);

  float out = -1;
  mixer.mix(&out, 1, 1);
  EXPECT_EQ(mixer.voice_count(), VoiceMixer::kMaxVoices);
  EXPECT_FLOAT_EQ(out, 0.0f) << "the first voice should have made room";
}

TEST(VoiceMixer, PileOfLoudVoicesStaysWithinFullScale) {
  const auto clips = make_clips(kRate, false);
  const std::vector<float>& explosion = clips.at("explosion").samples;
  VoiceMixer mixer;
  for (std::size_t i = 0; i < VoiceMixer::kMaxVoices; ++i) mixer.start(&explosion, 1.0f);
  std::vector<float> out(2 * 4096);
  mixer.mix(out.data(), 4096, 2);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::abs(s) <= 1.0f; }));
  // Guards against meeting the limit above by making the pile nearly silent.
  EXPECT_GT(rms(out), 0.1);
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  // The variable belongs to the whole process, so it is cleared even after a failed assertion,
  // lest the next test inherit this one's driver.
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(AudioDeviceTest, DummyDriverPlaysEveryClipAndShutsDown) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio;
  ASSERT_TRUE(audio.init());
  EXPECT_EQ(audio.driver(), "dummy");
  for (const ClipExpectation& clip : kClips) {
    if (clip.loops) continue;  // music is made when first played
    EXPECT_TRUE(audio.has_clip(clip.name)) << clip.name;
    ASSERT_NE(audio.clip_samples(clip.name), nullptr) << clip.name;
    audio.play(clip.name);
    audio.play(clip.name, 0.3f);
  }
  EXPECT_FALSE(audio.has_clip("kazoo"));
  EXPECT_EQ(audio.clip_samples("kazoo"), nullptr);
  audio.play("kazoo");
  for (int i = 0; i < 100; ++i) audio.play("shot");  // more than the voice cap

  audio.shutdown();
  EXPECT_EQ(audio.driver(), "none");
  audio.play("shot");  // after shutdown: ignored
}

TEST_F(AudioDeviceTest, UnusableDriverFallsBackToDummy) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Audio audio;
  ASSERT_TRUE(audio.init());
  EXPECT_EQ(audio.driver(), "dummy");
  audio.play("explosion");
}

TEST_F(AudioDeviceTest, CanBeStartedAgainAfterShutdown) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio;
  ASSERT_TRUE(audio.init());
  audio.shutdown();
  ASSERT_TRUE(audio.init());
  EXPECT_EQ(audio.driver(), "dummy");
  EXPECT_TRUE(audio.has_clip("alarm"));
}

TEST_F(AudioDeviceTest, MusicVolumesMutingAndAFreshDeviceKeepTheTrack) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio;
  EXPECT_FALSE(audio.recover()) << "nothing to recover before start";
  ASSERT_TRUE(audio.init());
  audio.set_music("music_menu");
  EXPECT_EQ(audio.music(), "music_menu");
  EXPECT_TRUE(audio.has_clip("music_menu")) << "made when first asked for";
  // Only the music volume is NaN here.
  audio.set_volumes(0.3f, std::nanf(""));  // a bad value is not a loud one
  audio.set_muted(true);
  EXPECT_TRUE(audio.muted());
  // Muting must not make a working device look lost.
  EXPECT_FALSE(audio.recover()) << "a device that still plays is kept";
  audio.set_muted(false);
  audio.set_music("no-such-track");
  audio.set_music("music_level");
  EXPECT_EQ(audio.music(), "music_level");
}

// Out of sight, a paused level and an advert over the game each quiet the sound in their
// own way, and undoing one never brings back what another still silences.
TEST_F(AudioDeviceTest, AnAdvertSilencesEverythingUntilItGoesWhateverElseComesAndGoes) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio;
  ASSERT_TRUE(audio.init());
  audio.set_music("music_menu");
  audio.set_volumes(0.8f, 0.5f);
  struct Step {
    const char* what;
    std::function<void()> act;
    float effects, music;
  };
  // The steps build on each other, so their order matters. Covering silences both gains, while
  // pausing silences only the music: when the advert closes over the paused level, effects return
  // to 0.8 but music stays at 0.
  const Step steps[] = {
      {"an advert shows", [&] { audio.set_covered(true); }, 0, 0},
      {"the window loses its focus", [&] { audio.set_muted(true); }, 0, 0},
      {"it gains it back under the advert", [&] { audio.set_muted(false); }, 0, 0},
      {"the advert closes", [&] { audio.set_covered(false); }, 0.8f, 0.5f},
      {"a level pauses", [&] { audio.set_paused(true); }, 0.8f, 0},
      {"an advert over the paused level", [&] { audio.set_covered(true); }, 0, 0},
      {"the advert closes on the pause", [&] { audio.set_covered(false); }, 0.8f, 0},
      {"the level resumes", [&] { audio.set_paused(false); }, 0.8f, 0.5f},
  };
  for (const Step& step : steps) {
    step.act();
    // Exact comparison is meant: a gain is either zero or the very volume set above.
    EXPECT_EQ(audio.effects_gain(), step.effects) << step.what;
    EXPECT_EQ(audio.music_gain(), step.music) << step.what;
  }
  EXPECT_EQ(audio.music(), "music_menu") << "the track is kept throughout";
}

}  // namespace
}  // namespace sf::platform
