#include "engine/platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace sf::platform {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------------------
// Synthesis building blocks

// A fixed seed keeps every run (and every test) hearing the same noise.
class Noise {
 public:
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_ = 0x5eed1234u;
};

// One-pole low-pass; cheap, smooth, and good enough to turn hiss into rumble.
class LowPass {
 public:
  float step(float input, double cutoff_hz, double sample_rate) {
    const double a = 1.0 - std::exp(-kTwoPi * cutoff_hz / sample_rate);
    value_ += static_cast<float>(a) * (input - value_);
    return value_;
  }

 private:
  float value_ = 0;
};

// Linear attack into an exponential decay: the shape of almost every percussive effect.
double strike(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Sine oscillator whose frequency may change every sample without phase jumps.
class Oscillator {
 public:
  double step(double frequency_hz, double sample_rate) {
    phase_ += kTwoPi * frequency_hz / sample_rate;
    if (phase_ > kTwoPi) phase_ -= kTwoPi;
    return std::sin(phase_);
  }
  double phase() const { return phase_; }

 private:
  double phase_ = 0;
};

using Clip = std::vector<float>;

// Fills a clip of `seconds` by calling generate(t) for each sample time.
Clip render(double seconds, int sample_rate, const std::function<double(double)>& generate) {
  Clip clip(static_cast<std::size_t>(seconds * sample_rate));
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] = static_cast<float>(generate(static_cast<double>(i) / sample_rate));
  return clip;
}

// Filtered noise and pitch drops leave a DC offset that would thump when the voice ends.
void remove_dc(Clip& clip, int sample_rate) {
  const float pole = static_cast<float>(std::exp(-kTwoPi * 20.0 / sample_rate));
  float previous_in = 0, previous_out = 0;
  for (float& sample : clip) {
    const float out = sample - previous_in + pole * previous_out;
    previous_in = sample;
    previous_out = out;
    sample = out;
  }
}

// Raised-cosine edges so no clip starts or stops with a click.
void fade_edges(Clip& clip, int sample_rate, double fade_in_s, double fade_out_s) {
  const auto fade_in = std::min(clip.size() / 2, static_cast<std::size_t>(fade_in_s * sample_rate));
  const auto fade_out = std::min(clip.size() / 2, static_cast<std::size_t>(fade_out_s * sample_rate));
  for (std::size_t i = 0; i < fade_in; ++i)
    clip[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fade_in));
  for (std::size_t i = 0; i < fade_out; ++i)
    clip[clip.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fade_out));
}

void normalize(Clip& clip, float peak_level) {
  float peak = 0;
  for (float sample : clip) peak = std::max(peak, std::abs(sample));
  if (peak <= 0) return;
  for (float& sample : clip) sample *= peak_level / peak;
}

Clip finish(Clip clip, int sample_rate, float peak_level, double fade_out_s) {
  remove_dc(clip, sample_rate);
  fade_edges(clip, sample_rate, 0.0015, fade_out_s);
  normalize(clip, peak_level);
  return clip;
}

// ---------------------------------------------------------------------------------------
// The clips

// A laser zap: a buzzy tone diving from high to low, with a little hiss at the muzzle.
Clip make_shot(int rate) {
  Oscillator tone;
  Noise noise;
  LowPass hiss;
  return finish(render(0.22, rate, [&](double t) {
    const double frequency = 1500.0 * std::exp(-t * 14.0) + 170.0;
    const double sine = tone.step(frequency, rate);
    const double buzz = std::tanh(3.0 * sine);  // soft square: bright without aliasing much
    const double muzzle = hiss.step(noise.next(), 5000, rate) * strike(t, 0.001, 0.012);
    return (0.55 * buzz + 0.45 * sine) * strike(t, 0.002, 0.06) + 0.5 * muzzle;
  }), rate, 0.55f, 0.02);
}

// A blast: a bright crack that darkens into rolling noise, over a falling sub rumble.
Clip make_explosion(int rate) {
  Noise noise;
  LowPass stage_a, stage_b, stage_c, rumble_noise;
  Oscillator sub;
  return finish(render(1.2, rate, [&](double t) {
    const float white = noise.next();
    const double cutoff = 3000.0 * std::exp(-t * 4.0) + 90.0;
    const float body = stage_c.step(stage_b.step(stage_a.step(white, cutoff, rate), cutoff, rate), cutoff, rate);
    // A darker filter passes less energy; make up for it so the tail rolls instead of fading.
    const double makeup = std::min(4.0, std::sqrt(3000.0 / cutoff));
    const double crack = white * strike(t, 0.001, 0.015);
    const double brown = rumble_noise.step(white, 80, rate) * 6.0;
    const double sub_tone = sub.step(58.0 - 20.0 * t, rate);
    const double low = (0.6 * sub_tone + brown) * strike(t, 0.01, 0.45);
    return 1.6 * makeup * body * strike(t, 0.004, 0.3) + 0.15 * crack + 0.7 * low;
  }), rate, 0.9f, 0.12);
}

