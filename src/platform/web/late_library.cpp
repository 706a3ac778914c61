// The browser has no shared libraries to open: SDL_image and SDL_mixer are linked into the game,
// and their functions are found here by name.
#include "platform/sdl/late_library.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include <string_view>

namespace tw::sdl {
namespace {

// One function under the name callers ask for. The address is held as void* so that functions of
// different signatures fit one table; whoever calls it must cast it back to its exact type, since
// WebAssembly traps on a call through a mismatched one.
struct Linked {
  std::string_view name;
  void* function;
};

// A function asked for by name must have a row here, or OpenLate fails for the whole set it was
// asked with.
const Linked kLinked[] = {
    {"IMG_Init", reinterpret_cast<void*>(&IMG_Init)},
    {"IMG_Quit", reinterpret_cast<void*>(&IMG_Quit)},
    {"IMG_Load", reinterpret_cast<void*>(&IMG_Load)},
    {"IMG_SavePNG", reinterpret_cast<void*>(&IMG_SavePNG)},
    {"Mix_AllocateChannels", reinterpret_cast<void*>(&Mix_AllocateChannels)},
    {"Mix_CloseAudio", reinterpret_cast<void*>(&Mix_CloseAudio)},
    {"Mix_FreeChunk", reinterpret_cast<void*>(&Mix_FreeChunk)},
    {"Mix_FreeMusic", reinterpret_cast<void*>(&Mix_FreeMusic)},
    {"Mix_GroupAvailable", reinterpret_cast<void*>(&Mix_GroupAvailable)},
    {"Mix_GroupOldest", reinterpret_cast<void*>(&Mix_GroupOldest)},
    {"Mix_HaltChannel", reinterpret_cast<void*>(&Mix_HaltChannel)},
    {"Mix_HaltMusic", reinterpret_cast<void*>(&Mix_HaltMusic)},
    {"Mix_LoadMUS", reinterpret_cast<void*>(&Mix_LoadMUS)},
    {"Mix_LoadMUS_RW", reinterpret_cast<void*>(&Mix_LoadMUS_RW)},
    {"Mix_LoadWAV", reinterpret_cast<void*>(&Mix_LoadWAV)},
    {"Mix_LoadWAV_RW", reinterpret_cast<void*>(&Mix_LoadWAV_RW)},
    {"Mix_OpenAudio", reinterpret_cast<void*>(&Mix_OpenAudio)},
    {"Mix_Pause", reinterpret_cast<void*>(&Mix_Pause)},
    {"Mix_PauseMusic", reinterpret_cast<void*>(&Mix_PauseMusic)},
    {"Mix_PlayChannel", reinterpret_cast<void*>(&Mix_PlayChannel)},
    {"Mix_PlayMusic", reinterpret_cast<void*>(&Mix_PlayMusic)},
    {"Mix_Resume", reinterpret_cast<void*>(&Mix_Resume)},
    {"Mix_ResumeMusic", reinterpret_cast<void*>(&Mix_ResumeMusic)},
    {"Mix_Volume", reinterpret_cast<void*>(&Mix_Volume)},
    {"Mix_VolumeMusic", reinterpret_cast<void*>(&Mix_VolumeMusic)},
};

}  // namespace

// Fills slots[i] with the function called names[i], so both arrays need count entries. The soname
// serves only the error text. On failure the slots before the lacking name stay filled, its own is
// null and later ones are untouched, so use them only after true; error is written only on
// failure.
bool OpenLate(const char* soname, const char* const* names, void** slots, size_t count, std::string& error) {
  for (size_t i = 0; i < count; ++i) {
    // Cleared first, so the test below sees this search's result and not an old pointer.
    slots[i] = nullptr;
    for (const Linked& l : kLinked)
      if (l.name == names[i]) slots[i] = l.function;
    if (!slots[i]) {
      error = std::string(soname) + " is not part of the browser build (no " + names[i] + ")";
      return false;
    }
  }
  return true;
}

}  // namespace tw::sdl
