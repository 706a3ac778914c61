// Daily tasks.
#include "player/task_manager.h"

#include <algorithm>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/avatar_manager.h"
#include "player/common_util.h"
#include "player/game_user_data.h"

namespace tw {
namespace {

// The modes a task can lead to open with the highest level reached (the game controller's rule).
int32_t HighestLevel() { return SettingsStore::GetInt("Level-Index", 1); }

// ---- strict reading of the table -----------------------------------------------------------

void ReadEnum(const Json& j, const char* key, int32_t last, int32_t& out, strict::Reader& r,
              const std::string& at) {
  // The value goes through a local, and `out` is written only when it lies in 0..last. The callers
  // that cast the result to an enum therefore never cast a number outside it.
  int32_t v = 0;
  strict::Field(j, key, v, r, at);
  if (v < 0 || v > last)
    r.Fail(strict::Join(at, key), "must be 0.." + std::to_string(last));
  else
    out = v;
}

// Unlike ReadEnum, this reads straight into `out`, so a value below `min` stays there after the
// failure is recorded. That is acceptable only because ParseTable drops all rows once an error
// exists.
void ReadCount(const Json& j, const char* key, int32_t min, int32_t& out, strict::Reader& r,
               const std::string& at) {
  strict::Field(j, key, out, r, at);
  if (out < min) r.Fail(strict::Join(at, key), "must be at least " + std::to_string(min));
}

void ReadAvatar(const Json& j, AvatarReward& a, strict::Reader& r, const std::string& at) {
  if (!j.is_object()) {
    r.Fail(at, "not an object");
    return;
  }
  // The minimum is -1 because that id means "no chip reward".
  ReadCount(j, "id", -1, a.id, r, at);
  int32_t type = 0;
  ReadEnum(j, "avatarType", 1, type, r, at);
  a.avatarType = static_cast<AvatarType>(type);
  ReadCount(j, "count", 0, a.count, r, at);
  // A count of 0 passes only together with id -1: {-1, 0} is accepted, {3, 0} is refused.
  if (a.id >= 0 && a.count <= 0) r.Fail(strict::Join(at, "count"), "a chip reward needs a count");
  strict::NoOtherFields(j, {"id", "avatarType", "count"}, r, at);
}

void ReadGoal(const Json& j, TaskGoals& g, strict::Reader& r, const std::string& at) {
  if (!j.is_object()) {
    r.Fail(at, "not an object");
    return;
  }
  int32_t difficulty = 0;
  ReadEnum(j, "difficulty", 2, difficulty, r, at);
  g.difficulty = static_cast<TaskDifficultyType>(difficulty);
  // At least 1, because Isfinish compares with >=: a goal of 0 would be finished as soon as the
  // task is drawn, with finishCount still 0.
  ReadCount(j, "number", 1, g.number, r, at);
  ReadCount(j, "reward", 0, g.reward, r, at);
  ReadCount(j, "recall", 0, g.recall, r, at);
  ReadCount(j, "tip", 0, g.tip, r, at);
  ReadCount(j, "exchange", 0, g.exchange, r, at);
  ReadCount(j, "ticket", 0, g.ticket, r, at);
  auto avatar = j.find("Avatar");
  if (avatar == j.end())
    r.Fail(strict::Join(at, "Avatar"), "missing");
  else
    ReadAvatar(*avatar, g.Avatar, r, strict::Join(at, "Avatar"));
  // Avatar.id keeps its default of -1 when the "Avatar" member is missing, so such a goal counts
  // as having no chips here.
  if (g.reward == 0 && g.recall == 0 && g.tip == 0 && g.exchange == 0 && g.ticket == 0 && g.Avatar.id < 0)
    r.Fail(at, "a goal without any reward");
  strict::NoOtherFields(
      j, {"difficulty", "number", "reward", "recall", "tip", "exchange", "ticket", "Avatar"}, r, at);
}

void ReadTask(const Json& j, TaskModel& t, strict::Reader& r, const std::string& at) {
  if (!j.is_object()) {
    r.Fail(at, "not an object");
    return;
  }
  ReadEnum(j, "id", TaskManager::kLastTaskId, t.id, r, at);
  strict::Field(j, "desc", t.desc, r, at);
  int32_t action = 0;
  ReadEnum(j, "action", 5, action, r, at);
  t.action = static_cast<TaskAcitonType>(action);
  strict::Field(j, "currentGoaslIndex", t.currentGoaslIndex, r, at);
  // Table rows are templates for a fresh task. CreatNewTask replaces this index with a drawn one
  // but copies finishCount and alreadyGetReward as they stand, so a non-zero count in the table
  // would hand out a task with progress already made.
  if (t.currentGoaslIndex != 0) r.Fail(strict::Join(at, "currentGoaslIndex"), "must be 0 in the table");
  auto goals = j.find("goals");
  // CreatNewTask draws an index from 0 up to goals.size(), so an empty list would leave it nothing
  // to pick.
  if (goals == j.end() || !goals->is_array() || goals->empty()) {
    r.Fail(strict::Join(at, "goals"), "must be a non-empty array");
  } else {
    t.goals.resize(goals->size());
    for (size_t i = 0; i < goals->size(); ++i)
      ReadGoal((*goals)[i], t.goals[i], r, strict::Join(at, "goals") + "[" + std::to_string(i) + "]");
  }
  strict::Field(j, "finishCount", t.finishCount, r, at);
  if (t.finishCount != 0) r.Fail(strict::Join(at, "finishCount"), "must be 0 in the table");
  // The order of the tests matters: get<bool>() is reached only for a boolean. The value is
  // checked but not stored, as the model's default is already false.
  auto claimed = j.find("alreadyGetReward");
  if (claimed == j.end() || !claimed->is_boolean() || claimed->get<bool>())
    r.Fail(strict::Join(at, "alreadyGetReward"), "must be false in the table");
  strict::NoOtherFields(
      j, {"id", "desc", "action", "currentGoaslIndex", "goals", "finishCount", "alreadyGetReward"}, r, at);
}

}  // namespace

// An index outside `goals`, which could come from a saved file because that does not pass the
// table checks, gives a shared default goal: number 1 and no rewards. Otherwise the reference
// points into `goals` and lasts only as long as that vector is unchanged.
const TaskGoals& TaskModel::currentGoals() const {
  static const TaskGoals none;
  if (currentGoaslIndex < 0 || static_cast<size_t>(currentGoaslIndex) >= goals.size()) return none;
  return goals[static_cast<size_t>(currentGoaslIndex)];
}

std::string TaskManager::FilePath() { return Resources::PersistentDataPath() + localPath; }

// All or nothing: a single faulty row empties the whole result, so callers never work with a
// partly checked table. `errors` is overwritten, not appended to, and row errors carry the row's
// position, such as "[2]" for the third.
std::vector<TaskModel> TaskManager::ParseTable(const std::string& text, std::vector<std::string>& errors) {
  strict::Reader r("task table");
  std::vector<TaskModel> rows;
  auto j = ParseJson(text);
  if (!j || !j->is_array()) {
    r.Fail("", "not a JSON array");
  } else {
    rows.resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) ReadTask((*j)[i], rows[i], r, "[" + std::to_string(i) + "]");
  }
  errors = r.errors();
  if (!r.ok()) rows.clear();
  return rows;
}

