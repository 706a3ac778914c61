// Calls from the player record and the wallet into managers that register themselves when they start.
#pragma once
#include <functional>

#include "player/user_data.h"

namespace tw {

// Each slot is set by its manager at start-up and may be empty before (then the call does nothing).
struct PlayerHooks {
  static inline std::function<void(int taskId, int count)> FinishTask;  // waits for the tasks (TaskManager)

  static void Clear() {
    FinishTask = {};
  }
};

}  // namespace tw
