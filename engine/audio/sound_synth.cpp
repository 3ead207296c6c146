/*
 * Renders the game's effects and music as mono sample buffers, using nothing but arithmetic. Small
 * voices (drums, bells, bass, pads, leads) each return a buffer of their own, which the sound
 * functions mix into one buffer, level and turn into a clip. One-shots are cut at the buffer's end
 * and faded there; loops instead wrap note tails and filter history round to the start, so they
 * repeat without a seam. The catalogue ties each name to a length and a rendering function, and
 * that length must agree with what the function produces. Noise comes from generators with fixed
 * seeds, so the order in which numbers are drawn is part of a sound.
 */
#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ks::synth {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kRate = kSampleRate;
using Samples = std::vector<float>;

// Rounds to the nearest frame. Pass zero or more: a negative length would become a huge unsigned
// count.
std::size_t frames_for(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }
// Equal temperament around A4: note 69 gives 440 Hz, and twelve notes up, 81, gives 880 Hz.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
// Starts at 1, is about 0.37 after `tau` seconds and about 0.05 after three times that. It never
// quite reaches 0, so voices also need a gate or a final ramp to end in silence.
float decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }
// Takes its phase in cycles, not radians: 0.25 gives the crest, 1.
float sine(double phase) { return static_cast<float>(std::sin(kTau * phase)); }

/// 0 -> 1 over `a` seconds, 1 until `r` before `dur`, then down to 0 at `dur`; 0 outside.
float gate(double t, double dur, double a, double r) {
  if (t < 0.0 || t >= dur) return 0.0f;
  double e = 1.0;
  // A zero attack or release skips its ramp, which also avoids dividing by zero.
  if (a > 0.0 && t < a) e = t / a;
  // Multiplied into the attack rather than replacing it, so ramps that overlap both count. With
  // dur 0.4 and a = r = 0.3, t = 0.2 gives 0.667 * 0.667 = 0.444.
  if (r > 0.0 && t > dur - r) e *= (dur - t) / r;
  return static_cast<float>(e);
}

/// xorshift64*: the same numbers on every platform and standard library, unlike std's distributions.
class Noise {
 public:
  // The added constant keeps seed 0 from giving state 0, which the shifts could never leave:
  // next() would return 0 forever.
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  /// Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uses up one number, as unit() and white() do, so adding or removing a call shifts everything
  // drawn after it.
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  float white() { return static_cast<float>(range(-1.0, 1.0)); }

 private:
  // Voices take the generator by reference so that successive hits carry on along the sequence. A
  // copy would replay the same noise in each hit.
  std::uint64_t state_;
};

/// A second-order filter after the usual cookbook formulas; coefficients can be changed while it runs.
class Biquad {
 public:
  static Biquad lowpass(double hz, double q) {
    Biquad b;
    b.set_lowpass(hz, q);
    return b;
  }
  static Biquad highpass(double hz, double q) {
    Biquad b;
    b.set(hz, q, 1);
    return b;
  }
  /// Peak gain 1 at `hz`.
  static Biquad bandpass(double hz, double q) {
    Biquad b;
    b.set(hz, q, 2);
    return b;
  }
  // Replaces the coefficients but keeps the filter's history, which lets a voice sweep the cutoff
  // mid-note without restarting the filter.
  void set_lowpass(double hz, double q) { set(hz, q, 0); }
  float run(float x) {
    // The output is a weighted sum of this input, the last two inputs and the last two outputs.
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // The older value must be moved along before the newer one overwrites it.
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
  }

