// Work finished on other threads (HTTP) is posted here and run on the main thread by the frame loop.
#pragma once
#include <functional>

namespace tw {

class MainQueue {
 public:
  // Thread-safe.
  static void Post(std::function<void()> fn);
  // Main thread only: runs everything posted so far; returns how many ran.
  static int Drain();
  // Number of posts not yet drained (tests wait on it).
  static int Pending();
};

}  // namespace tw
