// The game's sound clips, made in code so the game ships no sound files: effects for
// shots, blasts, pickups, hits, buttons, the game-over sting, the low-fuel warning and a
// finished level, and a looping tune for the menu and one for the levels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/content/sound_library.h"

namespace game {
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

// Fills a clip of `seconds` by calling generate(t) for each sample time. The generator is a
// template parameter, not a std::function: it is called once a sample, and inlined it costs
// far less (in a browser build each call through a std::function also crossed into
// JavaScript and back, to keep exceptions working).
template <class Generate>
Clip render(double seconds, int sample_rate, const Generate& generate) {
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


// A two-tone warning beep, urgent without being the game-over sting.
Clip make_lowfuel(int rate) {
  return finish(render(0.42, rate, [&](double t) {
    const bool high = t < 0.18;
    const double local = high ? t : t - 0.21;
    if (local < 0 || local > 0.18) return 0.0;
    const double f = high ? 988.0 : 740.0;  // B5, F#5
    const double tone = std::tanh(2.5 * std::sin(kTwoPi * f * local));
    return tone * std::min(1.0, local / 0.006) * std::min(1.0, (0.18 - local) / 0.02);
  }), rate, 0.45f, 0.02);
}

// A level finished: a bright rising fanfare that lands on a held chord.
Clip make_complete(int rate) {
  struct Note {
    double start, length, frequency;
  };
  static constexpr Note kNotes[] = {{0.00, 0.16, 523.3}, {0.14, 0.16, 659.3}, {0.28, 0.16, 784.0},
                                    {0.42, 0.9, 1046.5}, {0.42, 0.9, 784.0},  {0.42, 0.9, 659.3}};
  return finish(render(1.45, rate, [&](double t) {
    double sum = 0;
    for (const Note& note : kNotes) {
      const double local = t - note.start;
      if (local < 0 || local > note.length) continue;
      double tone = 0;
      for (int k = 1; k <= 5; ++k) tone += std::sin(kTwoPi * k * note.frequency * local) / (k * k);
      sum += tone * std::min(1.0, local / 0.01) * std::min(1.0, (note.length - local) / 0.12);
    }
    return sum;
  }), rate, 0.55f, 0.05);
}

// ---------------------------------------------------------------------------------------
// Music: short loops built from bars of notes, so the end meets the start without a seam.

struct MusicNote {
  double beat, beats;  // start and length in beats
  double midi;         // pitch as a MIDI note number
  double level;
};

double midi_hz(double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); }

// Renders notes over `total_beats` at `bpm`; each note's voice is `timbre(phase_seconds, hz)`
// (a template parameter, like render's generator).
template <class Timbre>
Clip render_loop(int rate, double bpm, double total_beats, const std::vector<MusicNote>& notes, const Timbre& timbre,
                 double release_s) {
  const double beat_s = 60.0 / bpm;
  Clip clip(static_cast<std::size_t>(total_beats * beat_s * rate));
  for (const MusicNote& n : notes) {
    const double start = n.beat * beat_s, dur = n.beats * beat_s;
    const double hz = midi_hz(n.midi);
    const auto first = static_cast<std::size_t>(start * rate);
    const auto count = static_cast<std::size_t>((dur + release_s) * rate);
    for (std::size_t i = 0; i < count; ++i) {
      const double local = static_cast<double>(i) / rate;
      const double env = std::min(1.0, local / 0.01) *
                         (local < dur ? 1.0 : std::max(0.0, 1.0 - (local - dur) / release_s));
      // A note that runs past the end wraps round to the start: the loop has no seam.
      const std::size_t at = (first + i) % clip.size();
      clip[at] += static_cast<float>(n.level * env * timbre(local, hz));
    }
  }
  return clip;
}

void scale_to(Clip& clip, float peak_level) { normalize(clip, peak_level); }

// The menu: slow, airy chords (A minor, F, C, G) under a gentle rising figure, 80 bpm.
Clip make_music_menu(int rate) {
  std::vector<MusicNote> notes;
  const double chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  for (int bar = 0; bar < 4; ++bar) {
    for (double n : chords[bar]) notes.push_back({bar * 4.0, 4.0, n, 0.22});
    for (int step = 0; step < 4; ++step)
      notes.push_back({bar * 4.0 + step, 0.9, chords[bar][step % 3] + 12 + (step == 3 ? 12 : 0), 0.12});
  }
  Clip clip = render_loop(rate, 80, 16, notes, [](double t, double hz) {
    const double vibrato = 1.0 + 0.003 * std::sin(kTwoPi * 4.5 * t);
    return std::sin(kTwoPi * hz * vibrato * t) + 0.25 * std::sin(kTwoPi * 2 * hz * t) * std::exp(-t * 3);
  }, 0.6);
  scale_to(clip, 0.35f);
  return clip;
}

// The levels: a driving bass line and a bright arpeggio over the same four chords, 126 bpm.
Clip make_music_level(int rate) {
  std::vector<MusicNote> notes;
  const double roots[4] = {45, 41, 48, 43};
  const double chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  for (int bar = 0; bar < 4; ++bar) {
    for (int eighth = 0; eighth < 8; ++eighth)
      notes.push_back({bar * 4.0 + eighth * 0.5, 0.4, roots[bar] - (eighth % 4 == 3 ? 0 : 12), 0.5});
    for (int sixteenth = 0; sixteenth < 16; ++sixteenth)
      notes.push_back({bar * 4.0 + sixteenth * 0.25, 0.2, chords[bar][sixteenth % 3] + 12, 0.14});
  }
  Clip clip = render_loop(rate, 126, 16, notes, [](double t, double hz) {
    double saw = 0;
    for (int k = 1; k <= 6; ++k) saw += std::sin(kTwoPi * k * hz * t) / k;
    return saw * std::exp(-t * 5.0);
  }, 0.05);
  scale_to(clip, 0.35f);
  return clip;
}

const sf::ClipRegistration kShot("shot", {make_shot});
const sf::ClipRegistration kExplosion("explosion", {make_explosion});
const sf::ClipRegistration kPickup("pickup", {make_pickup});
const sf::ClipRegistration kClick("click", {make_click});
const sf::ClipRegistration kHit("hit", {make_hit});
const sf::ClipRegistration kAlarm("alarm", {make_alarm});
const sf::ClipRegistration kLowFuel("lowfuel", {make_lowfuel});
const sf::ClipRegistration kComplete("complete", {make_complete});
const sf::ClipRegistration kMenuMusic("music_menu", {make_music_menu, true});
const sf::ClipRegistration kLevelMusic("music_level", {make_music_level, true});

}  // namespace
}  // namespace game