 private:
  // `kind` is 0 for low-pass, 1 for high-pass and anything else for band-pass. `q` must be above
  // 0; larger values make the band narrower or the corner sharper.
  void set(double hz, double q, int kind) {
    // Held below half the sample rate, where sin(w), and with it alpha, would fall to 0 and leave
    // the filter with no damping.
    const double w = kTau * std::min(hz, kRate * 0.45) / kRate;
    // Every coefficient below is divided by a0 here, so run() needs no division per sample.
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
    if (kind == 0) {
      // These weights pass a constant input at gain 1: both the b sum and 1 + a1 + a2 come to 2(1
      // - c) / a0.
      b0_ = b2_ = (1.0 - c) / 2.0 / a0;
      b1_ = (1.0 - c) / a0;
    } else if (kind == 1) {
      // The three weights sum to 0, so a constant offset dies away.
      b0_ = b2_ = (1.0 + c) / 2.0 / a0;
      b1_ = -(1.0 + c) / a0;
    } else {
      b0_ = alpha / a0;
      b1_ = 0.0;
      b2_ = -alpha / a0;
    }
    // The feedback half is the same for all three kinds; only the b weights tell them apart.
    a1_ = -2.0 * c / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  // Until set() runs, these defaults pass the input through unchanged. The x and y values are the
  // history and start at silence.
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// Filters a loop as if it had always been looping: a first pass warms the filter up on the whole loop, the
/// second writes the result, so the end flows into the start.
void filter_looped(Samples& s, Biquad f) {
  // This pass throws its output away; only the history it leaves in `f` matters. The filter is
  // taken by value, so the caller's own copy is not advanced.
  for (float x : s) f.run(x);
  for (float& x : s) x = f.run(x);
}

/// One cycle of a band-limited wave from its harmonics' amplitudes, read with linear interpolation.
class Wavetable {
 public:
  // The first amplitude is the fundamental, the next twice its frequency, and so on. At least one
  // must be non-zero, because the table is divided by its peak.
  Wavetable(std::initializer_list<double> harmonics) {
    double peak = 0.0;
    for (int i = 0; i < kSize; ++i) {
      double v = 0.0;
      int k = 1;
      for (double a : harmonics) v += a * std::sin(kTau * k++ * i / kSize);
      table_[static_cast<std::size_t>(i)] = static_cast<float>(v);
      peak = std::max(peak, std::abs(v));
    }
    // Scales every table to a peak of 1, so voices can swap waves without a change in peak level.
    for (float& v : table_) v = static_cast<float>(v / peak);
    // The spare last entry repeats the first, so interpolating after entry 2047 reads the start of
    // the cycle with no wrap test.
    table_[kSize] = table_[0];
  }
  /// `phase` in cycles; any value.
  [[nodiscard]] float at(double phase) const {
    const double p = (phase - std::floor(phase)) * kSize;
    const auto i = static_cast<std::size_t>(p);
    const float f = static_cast<float>(p - static_cast<double>(i));
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  static constexpr int kSize = 2048;
  std::array<float, kSize + 1> table_{};
};

// Odd harmonics only (1, 3, 5, 7, 9), as in a square wave, but falling faster than a true square's
// 1/k, which dulls the edge. Like the tables below, it is built on first use and then shared.
const Wavetable& soft_square() {
  static const Wavetable w{1.0, 0.0, 0.3, 0.0, 0.14, 0.0, 0.07, 0.0, 0.035};
  return w;
}
// Has even and odd harmonics alike, which sets it apart from the hollow sound of the square.
const Wavetable& soft_saw() {
  static const Wavetable w{1.0, 0.45, 0.25, 0.15, 0.1, 0.06, 0.04};
  return w;
}
// Its upper harmonics fall away more slowly than the saw's, so it sounds brighter.
const Wavetable& brass() {
  static const Wavetable w{1.0, 0.7, 0.5, 0.35, 0.22, 0.14, 0.08, 0.05};
  return w;
}
// A plain sine read from a table. The electric piano uses it as both carrier and modulator, and
// the crowd for slow vibrato and level curves.
const Wavetable& pure() {
  static const Wavetable w{1.0};
  return w;
}
const Wavetable& voice() {
  static const Wavetable w{1.0, 0.5, 0.25};
  return w;
}
const Wavetable& round_bass() {
  static const Wavetable w{1.0, 0.5, 0.22, 0.12, 0.06};
  return w;
}

// For one-shots: whatever would run past the end of `out` is dropped.
void mix_at(Samples& out, double seconds, const Samples& note, float gain = 1.0f) {
  const std::size_t start = frames_for(seconds);
  for (std::size_t i = 0; i < note.size() && start + i < out.size(); ++i) out[start + i] += note[i] * gain;
}

/// Adds `note` from `start`, its tail wrapping round to the beginning of the loop.
void mix_wrapped(Samples& out, std::size_t start, const Samples& note, float gain = 1.0f) {
  // `out` must not be empty, since its size is the divisor here.
  const std::size_t n = out.size();
  // With a loop of 100 samples, a 20-sample note at 90 fills 90 to 99 and then 0 to 9. A note
  // longer than the loop simply goes round again.
  std::size_t at = start % n;
  for (float x : note) {
    out[at] += x * gain;
    if (++at == n) at = 0;
  }
}

// Dividing by tanh(drive) keeps an input of 1 at 1, while quiet parts are lifted: at drive 1.4 by
// about 1.58. `drive` must not be 0. Each sample is shaped on its own, so a loop stays seamless.
void soft_clip(Samples& s, float drive) {
  const float norm = std::tanh(drive);
  for (float& x : s) x = std::tanh(x * drive) / norm;
}

void normalize(Samples& s, float peak) {
  float m = 0.0f;
  for (float x : s) m = std::max(m, std::abs(x));
  // A silent buffer has no peak to scale to and is left as it is.
  if (m <= 0.0f) return;
  const float k = peak / m;
  for (float& x : s) x *= k;
}

/// Levels a one-shot, and ramps its ends to silence so it cannot click.
AudioClipPtr finish_one_shot(std::string name, Samples s, float peak) {
  normalize(s, peak);
  // The cap of a quarter keeps the two ramps apart in a short buffer: with 100 samples neither
  // exceeds 25. Below four samples both are 0 and the loops, with their divisions, do not run.
  const std::size_t in = std::min<std::size_t>(s.size() / 4, frames_for(0.0008));
  const std::size_t out = std::min<std::size_t>(s.size() / 4, frames_for(0.03));
  for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
  // Works backwards from the last sample, which is multiplied by 0.
  for (std::size_t i = 0; i < out; ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
  return AudioClip::create(std::move(name), 1, kSampleRate, std::move(s));
}

// Has no ramps at the ends, unlike finish_one_shot: they would make a dip each time the loop came
// round.
AudioClipPtr finish_loop(std::string name, Samples s, float peak) {
  normalize(s, peak);  // a scale keeps the loop seamless
  return AudioClip::create(std::move(name), 1, kSampleRate, std::move(s));
}

// ------------------------------------------------------------------------------------------ voices

/// A sine whose frequency slides exponentially from `from` to `to` with time constant `tau`.
Samples falling_tone(double seconds, double from, double to, double tau, double amp_tau) {
  Samples s(frames_for(seconds));
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is summed sample by sample because the frequency keeps changing; multiplying the
    // current frequency by t would give the wrong pitch. For the kick, 160 to 48 Hz with tau 0.03,
    // it has come down to about 89 Hz after 0.03 s.
    phase += (to + (from - to) * std::exp(-t / tau)) / kRate;
    s[i] = sine(phase) * decay(t, amp_tau);
  }
  return s;
}

/// Struck metal: inharmonic partials, the higher ones dying sooner.
Samples bell(double hz, double seconds, double ring) {
  // The upper ratios miss whole multiples of the note, which is what makes the tone metallic.
  static constexpr std::array<double, 5> kRatio{1.0, 2.0, 3.01, 4.16, 5.43};
  static constexpr std::array<double, 5> kAmp{1.0, 0.5, 0.3, 0.18, 0.1};
  Samples s(frames_for(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    // Partials above 0.45 of the sample rate are left out, as those past half of it would fold
    // back as false low tones. Partial k fades (1 + k) times as fast as the first: with ring 0.45
    // the fifth has a time constant of 0.09 s.
    for (std::size_t k = 0; k < kRatio.size(); ++k)
      if (hz * kRatio[k] < kRate * 0.45)
        v += kAmp[k] * std::sin(kTau * hz * kRatio[k] * t) * std::exp(-t * (1.0 + k) / ring);
    // The gate has no release, so a bell stops dead at `seconds`. Its callers make it end with the
    // buffer, where finish_one_shot fades it.
    s[i] = static_cast<float>(v) * gate(t, seconds, 0.001, 0.0);
  }
  return s;
}

/// A soft chime: a sine with a little of its octave and twelfth.
Samples chime(double hz, double seconds, double tau) {
  Samples s(frames_for(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = std::sin(kTau * hz * t) +
                     0.35 * std::sin(kTau * 2 * hz * t) * std::exp(-t / (tau * 0.5)) +
                     0.12 * std::sin(kTau * 3 * hz * t) * std::exp(-t / (tau * 0.3));
    // The common decay also applies to the overtones, which therefore die faster than their own
    // terms suggest: with tau 0.3 the octave's real time constant is 0.1 s.
    s[i] = static_cast<float>(v) * decay(t, tau) * gate(t, seconds, 0.003, 0.01);
  }
  return s;
}

// A drum thump made from a quick pitch drop. The gate supplies the soft start and end that
// falling_tone lacks; the music loops need it, since finish_loop adds no ramps.
Samples kick(double seconds = 0.35) {
  Samples s = falling_tone(seconds, 160.0, 48.0, 0.03, 0.16);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] *= gate(static_cast<double>(i) / kRate, seconds, 0.001, 0.02);
  return s;
}

// A short sine gives the drum's body and band-passed noise its rattle. Draws one number per
// sample, so changing the length alters all later noise from the same generator.
Samples snare(Noise& rng, double tone_hz = 190.0) {
  const double seconds = 0.22;
  Samples s(frames_for(seconds));
  Biquad band = Biquad::bandpass(1900.0, 0.7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float body = 0.45f * static_cast<float>(std::sin(kTau * tone_hz * t)) * decay(t, 0.04);
    const float rattle = 0.9f * band.run(rng.white()) * decay(t, 0.055);
    s[i] = (body + rattle) * gate(t, seconds, 0.001, 0.02);
  }
  return s;
}

Samples hat(Noise& rng, double tau) {
  // Six time constants leave about 0.25% of the level. A tau of 0.018 gives 0.108 s; the cymbal in
  // win(), with 0.35, meets the 0.3 s cap while still loud and relies on the gate's release.
  const double seconds = std::min(0.3, tau * 6.0);
  Samples s(frames_for(seconds));
  Biquad high = Biquad::highpass(7000.0, 0.7);
  Biquad soften = Biquad::lowpass(12000.0, 0.7);  // the top octave is where noise gets harsh
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] = soften.run(high.run(rng.white())) * decay(t, tau) * gate(t, seconds, 0.0005, 0.01);
  }
  return s;
}

/// Plucked bass from a round wavetable; its brightness falls as it decays.
Samples bass_note(double hz, double seconds, double tau) {
  // The extra 0.03 s is the release, added after the nominal length.
  Samples s(frames_for(seconds + 0.03));
  Biquad tone = Biquad::lowpass(hz * 6.0, 0.8);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += hz / kRate;
    // The cutoff falls from 6.5 to 1.5 times the note's frequency and is at about 3.3 times after
    // 0.08 s. Updating every 64 samples saves a sine and cosine on the rest. Sample 0 is included,
    // so the constructor's cutoff is replaced before any sound passes.
    if (i % 64 == 0) tone.set_lowpass(hz * (1.5 + 5.0 * std::exp(-t / 0.08)), 0.8);
    s[i] = tone.run(round_bass().at(phase)) * decay(t, tau) * gate(t, seconds + 0.03, 0.003, 0.03);
  }
  return s;
}

/// Two slightly detuned soft saws with a slow attack: a warm pad.
Samples pad_note(double hz, double seconds, double release) {
  // The buffer outlasts `seconds` by the release, so in the music one chord's tail overlaps the
  // next.
  const double total = seconds + release;
  Samples s(frames_for(total));
  Biquad tone = Biquad::lowpass(std::min(hz * 5.0, 3500.0), 0.7);
  // Six cents, applied up to one saw and down to the other: 440 Hz becomes about 441.5 and 438.5,
  // which beat roughly three times a second.
  const double detune = std::pow(2.0, 6.0 / 1200.0);
  // The second saw starts partway through its cycle so the two do not begin in step.
  double p1 = 0.0, p2 = 0.37;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    p1 += hz * detune / kRate;
    p2 += hz / detune / kRate;
    float env = gate(t, total, 0.12, 0.0);
    // Leaves about 3.6% at the end of the release; the last gate's 10 ms ramp takes that to 0.
    if (t > seconds) env *= static_cast<float>(std::exp(-(t - seconds) / (release * 0.3)));
    s[i] = tone.run(0.5f * (soft_saw().at(p1) + soft_saw().at(p2))) * env * gate(t, total, 0.0, 0.01);
  }
  return s;
}

