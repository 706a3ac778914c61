// Calls from the player record and the wallet into managers that register themselves when they start.
#pragma once
#include <functional>

#include "player/user_data.h"

namespace tw {

// Each slot is set by its manager at start-up and may be empty before (then the call does nothing).
struct PlayerHooks {
  // TaskManager.FinishTask(taskId, count): daily-task progress.
  static inline std::function<void(int taskId, int count)> FinishTask;
  // AvatarManager.GetChip(reward): adds reward.count chips to avatar or frame reward.id. Called only
  // for a present reward with id >= 0.
  static inline std::function<void(const AvatarReward& reward)> GetChip;
};

}  // namespace tw
