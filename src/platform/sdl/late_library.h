// Libraries opened when first needed rather than bound at start-up: the sound mixer and the
// picture codecs each bring a dozen libraries of their own that a run which never plays a sound or
// decodes a picture file has no need to map.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

namespace tw::sdl {

// Opens the library named by its soname and finds `count` functions by name into `slots`, all or
// nothing: false (and `error` says why) when the library or one of the functions is missing.
bool OpenLate(const char* soname, const char* const* names, void** slots, size_t count, std::string& error);

// Fills `api`, a struct of nothing but function pointers in the order of `names`, the first time it
// succeeds; later calls find it filled. The library stays open for the rest of the run.
template <typename Api, size_t N>
bool OpenLateOnce(const char* soname, const char* const (&names)[N], Api& api, std::string& error) {
  static_assert(sizeof(Api) == N * sizeof(void*), "one function pointer per name");
  static bool opened = false;
  if (opened) return true;
  void* slots[N] = {};
  if (!OpenLate(soname, names, slots, N, error)) return false;
  std::memcpy(static_cast<void*>(&api), slots, sizeof slots);
  opened = true;
  return true;
}

}  // namespace tw::sdl
