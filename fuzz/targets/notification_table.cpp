// The reminder table "NotificationInfo.json" as the game reads it before it schedules the week's
// reminders, then the delay of every row from a fixed moment.
// Properties: nothing the sanitizers catch; every delay of a taken row is within a week.
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "services/local_notification_manager.h"

namespace {
std::string gData;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  gData = fuzz::SubDir("data");
  Resources::SetDataDir(gData);
  Resources::SetPersistentDataPath(fuzz::SubDir("persistent"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::WriteFile(gData + "/NotificationInfo.json",
                  std::string_view(reinterpret_cast<const char*>(bytes), size));
  auto rows = LocalNotificationManager::LoadTable();
  if (!rows) return 0;
  const DateTime now = DateTime::FromCivil(2027, 1, 6, 23, 59, 30);
  for (const NotificationInfo& row : *rows) {
    const int64_t delay = LocalNotificationManager::DelaySeconds(row, now);
    TW_FUZZ_CHECK(delay > -60 && delay <= LocalNotificationManager::kWeek);
  }
  return 0;
}
