// Font files by style in the browser: the page's data carries them (cmake/web/fonts.py), as
// data/fonts/<style>.ttf; there is no system to look in.
#include "platform/sdl/fonts.h"

#include "platform/resources.h"

namespace tw::sdl {

std::string FindFontFile(const std::string& style) {
  const bool known = style == "regular" || style == "bold" || style == "emoji";
  return Resources::PathOf(std::string("fonts/") + (known ? style : std::string("regular")) + ".ttf");
}

}  // namespace tw::sdl
