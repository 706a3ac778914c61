// Today's tasks as every task number once, each with a goal out of reach, so that every report the
// game sends shows as that task's progress.
#pragma once
#include <climits>

#include "player/task_manager.h"

namespace tw::testing {

class TaskReports {
 public:
  TaskReports() {
    TaskManager& m = TaskManager::instance();
    m.inited = true;
    m.taskData = {};
    for (int32_t id = 0; id <= TaskManager::kLastTaskId; ++id) {
      TaskModel t;
      t.id = id;
      TaskGoals goal;
      goal.number = INT32_MAX;
      goal.reward = 1;
      t.goals = {goal};
      m.taskData.tasks.push_back(t);
    }
  }
  // The progress reported for task `id` since this was made.
  static int Of(int32_t id) {
    TaskModel* t = TaskManager::instance().Find(id);
    return t ? t->finishCount : -1;
  }
};

}  // namespace tw::testing