/// An electric-piano tone by frequency modulation: bright at the strike, mellow as it rings.
Samples epiano(double hz, double seconds, double tau) {
  Samples s(frames_for(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Depth of the modulation in radians, falling from 1.5 towards 0.2, which thins out the
    // overtones.
    const double index = 1.3 * std::exp(-t / 0.12) + 0.2;
    const double phase = hz * t;
    // Dividing by kTau turns the depth into cycles, the unit at() expects. Modulator and carrier
    // share one frequency, so the overtones stay whole multiples of the note.
    s[i] = pure().at(phase + index / kTau * pure().at(phase)) * decay(t, tau) * gate(t, seconds, 0.002, 0.04);
  }
  return s;
}

/// A lead voice from a wavetable with a gentle delayed vibrato.
Samples lead_note(const Wavetable& wave, double hz, double seconds, double tau, double lowpass_hz) {
  Samples s(frames_for(seconds));
  Biquad tone = Biquad::lowpass(lowpass_hz, 0.7);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The depth grows over the first quarter second to 0.6%, about 2.6 Hz either way at 440 Hz, so
    // short notes stay almost steady.
    const double vibrato = 1.0 + 0.006 * std::min(1.0, t / 0.25) * std::sin(kTau * 5.5 * t);
    phase += hz * vibrato / kRate;
    // The level settles at 70% instead of fading out, so the note holds until the gate's release.
    s[i] = tone.run(wave.at(phase)) * (0.7f + 0.3f * decay(t, tau)) * gate(t, seconds, 0.006, 0.05);
  }
  return s;
}

