// The day's tasks "/TaskCache.dat" as the game reads them at start (a record the day already drew),
// then progress on the day's tasks, the red dot and the save.
// Properties: nothing the sanitizers catch; what the last change saved reads back as held.
#include "player/common_util.h"
#include "player/task_manager.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("tasks");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  CommonUtil::NoteNewDay(TaskManager::DailyRefreshKey);  // the file is today's draw
  fuzz::PutRecord(TaskManager::FilePath(), bytes, size);

  TaskManager& tasks = TaskManager::instance();
  tasks.taskData = {};
  tasks.Init();
  // Progress on the day's tasks as they are, by a count that may reach any goal.
  std::vector<int32_t> ids;
  for (const TaskModel& t : tasks.taskData.tasks) ids.push_back(t.id);
  for (int32_t id : ids)
    TaskManager::FinishTask(id, static_cast<int32_t>(size % 3 == 0 ? INT32_MAX : size % 7));
  tasks.HaveTaskNeedPay();
  TW_FUZZ_CHECK(tasks.SaveToLocal());
  fuzz::CheckSaved(TaskManager::FilePath(), tasks.taskData);
  return 0;
}
