// Built-in sound clips and background tune, synthesised as 16-bit mono PCM in WAV form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tw::sdl {

constexpr int kSynthRate = 44100;
constexpr int kTuneRate = 22050;  // soft sines lose nothing at half the rate

// A complete WAV file in memory, or empty when `name` is no built-in clip.
std::vector<uint8_t> SynthClip(const std::string& name);
// Whether SynthClip makes `name`, without making it.
bool HasSynthClip(const std::string& name);
// A seamless loop of a quiet arpeggiated tune (about 19 s).
std::vector<uint8_t> SynthTune();

}  // namespace tw::sdl