// -------------------------------------------------------------------------------------------- music

struct Grid {
  std::size_t step_frames;  // one sixteenth note
  int bars;
  [[nodiscard]] std::size_t frames() const { return step_frames * 16 * static_cast<std::size_t>(bars); }
  // Position in frames; bars count from 0 and steps are sixteenths, so at(2, 6) is 38 steps in.
  // Nothing limits it to the loop, which suits mix_wrapped.
  [[nodiscard]] std::size_t at(int bar, double step) const {
    return static_cast<std::size_t>(std::llround((bar * 16 + step) * static_cast<double>(step_frames)));
  }
  // A length in seconds, for the voices, where at() gives frames. At 100 BPM a step is 0.15 s and
  // steps(4) is 0.6.
  [[nodiscard]] double steps(double n) const { return n * static_cast<double>(step_frames) / kRate; }
};

// Tempi whose sixteenth is a whole number of samples, so the grid (and the loop) has no rounding drift.
constexpr int kMenuBpm = 100, kGameBpm = 125, kBars = 8;
// The result is cut to a whole number of frames, so a tempo that does not divide evenly would play
// slightly fast.
Grid grid_for(int bpm) { return Grid{static_cast<std::size_t>(kSampleRate * 60 / bpm / 4), kBars}; }
// Eight bars are 128 steps: 19.2 s at 100 BPM and 15.36 s at 125. Taken from the same grid as the
// music, so the catalogue's length matches the rendered one.
double loop_seconds(int bpm) { return static_cast<double>(grid_for(bpm).frames()) / kRate; }

struct Chord {
  int root;                  // bass note
  std::array<int, 4> tones;  // voicing for pad and arpeggio, low to high
};

}  // namespace

// ------------------------------------------------------------------------------------------ effects

AudioClipPtr engine_loop() {
  // One second exactly, so any tone at a whole number of hertz completes whole cycles in the loop.
  const std::size_t n = frames_for(1.0);
  Samples s(n, 0.0f);
  Noise rng(0xE1);
  constexpr int kPulses = 50;  // firing pulses per loop: a whole number, so every partial fits the loop
  const double pulse_seconds = 0.07;
  // Pulses start 20 ms apart and last 70 ms, so neighbours overlap. The buffer is reused, and each
  // pass overwrites it in full.
  Samples pulse(frames_for(pulse_seconds));
  for (int p = 0; p < kPulses; ++p) {
    // An uneven twin: alternate pulses differ a little, and no two are quite alike.
    const double amp = (p % 2 ? 0.82 : 1.0) * rng.range(0.9, 1.05);
    const double body = rng.range(120.0, 136.0);
    for (std::size_t i = 0; i < pulse.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double v = 0.35 * std::exp(-t / 0.011) * std::sin(kTau * 62.0 * t) +
                       1.0 * std::exp(-t / 0.0045) * std::sin(kTau * body * t) +
                       0.75 * std::exp(-t / 0.003) * std::sin(kTau * 410.0 * t + 0.3) +
                       0.45 * std::exp(-t / 0.0022) * std::sin(kTau * 780.0 * t + 1.1) +
                       0.35 * std::exp(-t / 0.0018) * std::sin(kTau * 1150.0 * t);
      pulse[i] = static_cast<float>(amp * v) * gate(t, pulse_seconds, 0.0002, 0.01);
    }
    const double jitter = rng.range(-0.0004, 0.0004);
    // The added 1.0 is one whole loop. It keeps the first pulse from going negative when its
    // jitter is below 0, before the cast to unsigned, and `% n` takes it off again: a jitter of
    // -0.0004 lands near the loop's end.
    const auto start =
        static_cast<std::size_t>(std::llround((static_cast<double>(p) / kPulses + jitter + 1.0) * kRate));
    mix_wrapped(s, start % n, pulse);
  }
  // The steady hum of the crank under the pulses; whole cycles per loop.
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] += static_cast<float>(0.08 * std::sin(kTau * 25.0 * t) + 0.12 * std::sin(kTau * 50.0 * t + 1.0) +
                               0.06 * std::sin(kTau * 100.0 * t + 0.4));
  }
  // Mechanical rasp: band noise that breathes with the firing.
  Samples rasp(n);
  for (std::size_t i = 0; i < n; ++i) rasp[i] = rng.white();
  filter_looped(rasp, Biquad::bandpass(2400.0, 0.8));
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Swings between 0 and 1 fifty times a second, in step with the 50 pulses.
    const double breath = 0.5 + 0.5 * std::sin(kTau * 50.0 * t);
    s[i] += static_cast<float>(0.2 * breath) * rasp[i];
  }
  // The pulses push air one way: take out the offset, and the rumble below what any speaker plays.
  double mean = 0.0;
  for (float x : s) mean += x;
  mean /= static_cast<double>(n);
  for (float& x : s) x -= static_cast<float>(mean);
  // Both filters run looped; starting from empty history would leave a jump at the seam.
  filter_looped(s, Biquad::highpass(40.0, 0.7));
  filter_looped(s, Biquad::lowpass(4500.0, 0.7));
  // Brought to a peak of 1 first so the clipping below always works at the same strength, whatever
  // the layers add up to.
  normalize(s, 1.0f);
  soft_clip(s, 1.4f);
  return finish_loop("engine", std::move(s), 0.8f);
}

