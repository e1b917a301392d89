#include "engine/platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/content/sound_library.h"
#include "engine/platform/start_up_log.h"

namespace sf::platform {
namespace {

// Past 3/4 of full scale the mix bends smoothly instead of clipping hard when many loud
// voices pile up (a volley of explosions).
float soft_limit(float x) {
  constexpr float knee = 0.75f;
  const float magnitude = std::abs(x);
  if (magnitude <= knee) return x;
  const float bent = knee + (1.0f - knee) * std::tanh((magnitude - knee) / (1.0f - knee));
  return std::copysign(bent, x);
}

}  // namespace

namespace {
MadeClip make_clip(const ClipRecipe& recipe, int sample_rate) {
  MadeClip made{recipe.make ? recipe.make(sample_rate) : std::vector<float>{}, recipe.loops};
  for (float& s : made.samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return made;
}
}  // namespace

std::map<std::string, MadeClip, std::less<>> make_clips(int sample_rate, bool with_music) {
  std::map<std::string, MadeClip, std::less<>> clips;
  SoundLibrary::instance().each([&](const std::string& name, const ClipRecipe& recipe) {
    if (with_music || !recipe.loops) clips.emplace(name, make_clip(recipe, sample_rate));
  });
  return clips;
}

// ---------------------------------------------------------------------------------------
// VoiceMixer

void VoiceMixer::start(const std::vector<float>* clip, float volume) {
  if (!clip || clip->empty() || !(volume > 0)) return;  // also refuses NaN
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back(Voice{clip, 0, std::min(volume, 1.0f)});
}

void VoiceMixer::set_music(const std::vector<float>* clip) {
  if (clip && clip->empty()) clip = nullptr;
  if (clip == music_) return;
  music_ = clip;
  music_position_ = 0;
}

void VoiceMixer::mix(float* out, std::size_t frames, int channels) {
  const auto width = static_cast<std::size_t>(std::max(channels, 1));
  std::fill(out, out + frames * width, 0.0f);
  if (music_ && music_gain_ > 0) {
    const std::vector<float>& m = *music_;
    for (std::size_t i = 0; i < frames; ++i) {
      const float sample = m[music_position_] * music_gain_;
      music_position_ = (music_position_ + 1) % m.size();
      for (std::size_t c = 0; c < width; ++c) out[i * width + c] += sample;
    }
  }
  for (Voice& voice : voices_) {
    const std::size_t count = std::min(frames, voice.clip->size() - voice.position);
    const float* samples = voice.clip->data() + voice.position;
    const float gain = voice.volume * effects_gain_;
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t c = 0; c < width; ++c) out[i * width + c] += samples[i] * gain;
    voice.position += count;
  }
  std::erase_if(voices_, [](const Voice& voice) { return voice.position >= voice.clip->size(); });
  for (std::size_t i = 0; i < frames * width; ++i) out[i] = soft_limit(out[i]);
}

// ---------------------------------------------------------------------------------------
// Audio

Audio::~Audio() { shutdown(); }

bool Audio::init() {
  shutdown();
  // The device is opened without permission to change rate, so SDL converts for us and
  // the clips can be made at our rate before any callback can ask for them.
  // Made once per process: starting sound again (a new device) should not cost the
  // fraction of a second the music takes to make.
  static std::map<int, std::map<std::string, MadeClip, std::less<>>> made;
  auto cached = made.find(sample_rate_);
  if (cached == made.end()) cached = made.emplace(sample_rate_, make_clips(sample_rate_, false)).first;
  clips_ = cached->second;
  quiet_sound_library();
  if (!open_device()) {
    report_problem("no sound device; playing silent");
    if (!open_with_driver_override("dummy")) driver_ = "none";
  }
  apply_gains();
  if (device_) SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Audio::close_device() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback to return
  device_ = 0;
  if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_started_ = false;
}

void Audio::shutdown() {
  close_device();
  mixer_.clear();
  clips_.clear();
  music_name_.clear();
  driver_ = "none";
}

bool Audio::recover() {
  if (clips_.empty()) return false;  // never started
  // A device that was unplugged stops; one that still plays is left alone (SDL follows
  // the system's default device for us where the driver can).
  if (device_ && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return false;
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_started_ = false;
  if (!open_device() && !open_with_driver_override("dummy")) {
    driver_ = "none";
    return false;
  }
  apply_gains();
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Audio::apply_gains() {
  const bool silent = muted_ || covered_;
  effects_gain_ = silent ? 0.0f : effects_volume_;
  music_gain_ = silent || paused_ ? 0.0f : music_volume_;
  if (device_) SDL_LockAudioDevice(device_);
  mixer_.set_gains(effects_gain_, music_gain_);
  if (device_) SDL_UnlockAudioDevice(device_);
}

void Audio::set_volumes(float effects, float music) {
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
  if (unit(effects) == effects_volume_ && unit(music) == music_volume_) return;  // set every frame
  effects_volume_ = unit(effects);
  music_volume_ = unit(music);
  apply_gains();
}

void Audio::set_muted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  apply_gains();
}

void Audio::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  apply_gains();
}

void Audio::set_covered(bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  apply_gains();
}

void Audio::set_music(std::string_view clip) {
  if (clip == music_name_) return;
  music_name_ = std::string(clip);
  auto found = clips_.find(clip);
  // Music takes a moment to make, so a track is made the first time it is asked for.
  if (found == clips_.end() && !clips_.empty())
    if (const ClipRecipe* recipe = SoundLibrary::instance().find(clip); recipe && recipe->loops)
      found = clips_.emplace(std::string(clip), make_clip(*recipe, sample_rate_)).first;
  const std::vector<float>* samples = found == clips_.end() ? nullptr : &found->second.samples;
  if (device_) SDL_LockAudioDevice(device_);
  mixer_.set_music(samples);
  if (device_) SDL_UnlockAudioDevice(device_);
  if (samples && listener_) listener_("music", clip);
}

bool Audio::open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = sample_rate_;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 512;  // ~11 ms: shots must feel instant
  wanted.callback = &Audio::audio_callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  subsystem_started_ = true;
  channels_ = obtained.channels;
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "unknown";
  return true;
}

// SDL prefers the SDL_AUDIODRIVER environment variable over ordinary hints, so the
// fallback has to override it, and puts things back afterwards.
bool Audio::open_with_driver_override(const char* driver) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool opened = open_device();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return opened;
}

void Audio::play(std::string_view clip, float volume) {
  if (!device_) return;
  const auto found = clips_.find(clip);
  if (found == clips_.end()) return;
  SDL_LockAudioDevice(device_);
  mixer_.start(&found->second.samples, volume);
  SDL_UnlockAudioDevice(device_);
  if (listener_) listener_("clip", clip);
}

bool Audio::has_clip(std::string_view clip) const { return clips_.find(clip) != clips_.end(); }

const std::vector<float>* Audio::clip_samples(std::string_view clip) const {
  const auto found = clips_.find(clip);
  return found == clips_.end() ? nullptr : &found->second.samples;
}

void Audio::audio_callback(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<Audio*>(self);
  const auto frame_bytes = sizeof(float) * static_cast<std::size_t>(audio.channels_);
  audio.mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / frame_bytes,
                   audio.channels_);
}

}  // namespace sf::platform
