#pragma once
// Sound for the window build: the clips the game registered (engine/content/sound_library.h)
// are made when audio starts, effects are mixed over one looping music track, each with
// its own volume. Mixing happens on SDL's audio thread; the rest is for the main thread.
// Sound is a nicety: when no device can be opened the game runs silently, and a device
// that goes away (headphones pulled) is replaced by the new default one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sf::platform {

struct MadeClip {
  std::vector<float> samples;  // mono, within [-1, 1]
  bool loops = false;
};

// Every registered clip made at `sample_rate`, by name (the looping music too, unless not
// asked for: it takes a fraction of a second, so the window makes a track when it is first
// played).
std::map<std::string, MadeClip, std::less<>> make_clips(int sample_rate, bool with_music = true);

// The voice list behind the audio callback. Kept apart from SDL so that mixing can be
// checked without a sound device. Not thread-safe by itself: Audio guards it.
class VoiceMixer {
 public:
  static constexpr std::size_t kMaxVoices = 32;

  // Starts an effect from its beginning; when all voices are busy the oldest one is
  // dropped. The clip must outlive the voice.
  void start(const std::vector<float>* clip, float volume);
  // The music track, looped; nullptr for none. The same clip again keeps its place.
  void set_music(const std::vector<float>* clip);
  void set_gains(float effects, float music) {
    effects_gain_ = effects;
    music_gain_ = music;
  }
  // Overwrites `frames` interleaved frames of `channels` channels with the mix of all
  // voices, each clip sent equally to every channel, and retires finished voices.
  void mix(float* out, std::size_t frames, int channels);
  std::size_t voice_count() const { return voices_.size(); }
  bool music_playing() const { return music_ != nullptr; }
  void clear() {
    voices_.clear();
    music_ = nullptr;
  }

 private:
  struct Voice {
    const std::vector<float>* clip;
    std::size_t position;
    float volume;
  };
  std::vector<Voice> voices_;  // oldest first
  const std::vector<float>* music_ = nullptr;
  std::size_t music_position_ = 0;
  float effects_gain_ = 1, music_gain_ = 1;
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

  // Plays an effect from its start. Unknown names and calls before init() are ignored.
  void play(std::string_view clip, float volume = 1.0f);
  // Loops a music clip ("" for none); the same name again changes nothing.
  void set_music(std::string_view clip);
  const std::string& music() const { return music_name_; }
  // Volumes in 0..1.
  void set_volumes(float effects, float music);
  float effects_volume() const { return effects_volume_; }
  float music_volume() const { return music_volume_; }
  // Silence while the game is out of sight; what plays keeps its place.
  void set_muted(bool muted);
  bool muted() const { return muted_; }
  // The game stands still (a paused level): the music goes quiet, as when muted, and comes
  // back with the game; effects still sound (the pause panel's own clicks).
  void set_paused(bool paused);
  bool paused() const { return paused_; }
  // An advert covers the game: its music and its effects go silent, as when muted, and
  // come back as they were (the track at its place) when the advert closes. Apart from
  // muting, so that the window regaining its focus under an advert stays silent.
  void set_covered(bool covered);
  bool covered() const { return covered_; }
  // What the mix plays at now, 0..1: the volumes with muting, pausing and covering applied.
  float effects_gain() const { return effects_gain_; }
  float music_gain() const { return music_gain_; }
  // After a device came or went: when ours is gone (or stopped), opens the default one
  // again and carries on with the music. True when a device was reopened.
  bool recover();

  // Told of every effect that starts and every track that begins to loop ("clip" or
  // "music", and its name): what the player hears, for tests and diagnostics.
  using Listener = std::function<void(std::string_view kind, std::string_view name)>;
  void set_listener(Listener listener) { listener_ = std::move(listener); }

  bool has_clip(std::string_view clip) const;
  // Exposed so tests can inspect the made sound; nullptr for unknown names.
  const std::vector<float>* clip_samples(std::string_view clip) const;
  // "pulseaudio", "alsa", "dummy", ... or "none" while silent.
  std::string driver() const { return driver_; }
  int sample_rate() const { return sample_rate_; }

 private:
  static void audio_callback(void* self, std::uint8_t* stream, int bytes);
  bool open_device();
  bool open_with_driver_override(const char* driver);
  void close_device();
  void apply_gains();

  std::map<std::string, MadeClip, std::less<>> clips_;
  VoiceMixer mixer_;
  std::uint32_t device_ = 0;
  bool subsystem_started_ = false;
  int channels_ = 2;
  int sample_rate_ = 48000;
  std::string driver_ = "none";
  std::string music_name_;
  float effects_volume_ = 1, music_volume_ = 0.6f;
  bool muted_ = false;
  bool paused_ = false;
  bool covered_ = false;
  float effects_gain_ = 1, music_gain_ = 0.6f;
  Listener listener_;
};

}  // namespace sf::platform
