// The daily task table "task.json" as the task page reads it (strictly: one fault refuses it), then
// the checks the day's draw makes on every row.
// Property: nothing the sanitizers catch; a refused table is no rows and at least one fault.
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/settings_store.h"
#include "player/task_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  SettingsStore::Open(fuzz::SubDir("settings") + "/settings.db");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  std::vector<std::string> errors;
  auto rows = TaskManager::ParseTable(std::string(reinterpret_cast<const char*>(bytes), size), errors);
  TW_FUZZ_CHECK(rows.empty() || errors.empty());
  for (const TaskModel& row : rows) {
    TaskManager::TaskCanUse(row);
    row.currentGoals();
  }
  return 0;
}
