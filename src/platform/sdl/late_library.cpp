/*
 * Opens a shared library at run time and resolves a list of function names into the caller's
 * slots, closing the library again as soon as one name is missing.
 */
#include "platform/sdl/late_library.h"

#include <dlfcn.h>

namespace tw::sdl {

bool OpenLate(const char* soname, const char* const* names, void** slots, size_t count, std::string& error) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // dlerror may return null, and a std::string cannot be assigned from that.
    const char* why = dlerror();
    error = why ? why : std::string("cannot open ") + soname;
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    slots[i] = dlsym(lib, names[i]);
    if (!slots[i]) {
      error = std::string(soname) + " has no " + names[i];
      dlclose(lib);
      return false;
    }
  }
  return true;
}

}  // namespace tw::sdl
