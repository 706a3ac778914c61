// The browser's frame loop: one call per display refresh (requestAnimationFrame), nothing waited for.
#include "platform/frame_loop.h"

#include <emscripten.h>

#include <utility>

namespace tw {
namespace {

struct Loop {
  std::function<bool()> frame;
  std::function<void()> done;
};

void Step(void* arg) {
  auto* loop = static_cast<Loop*>(arg);
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  loop->done();
  delete loop;
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done) {
  // Returns at once: the page calls Step from now on, and the caller's stack is gone by then.
  emscripten_set_main_loop_arg(Step, new Loop{std::move(frame), std::move(done)}, 0, 0);
}

bool HostPacesFrames() { return true; }

}  // namespace tw
