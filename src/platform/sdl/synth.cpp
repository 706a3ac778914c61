// Small additive synthesiser for the built-in clips: sines, bells and filtered noise with envelopes.
#include "platform/sdl/synth.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tw::sdl {
namespace {

// Turns a clip name into a complete WAV file in memory. Clips() maps the name to a maker, the
// maker lays notes and noise into a Buffer of float samples through Play and Whoosh, and ToWav
// scales the result and writes it out. Both generators add to what is already there, so
// overlapping notes mix. Since ToWav brings the loudest sample to a given peak, amplitudes inside
// a maker matter relative to one another, not as absolute loudness. SynthTune takes the same path
// with a looped buffer at a lower rate.
constexpr double kTwoPi = 6.283185307179586;

struct Buffer {
  std::vector<float> s;
  int rate;
  bool loop;  // tails wrap round to the start, so the end joins the beginning seamlessly
  // The length is fixed here and the samples start at zero: 0.5 s at 44100 gives 22050 samples.
  explicit Buffer(double seconds, int sampleRate = kSynthRate, bool looped = false)
      : s(static_cast<size_t>(seconds * sampleRate)), rate(sampleRate), loop(looped) {}
  // Notes start inside the buffer and are shorter than a looped buffer, so one wrap is enough.
  void Add(long i, float v) {
    const long n = static_cast<long>(s.size());
    // In the 441000-sample tune, index 441100 lands on 100. Without looping, such an index fails
    // the test below and the tail is cut off there.
    if (loop && i >= n) i -= n;
    if (i >= 0 && i < n) s[static_cast<size_t>(i)] += v;
  }
};

// Makers fill this by position, so a field added or moved changes the meaning of their lists.
struct Voice {
  double freq;         // Hz at the start
  double endFreq = 0;  // glide target (0 = none)
  float amp = 0.3f;
  double attack = 0.005;
  double decay = 0.2;    // exponential decay time constant
  double length = 0;     // 0 = until it has faded to about -35 dB
  float h2 = 0, h3 = 0;  // second and third harmonic weights
};

// One note; the oscillators are rotating phasors, cheap enough for the whole tune.
void Play(Buffer& b, double start, const Voice& v) {
  const double rate = b.rate;
  // After four time constants the level is e^-4, about 0.018. A decay of 0.25 with an attack of
  // 0.003 thus lasts 1.003 s.
  const double len = v.length > 0 ? v.length : v.attack + 4 * v.decay;
  const long n = static_cast<long>(len * rate), first = static_cast<long>(start * rate);
  // A straight fade over the last 10 ms, or the last quarter of a note under 40 ms, brings the end
  // to zero so that it does not click.
  const double release = std::min(0.01, len / 4);
  // Factor per sample: multiplied up over `decay` seconds it comes to 1/e.
  const double fall = std::exp(-1.0 / (v.decay * rate));
  // Ratio per sample that reaches endFreq after n samples. Being a ratio, it moves the pitch
  // evenly in musical intervals rather than in Hz.
  const double glide = v.endFreq > 0 ? std::pow(v.endFreq / v.freq, 1.0 / static_cast<double>(n)) : 1.0;
  double step = kTwoPi * v.freq / rate;
  double re = 1, im = 0, decayed = 1;  // e^(i*phase), advanced by rotation
  double c = 1, sn = 0;
  for (long i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    // Linear rise to 1, then exponential fall. `decayed` carries over from sample to sample and
    // starts to shrink only once the attack is over.
    double env = t < v.attack ? t / v.attack : (decayed *= fall);
    if (len - t < release) env *= (len - t) / release;
    // sin 2p = 2 sin p cos p; sin 3p = 3 sin p - 4 sin^3 p
    double x = im + v.h2 * 2 * im * re + v.h3 * (3 * im - 4 * im * im * im);
    b.Add(first + i, static_cast<float>(x * env * v.amp));
    // A steady note needs its rotation computed once; a gliding one needs it again for each sample
    // as the step changes.
    if (glide != 1.0 || i == 0) {
      c = std::cos(step);
      sn = std::sin(step);
      step *= glide;
    }
    // Complex multiplication by the rotation. Both results are formed before either is stored, as
    // each needs the old re and im.
    double nre = re * c - im * sn, nim = re * sn + im * c;
    re = nre;
    im = nim;
    if ((i & 255) == 255) {  // keeps rounding from drifting the amplitude
      double norm = 1.0 / std::sqrt(re * re + im * im);
      re *= norm;
      im *= norm;
    }
  }
}

// Noise through a low-pass whose cut-off sweeps, under a rise-and-fall envelope.
void Whoosh(Buffer& b, double start, double len, float amp, double cut0, double cut1) {
  uint32_t seed = 0x2545F491u;  // a local generator: the game's seeded random engine stays untouched
  const long n = static_cast<long>(len * b.rate), first = static_cast<long>(start * b.rate);
  double lp = 0, lp2 = 0;
  for (long i = 0; i < n; ++i) {
    // Relies on unsigned arithmetic wrapping at 2^32. The fixed seed makes the noise identical on
    // each call.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 16777215, map to the range from -1 up to just under 1.
    double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    double t = static_cast<double>(i) / n;
    // The half sine takes the cut-off from cut0 to cut1 at mid-length and back: 400, 2400, 400 Hz
    // for Fly.
    double cut = cut0 + (cut1 - cut0) * std::sin(t * 3.14159265);
    // Smoothing factor of a one-pole low-pass at this cut-off. Two of them in a row below give a
    // steeper roll-off than one.
    double a = 1 - std::exp(-kTwoPi * cut / b.rate);
    lp += a * (white - lp);
    lp2 += a * (lp - lp2);
    b.Add(first + i, static_cast<float>(lp2 * std::sin(t * 3.14159265) * amp * 3));
  }
}

// Equal temperament around note 69 = 440 Hz; twelve notes up doubles it, so 81 gives 880 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Length 0 lets the bell ring for its attack plus four decays.
Voice Bell(int note, float amp, double decay) { return {Midi(note), 0, amp, 0.003, decay, 0, 0.3f, 0.08f}; }

std::vector<uint8_t> ToWav(const Buffer& b, float peak) {
  float max = 0;
  for (float v : b.s) max = std::max(max, std::abs(v));
  const float gain = max > 0 ? peak / max : 0;
  const auto samples = static_cast<uint32_t>(b.s.size());
  // Reserved up front: the header and the samples, one allocation (and g++ 12 then sees the bound
  // of the first small inserts, which it otherwise warns about wrongly).
  std::vector<uint8_t> out;
  out.reserve(44 + size_t{samples} * 2);
  auto u32 = [&out](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto u16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  u32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(b.rate));
  u32(static_cast<uint32_t>(b.rate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(samples * 2);
  for (float v : b.s) {
    auto x = static_cast<int16_t>(std::lround(std::clamp(v * gain, -1.f, 1.f) * 32767));
    u16(static_cast<uint16_t>(x));
  }
  return out;
}

Buffer Click() {
  Buffer b(0.06);
  Play(b, 0, {2200, 1400, 0.5f, 0.001, 0.012, 0.06});
  return b;
}

// A falling body with a short, higher tick on top of its start.
Buffer Tap() {
  Buffer b(0.12);
  Play(b, 0, {720, 430, 0.6f, 0.002, 0.025, 0.12});
  Play(b, 0, {1450, 0, 0.2f, 0.001, 0.008, 0.04});
  return b;
}

Buffer Match() {
  Buffer b(0.5);
  Play(b, 0, {300, 900, 0.5f, 0.002, 0.03, 0.07});
  Play(b, 0.05, Bell(88, 0.25f, 0.09));
  Play(b, 0.11, Bell(95, 0.22f, 0.12));
  return b;
}

Buffer Fly() {
  Buffer b(0.32);
  Whoosh(b, 0, 0.3, 0.5f, 400, 2400);
  return b;
}

// The low note lasts 0.07 s, exactly until the high one, five semitones up, begins.
Buffer Coin() {
  Buffer b(0.5);
  Voice low{Midi(83), 0, 0.3f, 0.002, 0.05, 0.07, 0, 0.3f};
  Voice high{Midi(88), 0, 0.3f, 0.002, 0.14, 0.42, 0, 0.3f};
  Play(b, 0, low);
  Play(b, 0.07, high);
  return b;
}

Buffer Piggy() {
  Buffer b(0.45);
  int notes[] = {91, 96, 100};
  for (int i = 0; i < 3; ++i) Play(b, 0.05 * i, Bell(notes[i], 0.25f, 0.08));
  return b;
}

Buffer Chest() {
  Buffer b(1.0);
  int notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) Play(b, 0.07 * i, Bell(notes[i], 0.22f, 0.25));
  Whoosh(b, 0, 0.4, 0.15f, 2000, 6000);
  return b;
}

Buffer Star() {
  Buffer b(0.45);
  Play(b, 0, Bell(93, 0.25f, 0.12));
  Play(b, 0.06, Bell(100, 0.2f, 0.15));
  return b;
}

// Three rising notes 0.12 s apart, then at 0.36 s the top note over a held chord. These end at
// 1.56 s, inside the buffer.
Buffer Win() {
  Buffer b(1.6);
  int notes[] = {72, 76, 79};
  for (int i = 0; i < 3; ++i) Play(b, 0.12 * i, {Midi(notes[i]), 0, 0.28f, 0.005, 0.15, 0, 0.15f, 0.1f});
  Play(b, 0.36, {Midi(84), 0, 0.32f, 0.005, 0.45, 1.2, 0.2f, 0.1f});
  for (int n : {60, 64, 67}) Play(b, 0.36, {Midi(n), 0, 0.12f, 0.02, 0.5, 1.2, 0, 0.05f});
  return b;
}

// The last note slides down two semitones, from 60 to 58.
Buffer Lose() {
  Buffer b(1.5);
  Play(b, 0, {Midi(67), 0, 0.3f, 0.01, 0.2, 0.3, 0.1f, 0.11f});
  Play(b, 0.25, {Midi(64), 0, 0.3f, 0.01, 0.2, 0.3, 0.1f, 0.11f});
  Play(b, 0.5, {Midi(60), Midi(58), 0.32f, 0.01, 0.45, 0.95, 0.1f, 0.11f});
  return b;
}

// Two equal beeps half a second apart, then a longer one an octave higher at 1 s.
Buffer ReadyGo() {
  Buffer b(1.5);
  Voice beep{Midi(81), 0, 0.25f, 0.004, 0.08, 0.16, 0, 0.3f};
  Play(b, 0, beep);
  Play(b, 0.5, beep);
  Play(b, 1.0, {Midi(93), 0, 0.28f, 0.004, 0.2, 0.45, 0, 0.3f});
  return b;
}

using Maker = Buffer (*)();

// Several names may share one maker. The table is built on the first call, and looking a name up
// renders nothing.
const std::map<std::string, Maker>& Clips() {
  static const std::map<std::string, Maker> clips = {
      {"click", Click},      {"button", Click},
      {"clickSound", Click}, {"tap", Tap},
      {"chess", Tap},        {"clickChess", Tap},
      {"match", Match},      {"pop", Match},
      {"clear", Match},      {"clearChess", Match},
      {"fly", Fly},          {"whoosh", Fly},
      {"coin", Coin},        {"collectionCoinsSound", Coin},
      {"piggy", Piggy},      {"collectPiggyBankCoins", Piggy},
      {"chest", Chest},      {"openChest", Chest},
      {"star", Star},        {"win", Win},
      {"lose", Lose},        {"ready_go", ReadyGo},
      {"readyGo", ReadyGo},
  };
  return clips;
}

}  // namespace

bool HasSynthClip(const std::string& name) { return Clips().contains(name); }

std::vector<uint8_t> SynthClip(const std::string& name) {
  auto it = Clips().find(name);
  if (it == Clips().end()) return {};
  return ToWav(it->second(), 0.8f);
}

std::vector<uint8_t> SynthTune() {
  const double beat = 0.625;  // 96 beats a minute
  // Eight bars of four beats: 20 s. Notes near the end ring on into the start.
  Buffer b(32 * beat, kTuneRate, true);
  struct Chord {
    int bass;
    int tones[4];
  };
  const Chord chords[4] = {
      {48, {60, 64, 67, 72}}, {45, {57, 60, 64, 69}}, {41, {53, 57, 60, 65}}, {43, {55, 59, 62, 67}}};
  // Indices into a chord's four tones, one per half beat.
  const int firstPattern[8] = {0, 1, 2, 3, 2, 1, 0, 1}, secondPattern[8] = {0, 2, 1, 3, 0, 2, 3, 1};
  const int melody[4] = {76, 72, 77, 74};
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = chords[bar % 4];
    const double t0 = bar * 4 * beat;
    // The bass is struck on the first and third beat of the bar.
    for (int half = 0; half < 2; ++half)
      Play(b, t0 + half * 2 * beat, {Midi(c.bass), 0, 0.16f, 0.02, 0.9, 0, 0.2f, 0});
    // The four chords are played twice; the second pass changes the picking order and adds one
    // long melody note per bar.
    const int* pattern = bar < 4 ? firstPattern : secondPattern;
    for (int k = 0; k < 8; ++k)
      Play(b, t0 + k * beat / 2, Bell(c.tones[pattern[k]], k % 2 ? 0.08f : 0.11f, 0.4));
    if (bar >= 4) Play(b, t0, {Midi(melody[bar % 4]), 0, 0.07f, 0.05, 1.2, 0, 0.1f, 0});
  }
  // A lower peak than the 0.8 of the clips keeps the music beneath them.
  return ToWav(b, 0.45f);
}

}  // namespace tw::sdl
