// Calls from the player record and the wallet into managers that register themselves when they start.
#pragma once
#include <functional>

#include "player/user_data.h"

namespace tw {

// Each slot is set by its manager at start-up and may be empty before (then the call does nothing).
struct PlayerHooks {
  // GetChip adds reward.count chips to avatar or frame reward.id; called only for a present reward
  // with id >= 0.
  static inline std::function<void(int taskId, int count)> FinishTask;  // waits for the tasks (TaskManager)
  static inline std::function<void(const AvatarReward& reward)>
      GetChip;  // waits for the avatars (AvatarManager)

  static void Clear() {
    FinishTask = {};
    GetChip = {};
  }
};

}  // namespace tw