// A two-note chirp: the first holds full level for 75 ms, then the second fades to under 3% by the
// end.
AudioClipPtr coin() {
  const double seconds = 0.4, jump = 0.075;
  Samples s(frames_for(seconds));
  double phase = 0.0, sparkle = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = t < jump ? midi_hz(83) : midi_hz(88);  // B5 then E6, phase kept across the jump
    phase += hz / kRate;
    sparkle += 2.0 * hz / kRate;
    const float env = t < jump ? 1.0f : decay(t - jump, 0.09);
    s[i] = (soft_square().at(phase) + 0.25f * sine(sparkle)) * env;
  }
  return finish_one_shot("coin", std::move(s), 0.7f);
}

// Layers a darkening noise burst, a sinking boom, ringing metal with a second strike, and six
// bursts of debris.
AudioClipPtr crash() {
  const double seconds = 1.4;
  Samples s(frames_for(seconds));
  Noise rng(0xC4A5);
  Biquad burst = Biquad::lowpass(6000.0, 0.7);
  Biquad debris = Biquad::bandpass(2300.0, 1.5);
  static constexpr std::array<double, 5> kClank{410.0, 1130.0, 1710.0, 2630.0, 3400.0};
  static constexpr std::array<double, 5> kRing{0.35, 0.22, 0.16, 0.1, 0.07};
  static constexpr std::array<double, 6> kRattles{0.27, 0.36, 0.47, 0.58, 0.74, 0.9};
  double boom = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Sweeps the cutoff from 6000 Hz towards 300 Hz; at 0.12 s it is near 2400.
    if (i % 32 == 0) burst.set_lowpass(300.0 + 5700.0 * std::exp(-t / 0.12), 0.7);
    double v = 1.3 * burst.run(rng.white()) * std::exp(-t / 0.28);
    // The boom slides from 80 Hz towards 35 Hz, so its phase is summed rather than computed from
    // t.
    boom += (35.0 + 45.0 * std::exp(-t / 0.08)) / kRate;
    v += 0.7 * std::sin(kTau * boom) * std::exp(-t / 0.25);
    for (std::size_t k = 0; k < kClank.size(); ++k) {
      v += 0.22 * std::sin(kTau * kClank[k] * t) * std::exp(-t / kRing[k]);
      // The second strike is 7% higher and counts time from 0.16 s, so its sines begin at 0.
      if (t > 0.16)
        v += 0.12 * std::sin(kTau * kClank[k] * 1.07 * (t - 0.16)) * std::exp(-(t - 0.16) / kRing[k]);
    }
    double rattle = 0.0;
    for (std::size_t k = 0; k < kRattles.size(); ++k)
      if (t >= kRattles[k])
        rattle += (0.5 - 0.06 * static_cast<double>(k)) * std::exp(-(t - kRattles[k]) / 0.025);
    // The bursts, with levels from 0.5 down to 0.2, shape the noise before the filter, which can
    // then ring on after each one. The noise is drawn even between bursts.
    v += debris.run(static_cast<float>(rattle) * rng.white());
    s[i] = static_cast<float>(v);
  }
  normalize(s, 1.0f);
  soft_clip(s, 1.5f);
  return finish_one_shot("crash", std::move(s), 0.9f);
}

AudioClipPtr crowd() {
  const double seconds = 3.0;
  const std::size_t n = frames_for(seconds);
  Noise rng(0xC120);

  // Many voices at once: noise through the vowel formants, its level wandering like a real crowd.
  Samples babble(n);
  Biquad f1 = Biquad::bandpass(650.0, 0.8), f2 = Biquad::bandpass(1150.0, 1.0),
         f3 = Biquad::bandpass(2500.0, 1.2);
  // Noise cut to below about 5 Hz becomes a slow random drift. So little of it is left that it is
  // multiplied by 12 below, then clamped to keep the babble between 0.2 and 1.2.
  Biquad wander = Biquad::lowpass(5.0, 0.7);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = rng.white();
    const float level = 0.6f + 12.0f * wander.run(rng.white());
    babble[i] = (f1.run(x) + 0.7f * f2.run(x) + 0.35f * f3.run(x)) * std::clamp(level, 0.2f, 1.2f);
  }

  // Single cheers rising out of it.
  Samples whoos(n, 0.0f);
  for (int v = 0; v < 28; ++v) {
    const double start = rng.range(0.05, 0.9), dur = rng.range(0.9, 2.0), f0 = rng.range(200.0, 480.0);
    const double rate = rng.range(4.5, 6.5), rise = rng.range(0.1, 0.3);
    double phase = 0.0;
    // The latest cheer ends before 2.9 s; min() still keeps the index inside the buffer if the
    // ranges change.
    for (std::size_t i = frames_for(start); i < std::min(n, frames_for(start + dur)); ++i) {
      const double u = (static_cast<double>(i) / kRate - start) / dur;
      // The pitch climbs by 10 to 30% over the cheer, with a 1.5% vibrato on top.
      phase += f0 * (1.0 + rise * u) * (1.0 + 0.015 * pure().at(rate * u * dur)) / kRate;
      // Half a sine cycle, squared below, so each cheer swells from 0 and returns to 0 without a
      // click.
      const float rise_fall = pure().at(0.5 * u);
      whoos[i] += 0.06f * rise_fall * rise_fall * voice().at(phase);
    }
  }
  Biquad soften = Biquad::lowpass(3000.0, 0.7);
  for (float& x : whoos) x = soften.run(x);

  // Claps, thickest where the cheer peaks.
  Samples claps(n, 0.0f);
  for (int c = 0; c < 90; ++c) {
    // The mean of two uniform draws favours the middle: claps fall between 0.1 and 2.5 s and are
    // densest around 1.3.
    const double at = 0.1 + 2.4 * (0.5 * (rng.unit() + rng.unit()));
    const double amp = rng.range(0.15, 0.35);
    const std::size_t first = frames_for(at);
    for (std::size_t i = 0; i < frames_for(0.04) && first + i < n; ++i)
      claps[first + i] +=
          static_cast<float>(amp * std::exp(-static_cast<double>(i) / kRate / 0.006)) * rng.white();
  }
  Biquad clap_band = Biquad::bandpass(1600.0, 1.2);
  for (float& x : claps) x = clap_band.run(x);

  Samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The rise takes half a second and the fall the last full second, both as smooth curves. Each
    // is at half level midway, at 0.25 s and 2.5 s.
    const double swell_in = std::min(1.0, t / 0.5), swell_out = std::clamp((seconds - t) / 1.0, 0.0, 1.0);
    const double swell =
        swell_in * swell_in * (3 - 2 * swell_in) * (0.5 - 0.5 * std::cos(3.141592653589793 * swell_out));
    s[i] = static_cast<float>(swell) * (0.9f * babble[i] + whoos[i] + 1.2f * claps[i]);
  }
  return finish_one_shot("crowd", std::move(s), 0.8f);
}