// A missing resource and a faulty table both end as an empty list. CreatNewTask then stores a day
// without tasks.
std::vector<TaskModel> TaskManager::ReadTable() const {
  auto text = Resources::LoadText(tableName);
  if (!text) {
    Log::Error("task table " + tableName + " is missing");
    return {};
  }
  std::vector<std::string> errors;
  auto rows = ParseTable(*text, errors);
  if (!errors.empty()) Log::Error(errors.front());
  return rows;
}

void TaskManager::Init() {
  inited = true;
  ReadFromLocal();
}

void TaskManager::ReadFromLocal() {
  // On a new day the || stops before Load, so yesterday's tasks are not read at all. On the same
  // day a file that fails to load also leads to a fresh draw.
  if (CommonUtil::CheckIsNewDay(DailyRefreshKey) ||
      RecordFile::Load(FilePath(), taskData) != LoadResult::Loaded) {
    // The draw is saved before the day is noted. In the other order, a kill in between could leave
    // the day marked as handled while the file still held the earlier tasks.
    CreatNewTask();
    CommonUtil::NoteNewDay(DailyRefreshKey);
  }
}

bool TaskManager::SaveToLocal() { return RecordFile::Save(FilePath(), taskData); }

// The limits are exclusive: pvp tasks can be drawn from level 16, quick from 26 and luck from 36.
// With no stored level HighestLevel answers 1, which leaves only the other actions.
bool TaskManager::TaskCanUse(const TaskModel& taskModel) {
  switch (taskModel.action) {
    case TaskAcitonType::pvp:
      return HighestLevel() > 15;
    case TaskAcitonType::quick:
      return HighestLevel() > 25;
    case TaskAcitonType::luck:
      return HighestLevel() > 35;
    default:
      return true;
  }
}

