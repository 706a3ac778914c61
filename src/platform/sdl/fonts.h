// Finding the font files: shipped data first, then the Debian path, then fontconfig.
#pragma once
#include <string>

namespace tw::sdl {

// "regular", "bold" or "emoji"; unknown styles fall back to "regular". Empty when nothing is found.
std::string FindFontFile(const std::string& style);

}  // namespace tw::sdl
