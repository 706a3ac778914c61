// Sound through SDL_mixer: clips from data/sound or the synthesiser; silence when there is no device.
#include "platform/sound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sdl/synth.h"

namespace tw {
namespace {

struct State {
  bool open = false;
  bool paused = false;
  bool unheard = false;  // the device plays to nobody (SDL's dummy driver)
  uint64_t clipsPlayed = 0;
  std::map<std::string, Mix_Chunk*> chunks;  // nullptr remembers a clip that does not exist
  Mix_Music* music = nullptr;
  std::string musicName;
  std::vector<uint8_t> tune;  // made once; SDL_mixer streams from it while it plays
};

State& S() {
  static State state;
  return state;
}

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

Mix_Chunk* Chunk(const std::string& name) {
  State& s = S();
  if (auto it = s.chunks.find(name); it != s.chunks.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  if (std::string path = Resources::PathOf("sound/" + name + ".wav"); !path.empty()) {
    chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) Log::Error("cannot load sound " + path + ": " + Mix_GetError());
  }
  if (!chunk) {
    std::vector<uint8_t> wav = sdl::SynthClip(name);
    if (!wav.empty())
      chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    else
      Log::Error("unknown sound clip " + name);
  }
  s.chunks[name] = chunk;
  return chunk;
}

void FreeMusic() {
  State& s = S();
  if (s.music) {
    Mix_HaltMusic();
    Mix_FreeMusic(s.music);
  }
  s.music = nullptr;
  s.musicName.clear();
}

}  // namespace

bool Sound::Init() {
  State& s = S();
  if (s.open) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Error(std::string("no audio, playing silently: ") + SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Error(std::string("no audio device, playing silently: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(16);
  const char* driver = SDL_GetCurrentAudioDriver();
  s.unheard = driver && std::string_view(driver) == "dummy";
  s.open = true;
  s.paused = false;
  return true;
}

void Sound::Shutdown() {
  State& s = S();
  if (!s.open) return;
  Mix_HaltChannel(-1);
  FreeMusic();
  for (auto& [name, chunk] : s.chunks)
    if (chunk) Mix_FreeChunk(chunk);
  s.chunks.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.open = false;
  s.paused = false;
}

bool Sound::Available() { return S().open; }

uint64_t Sound::ClipsPlayed() { return S().clipsPlayed; }

void Sound::PlayClip(const std::string& name, float volume) {
  State& s = S();
  if (s.paused) return;
  ++s.clipsPlayed;
  if (!s.open) return;
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return;
  // Set the volume on a free channel before starting, so the first samples are not too loud.
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) channel = Mix_GroupOldest(-1);
  if (channel < 0) return;
  Mix_Volume(channel, MixVolume(volume));
  Mix_PlayChannel(channel, chunk, 0);
}

void Sound::PlayMusic(const std::string& name, float volume) {
  State& s = S();
  if (!s.open) return;
  if (s.music && s.musicName == name) {
    Mix_VolumeMusic(MixVolume(volume));
    return;
  }
  FreeMusic();
  // A tune nobody hears is neither read nor made: the built-in one alone is 19 s of samples.
  if (s.unheard) return;
  for (const char* ext : {".ogg", ".mp3", ".wav"}) {
    std::string path = Resources::PathOf("sound/" + name + ext);
    if (path.empty()) continue;
    s.music = Mix_LoadMUS(path.c_str());
    if (s.music) break;
    Log::Error("cannot load music " + path + ": " + Mix_GetError());
  }
  if (!s.music) {
    // Without a shipped file every name gets the built-in tune.
    if (s.tune.empty()) s.tune = sdl::SynthTune();
    s.music = Mix_LoadMUS_RW(SDL_RWFromConstMem(s.tune.data(), static_cast<int>(s.tune.size())), 1);
  }
  if (!s.music) {
    Log::Error(std::string("cannot start music: ") + Mix_GetError());
    return;
  }
  s.musicName = name;
  Mix_VolumeMusic(MixVolume(volume));
  Mix_PlayMusic(s.music, -1);
  if (s.paused) Mix_PauseMusic();
}

void Sound::StopMusic() {
  if (S().open) FreeMusic();
}

void Sound::PauseAll() {
  State& s = S();
  if (!s.open) return;
  s.paused = true;
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void Sound::ResumeAll() {
  State& s = S();
  if (!s.open) return;
  s.paused = false;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

}  // namespace tw
