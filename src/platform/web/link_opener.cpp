// Links in the browser: a new tab, with no way back to this page from it.
#include "platform/link_opener.h"

#include <emscripten.h>

namespace tw {

bool OpenWithSystem(const std::string& link) {
  // The link is passed as a string, never pasted into script text. With noopener the browser
  // answers null even when the tab opened, so there is nothing to check.
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, link.c_str());
  return true;
}

}  // namespace tw