AudioClipPtr hit() {
  const double seconds = 0.35;
  Samples s = falling_tone(seconds, 140.0, 45.0, 0.04, 0.09);
  const Samples knock = falling_tone(seconds, 380.0, 160.0, 0.03, 0.035);  // what small speakers can play
  Noise rng(0x417);
  Biquad dull = Biquad::lowpass(3000.0, 0.7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Mixes in place: the thud in s[i] is read before the sum replaces it.
    s[i] = 0.9f * s[i] + 0.5f * knock[i] + 0.6f * dull.run(rng.white()) * decay(t, 0.008);
  }
  normalize(s, 1.0f);
  soft_clip(s, 1.3f);
  return finish_one_shot("hit", std::move(s), 0.85f);
}

AudioClipPtr star() {
  const double seconds = 0.9;
  Samples s(frames_for(seconds), 0.0f);
  mix_at(s, 0.0, bell(midi_hz(91), seconds, 0.45));                // G6
  // Shortened by its delay so that it ends exactly with the buffer.
  mix_at(s, 0.07, bell(midi_hz(96), seconds - 0.07, 0.3), 0.55f);  // C7, the echo
  return finish_one_shot("star", std::move(s), 0.75f);
}

AudioClipPtr checkpoint() {
  const double seconds = 0.8;
  Samples s(frames_for(seconds), 0.0f);
  constexpr std::array<int, 4> kNotes{76, 80, 83, 88};  // E5 G#5 B5 E6
  for (std::size_t k = 0; k < kNotes.size(); ++k) {
    const double at = 0.09 * static_cast<double>(k);
    // Each note rings to the end of the buffer, and the last has the longer decay so the phrase
    // settles on it.
    mix_at(s, at, chime(midi_hz(kNotes[k]), seconds - at, k + 1 == kNotes.size() ? 0.3 : 0.18));
  }
  return finish_one_shot("checkpoint", std::move(s), 0.75f);
}

AudioClipPtr landing() {
  const double seconds = 0.4;
  Samples s = falling_tone(seconds, 110.0, 50.0, 0.05, 0.07);
  Noise rng(0x1A4D);
  Biquad squelch = Biquad::bandpass(700.0, 3.0);
  Biquad gravel = Biquad::highpass(3500.0, 0.7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The wobble is multiplied by t, so the pitch swings wider as the sound goes on, though its
    // own decay soon hides it.
    const float spring =
        0.3f * static_cast<float>(std::sin(kTau * 180.0 * t * (1.0 + 0.05 * std::sin(kTau * 9.0 * t))));
    s[i] = s[i] + 3.0f * squelch.run(rng.white()) * gate(t, seconds, 0.003, 0.0) * decay(t, 0.06) +
           0.15f * gravel.run(rng.white()) * decay(t, 0.025) + spring * decay(t, 0.12);
  }
  return finish_one_shot("landing", std::move(s), 0.85f);
}

AudioClipPtr click() {
  const double seconds = 0.06;
  Samples s(frames_for(seconds));
  Noise rng(0xC11C);
  Biquad band = Biquad::bandpass(4000.0, 1.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The tone fades in 6 ms and the noise in 2, so the noise is heard only as the attack.
    s[i] = sine(2200.0 * t) * decay(t, 0.006) + 0.5f * band.run(rng.white()) * decay(t, 0.002);
  }
  return finish_one_shot("click", std::move(s), 0.6f);
}

AudioClipPtr win() {
  const double seconds = 2.0, step = 0.11, chord_at = 0.46;
  Samples s(frames_for(seconds), 0.0f);
  constexpr std::array<int, 4> kRun{67, 72, 76, 79};  // G4 C5 E5 G5, into the C major chord
  // Each note lasts 1.1 steps and so overlaps the next by about 11 ms.
  for (std::size_t k = 0; k < kRun.size(); ++k)
    mix_at(s, step * static_cast<double>(k), lead_note(brass(), midi_hz(kRun[k]), step * 1.1, 0.08, 4000.0),
           0.3f);
  const double held = seconds - chord_at;
  for (int note : {72, 76, 79, 84}) {
    Samples tone = lead_note(brass(), midi_hz(note), held, 0.5, 3500.0);
    // lead_note holds at 70%, so this extra decay is what lets the chord die away.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] *= decay(static_cast<double>(i) / kRate, 0.9);
    mix_at(s, chord_at, tone, 0.2f);
  }
  mix_at(s, chord_at, bass_note(midi_hz(48), held, 0.6), 0.35f);
  mix_at(s, chord_at, bell(midi_hz(96), held, 0.35), 0.12f);
  Noise rng(0x3141);
  mix_at(s, chord_at, hat(rng, 0.35), 0.12f);  // a soft cymbal
  // Four drum hits under the run, growing from 0.08 to 0.17. They are drawn after the cymbal
  // though heard before it; swapping the two would change the noise in both.
  for (int k = 0; k < 4; ++k) mix_at(s, step * k, snare(rng, 220.0), 0.08f + 0.03f * static_cast<float>(k));
  return finish_one_shot("win", std::move(s), 0.85f);
}

