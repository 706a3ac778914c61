// The daily tasks: three drawn from the "task" table each calendar day, progress reported by task
// number from anywhere in the game, and claiming, which grants the goal's reward at once.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

enum class TaskAcitonType : int32_t { playgame = 0, video = 1, piggybank = 2, pvp = 3, quick = 4, luck = 5 };
enum class TaskDifficultyType : int32_t { easy = 0, normal = 1, hard = 2 };

// One difficulty level of a task.
struct TaskGoals {
  TaskDifficultyType difficulty = TaskDifficultyType::easy;
  int32_t number = 1;  // progress needed
  int32_t reward = 0;  // coins
  int32_t recall = 0;
  int32_t tip = 0;
  int32_t exchange = 0;
  int32_t ticket = 0;
  AvatarReward Avatar;
  bool operator==(const TaskGoals&) const = default;
};

struct TaskModel {
  int32_t id = 0;
  std::string desc;  // "{0}" stands for the goal's number
  TaskAcitonType action = TaskAcitonType::playgame;
  int32_t currentGoaslIndex = 0;
  std::vector<TaskGoals> goals;
  int32_t finishCount = 0;
  bool alreadyGetReward = false;

  const TaskGoals& currentGoals() const;
  bool Isfinish() const { return finishCount >= currentGoals().number; }
  bool operator==(const TaskModel&) const = default;
};

struct TaskModels {
  std::vector<TaskModel> tasks;
  // Which draw these tasks came from: names each claim's grant so that it is paid once.
  int32_t draw = 0;
  bool operator==(const TaskModels&) const = default;
};

class TaskManager : public Singleton<TaskManager> {
 public:
  static constexpr const char* localPath = "/TaskCache.dat";
  static constexpr const char* DailyRefreshKey = "DailyRefreshTime";
  static constexpr const char* kDrawCountKey = "TaskDrawCount";
  static constexpr int32_t kTasksPerDay = 3;
  static constexpr int32_t kLastTaskId = 12;

  // The task list or a task's progress changed (the task page, the home tab's red dot).
  static inline Event<> OnRefreshUI;
  // Every progress report as it comes, whether or not today's tasks hold that task.
  static inline Event<int32_t, int32_t> OnReported;
  // Where completions and claims go for analytics. The analytics gate, which lies above the
  // records, points it at itself as the program starts (constant-initialised, so it is set before
  // any code can run a task).
  using TrackFn = void (*)(const std::string& name, const std::map<std::string, std::string>& params);
  static inline TrackFn trackEvent = nullptr;

  TaskModels taskData;
  bool inited = false;
  // The text resource holding the table.
  std::string tableName = "task";

  // Once, at start-up, before the other managers.
  void Init();
  // Progress of today's task `taskId`; nothing before Init.
  static void FinishTask(int32_t taskId, int32_t count = 1);
  // Claims a finished task: its goods are granted before this returns (stored, so that a quit before
  // the reward pop-up is collected loses nothing). Answers the reward to show, or nothing.
  std::optional<CommonRewardModel> GetTaskReward(int32_t taskId);
  bool HaveTaskNeedPay() const;
  void RefreshTaskUI();
  // After the player record has loaded: a claim whose grant went through before a kill, but whose
  // claimed flag did not reach the file, is marked claimed.
  void SettleClaims();

  // The table as shipped, strictly checked; empty (with one error logged) when it is faulty.
  std::vector<TaskModel> ReadTable() const;
  // Checks a table's text; answers the rows, or the errors through `errors`.
  static std::vector<TaskModel> ParseTable(const std::string& text, std::vector<std::string>& errors);
  static bool TaskCanUse(const TaskModel& taskModel);
  void CreatNewTask();
  void ReadFromLocal();
  bool SaveToLocal();
  static std::string FilePath();

  TaskModel* Find(int32_t taskId);
  // The name of a task's grant in the player's grant journal.
  std::string GrantId(const TaskModel& task) const;

 private:
  void Report(int32_t taskId, int32_t count);
  static void EventTask(const TaskModel& taskModel, bool isReward);
};

inline const RecordDesc& RecordDescOf(RecordTag<TaskGoals>) {
  static const RecordDesc d = RecordLayout<TaskGoals>("TaskGoals")
                                  .Field("difficulty", &TaskGoals::difficulty, "TaskDifficultyType")
                                  .Field("number", &TaskGoals::number)
                                  .Field("reward", &TaskGoals::reward)
                                  .Field("recall", &TaskGoals::recall)
                                  .Field("tip", &TaskGoals::tip)
                                  .Field("exchange", &TaskGoals::exchange)
                                  .Field("ticket", &TaskGoals::ticket)
                                  .Field("Avatar", &TaskGoals::Avatar);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<TaskModel>) {
  static const RecordDesc d = RecordLayout<TaskModel>("TaskModel")
                                  .Field("id", &TaskModel::id)
                                  .Field("desc", &TaskModel::desc)
                                  .Field("action", &TaskModel::action, "TaskAcitonType")
                                  .Field("currentGoaslIndex", &TaskModel::currentGoaslIndex)
                                  .Field("goals", &TaskModel::goals)
                                  .Field("finishCount", &TaskModel::finishCount)
                                  .Field("alreadyGetReward", &TaskModel::alreadyGetReward);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<TaskModels>) {
  static const RecordDesc d = RecordLayout<TaskModels>("TaskModels")
                                  .Field("tasks", &TaskModels::tasks)
                                  .Field("draw", &TaskModels::draw);
  return d;
}

}  // namespace tw
