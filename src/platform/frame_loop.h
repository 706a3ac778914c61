// Who calls the frames: a loop of the game's own on the desktop, the page's display refresh in the
// browser, which must never be blocked.
#pragma once
#include <functional>

namespace tw {

// Calls `frame` until it answers false, then `done` once. On the desktop this loops here and
// returns after `done`; in the browser the page calls `frame` at each display refresh and this
// returns before the first, so what the two use must outlive the caller.
void RunFrameLoop(std::function<bool()> frame, std::function<void()> done);

// Whether the host paces the frames itself (the browser's refresh); where it does not, the loop
// sleeps out what is left of each frame.
bool HostPacesFrames();

}  // namespace tw