AudioClipPtr fail() {
  const double seconds = 1.6;
  Samples s(frames_for(seconds), 0.0f);
  struct Note {
    int midi;
    double at, dur;
  };
  // Falls a semitone at a time, G4 to E4; the last note ends at 0.9 + 0.7 = 1.6 s, the buffer's
  // length.
  constexpr std::array<Note, 4> kNotes{Note{67, 0.0, 0.3}, Note{66, 0.3, 0.3}, Note{65, 0.6, 0.3},
                                       Note{64, 0.9, 0.7}};
  for (const Note& note : kNotes) {
    // True only for the note at 0.9, which gets the vibrato, the extra decay and a wah squeezed
    // into its first half.
    const bool last = note.at > 0.8;
    Samples tone(frames_for(note.dur));
    double phase = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double u = t / note.dur;
      const double vib = last ? 1.0 + 0.02 * std::min(1.0, t / 0.2) * std::sin(kTau * 6.0 * t) : 1.0;
      phase += midi_hz(note.midi) * vib / kRate;
      // The "wah": brightness opens and closes over each note, like a hand on a trumpet's bell.
      const double bright = 1.2 + 4.5 * std::sin(3.141592653589793 * std::min(1.0, last ? u * 2.0 : u));
      double v = 0.0;
      // Ten harmonics at 1/k, the higher ones damped by `bright`: the tenth keeps about 21% of its
      // share at 5.7 and almost nothing at 1.2.
      for (int k = 1; k <= 10; ++k) v += std::sin(kTau * k * phase) / k * std::exp(-(k - 1) / bright);
      float env = gate(t, note.dur, 0.015, 0.04);
      if (last) env *= decay(t, 0.5);
      tone[i] = static_cast<float>(v) * env;
    }
    mix_at(s, note.at, tone);
  }
  return finish_one_shot("fail", std::move(s), 0.6f);
}

// -------------------------------------------------------------------------------------------- music

AudioClipPtr menu_music() {
  const Grid g = grid_for(kMenuBpm);
  Samples s(g.frames(), 0.0f);
  Noise rng(0x3E9);
  // C  Am  F  G  C  Am  Dm7  G
  const std::array<Chord, kBars> chords{Chord{48, {60, 64, 67, 72}}, Chord{45, {60, 64, 69, 72}},
                                        Chord{41, {60, 65, 69, 72}}, Chord{43, {59, 62, 67, 71}},
                                        Chord{48, {60, 64, 67, 72}}, Chord{45, {60, 64, 69, 72}},
                                        Chord{38, {62, 65, 69, 72}}, Chord{43, {59, 62, 65, 67}}};
  // Indexes into the chord's tones, so it climbs and falls only if they are listed low to high.
  constexpr std::array<int, 8> kArp{0, 1, 2, 3, 2, 1, 2, 1};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = chords[static_cast<std::size_t>(bar)];
    // The pad fills the bar and rings half a second into the next; in the last bar that tail wraps
    // into the first.
    for (int tone : c.tones) mix_wrapped(s, g.at(bar, 0), pad_note(midi_hz(tone), g.steps(16), 0.5), 0.055f);
    mix_wrapped(s, g.at(bar, 0), bass_note(midi_hz(c.root), g.steps(5.5), 0.4), 0.3f);
    mix_wrapped(s, g.at(bar, 6), bass_note(midi_hz(c.root), g.steps(1.5), 0.2), 0.2f);
    // Seven semitones up is the fifth, and twelve, below, the octave.
    mix_wrapped(s, g.at(bar, 8), bass_note(midi_hz(c.root + 7), g.steps(3.5), 0.3), 0.25f);
    mix_wrapped(s, g.at(bar, 12), bass_note(midi_hz(c.root + 12), g.steps(3.5), 0.3), 0.2f);
    // The electric piano arpeggio carries the first half; the second leaves room for the melody.
    const float arp_level = bar < 4 ? 0.09f : 0.05f;
    for (std::size_t e = 0; e < kArp.size(); ++e) {
      const int note = c.tones[static_cast<std::size_t>(kArp[e])] + 12;
      mix_wrapped(s, g.at(bar, static_cast<double>(e) * 2), epiano(midi_hz(note), 0.5, 0.3), arp_level);
    }
    // Soft drums: kick on one and three, a rim on two and four, quiet eighth hats.
    mix_wrapped(s, g.at(bar, 0), kick(), 0.35f);
    mix_wrapped(s, g.at(bar, 8), kick(), 0.28f);
    if (bar % 2 == 1) mix_wrapped(s, g.at(bar, 14), kick(), 0.18f);
    mix_wrapped(s, g.at(bar, 4), snare(rng, 330.0), 0.1f);
    mix_wrapped(s, g.at(bar, 12), snare(rng, 330.0), 0.1f);
    // The offbeat eighths are the louder ones.
    for (int e = 0; e < 8; ++e) mix_wrapped(s, g.at(bar, e * 2), hat(rng, 0.018), e % 2 ? 0.07f : 0.05f);
  }
  // A simple tune over the last four bars: (bar, sixteenth, length, note).
  struct Note {
    int bar;
    double step, len;
    int midi;
  };
  constexpr std::array<Note, 14> kTune{
      Note{4, 0, 4, 76}, Note{4, 4, 2, 79}, Note{4, 6, 6, 81}, Note{4, 12, 4, 79}, Note{5, 0, 6, 76},
      Note{5, 6, 2, 74}, Note{5, 8, 8, 72}, Note{6, 0, 4, 74}, Note{6, 4, 4, 77},  Note{6, 8, 8, 81},
      Note{7, 0, 4, 79}, Note{7, 4, 4, 77}, Note{7, 8, 4, 74}, Note{7, 12, 4, 71}};
  // Each note runs 0.15 s over its written length, joining it to the next. {4, 6, 6, 81} starts at
  // step 70, or 10.5 s, and lasts 1.05 s.
  for (const Note& n : kTune)
    mix_wrapped(s, g.at(n.bar, n.step),
                lead_note(round_bass(), midi_hz(n.midi), g.steps(n.len) + 0.15, 0.6, 2500.0), 0.12f);
  // The mix is not normalized first, so the gains above also decide how hard this squeezes;
  // finish_loop then sets the final peak.
  soft_clip(s, 1.2f);
  return finish_loop("menu_music", std::move(s), 0.8f);
}

