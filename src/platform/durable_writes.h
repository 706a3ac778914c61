// A hook at every durable write of the stores: before a record file replaces the old one and before
// a settings commit. Crash tests stop the process there, so that a kill lands at a moment they can
// name and count, whatever the machine's speed. Empty in the game.
#pragma once
#include <functional>

namespace tw {

struct DurableWrites {
  static inline std::function<void()> beforeEach;
  static void Before() {
    if (beforeEach) beforeEach();
  }
};

}  // namespace tw