// A bright chime climbing a major arpeggio: unmistakably good news.
Clip make_pickup(int rate) {
  static constexpr double kNotes[] = {1046.5, 1318.5, 1568.0, 2093.0};  // C6 E6 G6 C7
  constexpr double kSpacing = 0.055;
  return finish(render(0.55, rate, [&](double t) {
    double sum = 0;
    for (int n = 0; n < 4; ++n) {
      const double local = t - n * kSpacing;
      if (local < 0) continue;
      const double f = kNotes[n];
      const double bell = std::sin(kTwoPi * f * local) + 0.3 * std::sin(kTwoPi * 2 * f * local) +
                          0.08 * std::sin(kTwoPi * 3 * f * local);
      sum += bell * strike(local, 0.003, 0.09 + 0.04 * n);
    }
    return sum;
  }), rate, 0.5f, 0.03);
}

// A crisp, tiny tick for menu buttons.
Clip make_click(int rate) {
  Noise noise;
  LowPass soft;
  return finish(render(0.035, rate, [&](double t) {
    const double tick = std::sin(kTwoPi * 1800 * t) + 0.3 * std::sin(kTwoPi * 3600 * t);
    const double grit = soft.step(noise.next(), 3000, rate);
    return (tick + 0.4 * grit) * strike(t, 0.0005, 0.006);
  }), rate, 0.35f, 0.006);
}

// A dull thud: a short pitch-dropping thump with a puff of dark noise.
Clip make_hit(int rate) {
  Oscillator thump;
  Noise noise;
  LowPass dark;
  return finish(render(0.25, rate, [&](double t) {
    const double body = thump.step(150.0 * std::exp(-t * 12.0) + 50.0, rate) * strike(t, 0.002, 0.07);
    const double puff = dark.step(noise.next(), 900, rate) * strike(t, 0.001, 0.03);
    return std::tanh(1.5 * (body + 1.5 * puff));
  }), rate, 0.7f, 0.03);
}

// The game-over sting: a brassy phrase sinking by semitones, the last note wobbling out.
Clip make_alarm(int rate) {
  struct Note {
    double start, length, frequency;
  };
  static constexpr Note kPhrase[] = {{0.00, 0.32, 392.0}, {0.30, 0.32, 370.0}, {0.60, 0.32, 349.2}, {0.90, 0.75, 329.6}};
  LowPass mellow;
  return finish(render(1.7, rate, [&](double t) {
    double sum = 0;
    for (const Note& note : kPhrase) {
      const double local = t - note.start;
      if (local < 0 || local > note.length) continue;
      const bool last = &note == &kPhrase[3];
      const double vibrato = last ? 1.0 + 0.012 * std::sin(kTwoPi * 5.5 * local) * std::min(1.0, local * 4) : 1.0;
      const double f = note.frequency * vibrato;
      double tone = 0;
      for (int k = 1; k <= 8; ++k) tone += std::sin(kTwoPi * k * f * local) / k;  // band-limited saw
      const double attack = std::min(1.0, local / 0.015);
      const double release = std::min(1.0, (note.length - local) / (last ? 0.3 : 0.04));
      sum += tone * attack * release * (0.85 + 0.15 * std::exp(-local * 6));
    }
    return mellow.step(static_cast<float>(sum), 2400, rate);
  }), rate, 0.6f, 0.05);
}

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

std::map<std::string, std::vector<float>, std::less<>> synthesize_clips(int sample_rate) {
  std::map<std::string, std::vector<float>, std::less<>> clips;
  clips["shot"] = make_shot(sample_rate);
  clips["explosion"] = make_explosion(sample_rate);
  clips["pickup"] = make_pickup(sample_rate);
  clips["click"] = make_click(sample_rate);
  clips["hit"] = make_hit(sample_rate);
  clips["alarm"] = make_alarm(sample_rate);
  return clips;
}

// ---------------------------------------------------------------------------------------
// VoiceMixer

void VoiceMixer::start(const std::vector<float>* clip, float volume) {
  if (!clip || clip->empty() || !(volume > 0)) return;  // also refuses NaN
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back(Voice{clip, 0, std::min(volume, 1.0f)});
}

void VoiceMixer::mix(float* out, std::size_t frames, int channels) {
  const auto width = static_cast<std::size_t>(std::max(channels, 1));
  std::fill(out, out + frames * width, 0.0f);
  for (Voice& voice : voices_) {
    const std::size_t count = std::min(frames, voice.clip->size() - voice.position);
    const float* samples = voice.clip->data() + voice.position;
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t c = 0; c < width; ++c) out[i * width + c] += samples[i] * voice.volume;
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
  clips_ = synthesize_clips(sample_rate_);
  if (!open_device() && !open_with_driver_override("dummy")) driver_ = "none";
  if (device_) SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Audio::shutdown() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback to return
  device_ = 0;
  if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_started_ = false;
  mixer_.clear();
  clips_.clear();
  driver_ = "none";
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
  mixer_.start(&found->second, volume);
  SDL_UnlockAudioDevice(device_);
}

bool Audio::has_clip(std::string_view clip) const { return clips_.find(clip) != clips_.end(); }

const std::vector<float>* Audio::clip_samples(std::string_view clip) const {
  const auto found = clips_.find(clip);
  return found == clips_.end() ? nullptr : &found->second;
}

void Audio::audio_callback(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<Audio*>(self);
  const auto frame_bytes = sizeof(float) * static_cast<std::size_t>(audio.channels_);
  audio.mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / frame_bytes,
                   audio.channels_);
}

}  // namespace sf::platform
