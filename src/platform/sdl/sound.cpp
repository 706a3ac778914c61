// Sound through SDL_mixer: clips from data/sound or the synthesiser; silence when there is no device.
#include "platform/sound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sdl/late_library.h"
#include "platform/sdl/synth.h"

namespace tw {
namespace {

// SDL_mixer is opened when sound starts, not at start-up (late_library.h).
// clang-format off
#define TW_MIXER_FUNCTIONS(X)                                                                     \
  X(AllocateChannels) X(CloseAudio) X(FreeChunk) X(FreeMusic) X(GroupAvailable) X(GroupOldest)   \
  X(HaltChannel) X(HaltMusic) X(LoadMUS) X(LoadMUS_RW) X(LoadWAV) X(LoadWAV_RW) X(OpenAudio)     \
  X(Pause) X(PauseMusic) X(PlayChannel) X(PlayMusic) X(Resume) X(ResumeMusic) X(Volume)          \
  X(VolumeMusic)
// clang-format on

struct MixerApi {
#define TW_MIXER_MEMBER(name) decltype(&::Mix_##name) name = nullptr;
  TW_MIXER_FUNCTIONS(TW_MIXER_MEMBER)
#undef TW_MIXER_MEMBER
};

MixerApi g_mixer;

// Opens the library and finds its functions, once; false (and `error` says why) when that fails.
// It stays loaded: sound may be opened again.
bool LoadMixer(std::string& error) {
#define TW_MIXER_NAME(name) "Mix_" #name,
  static const char* const names[] = {TW_MIXER_FUNCTIONS(TW_MIXER_NAME)};
#undef TW_MIXER_NAME
  return sdl::OpenLateOnce(TW_MIXER_SONAME, names, g_mixer, error);
}

// Only while the device is open, so after LoadMixer succeeded.
const MixerApi& Mixer() { return g_mixer; }

struct State {
  bool open = false;
  bool paused = false;
  bool unheard = false;  // SDL's dummy driver: nobody hears it, so no mixer and no device thread
  uint64_t clipsPlayed = 0;
  std::map<std::string, Mix_Chunk*> chunks;  // nullptr remembers a clip that does not exist
  std::set<std::string> checked;             // the clips looked up while unheard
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

// The clip's file in the data folder, or "" when there is none.
std::string ClipPath(const std::string& name) { return Resources::PathOf("sound/" + name + ".wav"); }

Mix_Chunk* Chunk(const std::string& name) {
  State& s = S();
  if (auto it = s.chunks.find(name); it != s.chunks.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  if (std::string path = ClipPath(name); !path.empty()) {
    chunk = Mixer().LoadWAV(path.c_str());
    if (!chunk) Log::Error("cannot load sound " + path + ": " + Mix_GetError());
  }
  if (!chunk) {
    std::vector<uint8_t> wav = sdl::SynthClip(name);
    if (!wav.empty())
      chunk = Mixer().LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    else
      Log::Error("unknown sound clip " + name);
  }
  s.chunks[name] = chunk;
  return chunk;
}

// While unheard a clip is only looked up, and a missing one told once, as Chunk does.
void CheckClip(const std::string& name) {
  State& s = S();
  if (!s.checked.insert(name).second) return;
  if (ClipPath(name).empty() && !sdl::HasSynthClip(name)) Log::Error("unknown sound clip " + name);
}

void FreeMusic() {
  State& s = S();
  if (s.music) {
    Mixer().HaltMusic();
    Mixer().FreeMusic(s.music);
  }
  s.music = nullptr;
  s.musicName.clear();
}

}  // namespace

bool Sound::Init() {
  State& s = S();
  if (s.open) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Notice(std::string("no audio, playing silently: ") + SDL_GetError());
    return false;
  }
  // SDL's dummy driver plays to nobody: the mixer is not loaded, no device thread runs (and none
  // is waited for at the end), no music is read or made. Clips are still checked and counted.
  const char* driver = SDL_GetCurrentAudioDriver();
  s.unheard = driver && std::string_view(driver) == "dummy";
  if (s.unheard) {
    s.open = true;
    s.paused = false;
    return true;
  }
  if (std::string why; !LoadMixer(why)) {
    Log::Notice("no audio, playing silently: cannot load the mixer: " + why);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  if (Mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Notice(std::string("no audio device, playing silently: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mixer().AllocateChannels(16);
  s.open = true;
  s.paused = false;
  return true;
}

void Sound::Shutdown() {
  State& s = S();
  if (!s.open) return;
  if (!s.unheard) {
    Mixer().HaltChannel(-1);
    FreeMusic();
    for (auto& [name, chunk] : s.chunks)
      if (chunk) Mixer().FreeChunk(chunk);
    Mixer().CloseAudio();
  }
  s.chunks.clear();
  s.checked.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.open = false;
  s.paused = false;
  s.unheard = false;
}

bool Sound::Available() { return S().open; }

uint64_t Sound::ClipsPlayed() { return S().clipsPlayed; }

void Sound::PlayClip(const std::string& name, float volume) {
  State& s = S();
  if (s.paused) return;
  ++s.clipsPlayed;
  if (!s.open) return;
  if (s.unheard) return CheckClip(name);
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return;
  // Set the volume on a free channel before starting, so the first samples are not too loud.
  int channel = Mixer().GroupAvailable(-1);
  if (channel < 0) channel = Mixer().GroupOldest(-1);
  if (channel < 0) return;
  Mixer().Volume(channel, MixVolume(volume));
  Mixer().PlayChannel(channel, chunk, 0);
}

void Sound::PlayMusic(const std::string& name, float volume) {
  State& s = S();
  if (!s.open || s.unheard) return;
  if (s.music && s.musicName == name) {
    Mixer().VolumeMusic(MixVolume(volume));
    return;
  }
  FreeMusic();
  for (const char* ext : {".ogg", ".mp3", ".wav"}) {
    std::string path = Resources::PathOf("sound/" + name + ext);
    if (path.empty()) continue;
    s.music = Mixer().LoadMUS(path.c_str());
    if (s.music) break;
    Log::Error("cannot load music " + path + ": " + Mix_GetError());
  }
  if (!s.music) {
    // Without a shipped file every name gets the built-in tune.
    if (s.tune.empty()) s.tune = sdl::SynthTune();
    s.music = Mixer().LoadMUS_RW(SDL_RWFromConstMem(s.tune.data(), static_cast<int>(s.tune.size())), 1);
  }
  if (!s.music) {
    Log::Error(std::string("cannot start music: ") + Mix_GetError());
    return;
  }
  s.musicName = name;
  Mixer().VolumeMusic(MixVolume(volume));
  Mixer().PlayMusic(s.music, -1);
  if (s.paused) Mixer().PauseMusic();
}

void Sound::StopMusic() {
  if (S().open) FreeMusic();
}

void Sound::PauseAll() {
  State& s = S();
  if (!s.open) return;
  s.paused = true;
  if (s.unheard) return;
  Mixer().Pause(-1);
  Mixer().PauseMusic();
}

void Sound::ResumeAll() {
  State& s = S();
  if (!s.open) return;
  s.paused = false;
  if (s.unheard) return;
  Mixer().Resume(-1);
  Mixer().ResumeMusic();
}

}  // namespace tw