void TaskManager::CreatNewTask() {
  std::vector<TaskModel> table = ReadTable();
  taskData = {};
  // This number becomes part of every GrantId of the draw. It must not repeat, or SettleClaims
  // could take a new task for one already paid.
  taskData.draw = CommonUtil::GetIncrCount(kDrawCountKey);
  // Drawn without putting back, so that a table with fewer than three usable task numbers still
  // ends the draw (with fewer tasks).
  std::vector<size_t> left;
  for (size_t i = 0; i < table.size(); ++i)
    if (TaskCanUse(table[i])) left.push_back(i);
  while (static_cast<int32_t>(taskData.tasks.size()) < kTasksPerDay && !left.empty()) {
    // `k` is a position in `left`, not in the table, and relies on Range excluding its upper
    // bound: with 4 rows left it must be 0..3.
    const auto k = static_cast<size_t>(Random::Range(0, static_cast<int>(left.size())));
    TaskModel task = table[left[k]];
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
    // Several rows may share an id, yet Find and GrantId need ids to be unique within a day. A
    // repeated id is skipped after its row has left `left`, so the loop still moves towards its
    // end.
    auto same = [&](const TaskModel& t) { return t.id == task.id; };
    if (std::any_of(taskData.tasks.begin(), taskData.tasks.end(), same)) continue;
    task.currentGoaslIndex = Random::Range(0, static_cast<int>(task.goals.size()));
    taskData.tasks.push_back(std::move(task));
  }
  SaveToLocal();
}

// The pointer leads into taskData.tasks and is invalid once CreatNewTask or a load replaces the
// list.
TaskModel* TaskManager::Find(int32_t taskId) {
  for (TaskModel& t : taskData.tasks)
    if (t.id == taskId) return &t;
  return nullptr;
}

void TaskManager::EventTask(const TaskModel& taskModel, bool isReward) {
  if (!trackEvent) return;
  trackEvent(isReward ? "task_get_rewarded" : "complete_task",
             std::map<std::string, std::string>{{"id", std::to_string(taskModel.id)},
                                                {"phase", std::to_string(taskModel.currentGoaslIndex)}});
}

// Subscribers are told first, so they still see the progress from before this report. Without an
// existing manager the report goes no further, and none is created for it.
void TaskManager::FinishTask(int32_t taskId, int32_t count) {
  OnReported.Raise(taskId, count);
  if (HasInstance()) instance().Report(taskId, count);
}

void TaskManager::Report(int32_t taskId, int32_t count) {
  if (!inited) return;
  TaskModel* t = Find(taskId);
  if (!t) return;
  EventTask(*t, false);
  if (t->alreadyGetReward) return;
  // Added in 64 bits and then clamped, so a count at INT32_MAX stays there instead of overflowing,
  // and the check below then skips the write.
  const auto next =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{t->finishCount} + count, INT32_MIN, INT32_MAX));
  // Some tasks are reported on every triple or coin grant: the file is written only for progress.
  if (next == t->finishCount) return;
  t->finishCount = next;
  SaveToLocal();
  RefreshTaskUI();
}

// Draw 7 and task 3 give "task-7-3". SettleClaims must build the same name to find the grant
// again, so changing the format would cut off grants already recorded.
std::string TaskManager::GrantId(const TaskModel& task) const {
  return "task-" + std::to_string(taskData.draw) + "-" + std::to_string(task.id);
}

std::optional<CommonRewardModel> TaskManager::GetTaskReward(int32_t taskId) {
  if (!inited) return std::nullopt;
  std::optional<CommonRewardModel> shown;
  TaskModel* t = Find(taskId);
  if (t && t->Isfinish() && !t->alreadyGetReward) {
    EventTask(*t, true);
    const TaskGoals& g = t->currentGoals();
    // Filled by position: the order must match CommonRewardModel, where `reward` becomes coins.
    // The avatar member is always set, with id -1 standing for no chips.
    CommonRewardModel model{g.reward, g.recall, g.tip, g.exchange, g.ticket, g.Avatar};
    // Granted through the journal before the claimed flag is written: a kill in between leaves a
    // grant that the next start recognises, never a claim without its goods or a second payment.
    if (GameUserData::instance().GrantReward(GrantId(*t), model)) shown = model;
    // Reached whatever GrantReward answers: when it answers false, nothing is shown but the task
    // still counts as claimed.
    t->alreadyGetReward = true;
    SaveToLocal();
    RefreshTaskUI();
  }
  return shown;
}

void TaskManager::SettleClaims() {
  bool changed = false;
  const GameUserData& user = GameUserData::instance();
  for (TaskModel& t : taskData.tasks)
    if (!t.alreadyGetReward && user.IsTransactionFinished(GrantId(t))) t.alreadyGetReward = changed = true;
  // One save and one refresh cover all the tasks settled, and a start with nothing to settle
  // writes nothing.
  if (changed) {
    SaveToLocal();
    RefreshTaskUI();
  }
}

bool TaskManager::HaveTaskNeedPay() const {
  return std::any_of(taskData.tasks.begin(), taskData.tasks.end(),
                     [](const TaskModel& t) { return t.Isfinish() && !t.alreadyGetReward; });
}

void TaskManager::RefreshTaskUI() {
  // Report and GetTaskReward return early before Init, but SettleClaims does not, so this check
  // keeps its refresh quiet until then.
  if (inited) OnRefreshUI.Raise();
}

}  // namespace tw
