#pragma once
// Sound effects for the window build. Every clip is synthesised in code when audio starts,
// so the game ships no sound files. Mixing happens on SDL's audio thread; play() is for the
// main thread. Sound is a nicety: when no device can be opened the game runs silently.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sf::platform {

// Mono clips at the given rate, keyed by name: "shot", "explosion", "pickup", "click",
// "hit", "alarm". Samples lie within [-1, 1] and start and end at silence.
std::map<std::string, std::vector<float>, std::less<>> synthesize_clips(int sample_rate);

// The voice list behind the audio callback. Kept apart from SDL so that mixing can be
// checked without a sound device. Not thread-safe by itself: Audio guards it.
class VoiceMixer {
 public:
  static constexpr std::size_t kMaxVoices = 32;

  // Starts a clip from its beginning; when all voices are busy the oldest one is dropped.
  // The clip must outlive the voice.
  void start(const std::vector<float>* clip, float volume);
  // Overwrites `frames` interleaved frames of `channels` channels with the mix of all
  // voices, each clip sent equally to every channel, and retires finished voices.
  void mix(float* out, std::size_t frames, int channels);
  std::size_t voice_count() const { return voices_.size(); }
  void clear() { voices_.clear(); }

 private:
  struct Voice {
    const std::vector<float>* clip;
    std::size_t position;
    float volume;
  };
  std::vector<Voice> voices_;  // oldest first
};

class Audio {
 public:
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens an audio device, falling back to SDL's "dummy" driver and then to silence.
  // Returns true in every case: a missing sound card never stops the game.
  bool init();
  void shutdown();

  // Plays a clip from its start. Unknown names and calls before init() are ignored.
  void play(std::string_view clip, float volume = 1.0f);
  bool has_clip(std::string_view clip) const;
  // Exposed so tests can inspect the synthesised sound; nullptr for unknown names.
  const std::vector<float>* clip_samples(std::string_view clip) const;
  // "pulseaudio", "alsa", "dummy", ... or "none" while silent.
  std::string driver() const { return driver_; }
  int sample_rate() const { return sample_rate_; }

 private:
  static void audio_callback(void* self, std::uint8_t* stream, int bytes);
  bool open_device();
  bool open_with_driver_override(const char* driver);

  std::map<std::string, std::vector<float>, std::less<>> clips_;
  VoiceMixer mixer_;
  std::uint32_t device_ = 0;
  bool subsystem_started_ = false;
  int channels_ = 2;
  int sample_rate_ = 48000;
  std::string driver_ = "none";
};

}  // namespace sf::platform
