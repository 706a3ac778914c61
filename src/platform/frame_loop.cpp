/*
 * Runs frames back to back on the calling thread, then the closing call.
 */
#include "platform/frame_loop.h"

namespace tw {

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done) {
  while (frame()) {
  }
  done();
}

bool HostPacesFrames() { return false; }

}  // namespace tw
