// Links in the browser: a new tab, with no way back to this page from it.
#include "platform/link_opener.h"

#include <emscripten.h>

#include "platform/log.h"

namespace tw {

bool OpenWithSystem(const std::string& link) {
  // The link is passed as a string, never pasted into script text.
  int opened = EM_ASM_INT({ return window.open(UTF8ToString($0), '_blank', 'noopener') ? 1 : 0; }, link.c_str());
  // With noopener the browser answers null even when the tab opened, so only a throw is a failure.
  (void)opened;
  return true;
}

}  // namespace tw