AudioClipPtr game_music() {
  const Grid g = grid_for(kGameBpm);
  Samples s(g.frames(), 0.0f);
  // The pad has its own buffer so that the ducking below leaves drums, bass and riff alone.
  Samples pad(g.frames(), 0.0f);
  Noise rng(0x7D5);
  // Am  F  C  G, twice
  const std::array<Chord, 4> chords{Chord{45, {57, 60, 64, 69}}, Chord{41, {57, 60, 65, 69}},
                                    Chord{48, {55, 60, 64, 67}}, Chord{43, {55, 59, 62, 67}}};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = chords[static_cast<std::size_t>(bar % 4)];
    for (int tone : c.tones)
      mix_wrapped(pad, g.at(bar, 0), pad_note(midi_hz(tone), g.steps(16), 0.3), 0.075f);
    // Driving eighths, jumping to the octave on the offbeats.
    for (int e = 0; e < 8; ++e) {
      const int note = c.root + (e % 2 ? 12 : 0);
      // 1.7 steps plus the 0.03 s release is 0.234 s, just under the 0.24 s between notes, so each
      // one stays separate.
      mix_wrapped(s, g.at(bar, e * 2), bass_note(midi_hz(note), g.steps(1.7), 0.12), 0.2f);
    }
    for (int beat = 0; beat < 4; ++beat) mix_wrapped(s, g.at(bar, beat * 4), kick(), 0.4f);
    mix_wrapped(s, g.at(bar, 4), snare(rng), 0.22f);
    mix_wrapped(s, g.at(bar, 12), snare(rng), 0.22f);
    // A quiet pick-up on the last sixteenth of every fourth bar leads into the next phrase.
    if (bar % 4 == 3) mix_wrapped(s, g.at(bar, 15), snare(rng), 0.12f);
    for (int x = 0; x < 16; ++x) {
      // The hat halfway between kicks rings four times as long as the others.
      const bool open = x % 4 == 2;
      mix_wrapped(s, g.at(bar, x), hat(rng, open ? 0.06 : 0.015), open ? 0.07f : (x % 2 ? 0.03f : 0.045f));
    }
  }
  // The pad ducks under each kick, the pumping that makes it move.
  const std::size_t beat = g.step_frames * 4;
  for (std::size_t i = 0; i < pad.size(); ++i) {
    const double since_kick = static_cast<double>(i % beat) / kRate;
    // The pad drops to 40% on the kick, is back to about 78% after 0.09 s and has all but
    // recovered by the next. This runs once all bars are in the pad, so wrapped tails are ducked
    // too.
    s[i] += pad[i] * static_cast<float>(1.0 - 0.6 * std::exp(-since_kick / 0.09));
  }
  // The riff, A minor pentatonic; the second half answers the first. (bar, sixteenth, length, note)
  struct Note {
    int bar;
    double step, len;
    int midi;
  };
  // Times are in steps from the bar's start, and gaps between notes are rests: {0, 8, 4, 69} ends
  // at step 12 and leaves the last beat empty.
  constexpr std::array<Note, 24> kRiff{
      Note{0, 0, 3, 76}, Note{0, 3, 3, 74}, Note{0, 6, 2, 72}, Note{0, 8, 4, 69}, Note{1, 0, 3, 72},
      Note{1, 3, 3, 74}, Note{1, 6, 6, 76}, Note{2, 0, 3, 79}, Note{2, 3, 3, 76}, Note{2, 6, 2, 74},
      Note{2, 8, 8, 76}, Note{3, 0, 4, 74}, Note{3, 4, 4, 72}, Note{3, 8, 8, 74}, Note{4, 0, 3, 76},
      Note{4, 3, 3, 79}, Note{4, 6, 6, 81}, Note{5, 0, 4, 79}, Note{5, 4, 4, 76}, Note{6, 0, 3, 72},
      Note{6, 3, 3, 74}, Note{6, 6, 6, 76}, Note{7, 0, 8, 69}, Note{7, 8, 4, 72}};
  for (const Note& n : kRiff)
    mix_wrapped(s, g.at(n.bar, n.step),
                lead_note(soft_square(), midi_hz(n.midi), g.steps(n.len), 0.15, 3500.0), 0.14f);
  soft_clip(s, 1.3f);
  return finish_loop("game_music", std::move(s), 0.8f);
}

// Rounds as the renderers do, so a clip can be given its length before any samples exist, as
// SoundBank does.
std::size_t frames(const SynthSound& sound) { return frames_for(sound.seconds); }

// The array is static, so the span and the entries in it stay valid for the whole run.
std::span<const SynthSound> catalogue() {
  // Each length repeats the one in its function and must change with it. The flag is true for the
  // sounds that end in finish_loop.
  static const std::array<SynthSound, 13> kSounds{
      SynthSound{"engine", 1.0, true, &engine_loop},
      SynthSound{"coin", 0.4, false, &coin},
      SynthSound{"crash", 1.4, false, &crash},
      SynthSound{"crowd", 3.0, false, &crowd},
      SynthSound{"hit", 0.35, false, &hit},
      SynthSound{"star", 0.9, false, &star},
      SynthSound{"checkpoint", 0.8, false, &checkpoint},
      SynthSound{"landing", 0.4, false, &landing},
      SynthSound{"click", 0.06, false, &click},
      SynthSound{"win", 2.0, false, &win},
      SynthSound{"fail", 1.6, false, &fail},
      SynthSound{"menu_music", loop_seconds(kMenuBpm), true, &menu_music},
      SynthSound{"game_music", loop_seconds(kGameBpm), true, &game_music},
  };
  return kSounds;
}

}  // namespace ks::synth
