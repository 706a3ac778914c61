// The player record "/userInfo.dat" as the game reads it at start: GameUserData::ReadFromLocal (the
// record codec, the repairs, the daily ticket refill), then a grant and a spend that save it.
// Properties: nothing the sanitizers catch, and what the game holds and saves reads back the same.
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  gPersistent = fuzz::GameFolders("player");
  SettingsStore::Open(fuzz::SubDir("settings") + "/settings.db");
  SettingsStore::SetInt("Level-Index", 20);  // far enough for the daily ticket refill to apply
  WallClock::Set(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  SettingsStore::DeleteKey(GameUserData::RefreshTicketKey);  // every input gets the same day
  fuzz::WriteFile(GameUserData::FilePath(), std::string_view(reinterpret_cast<const char*>(bytes), size));

  GameUserData& user = GameUserData::instance();
  user.data = UserData{};
  user.ReadFromLocal();

  GameUserData::IsInstallVersionOlder146();
  // Grants and spends on the counts as read (each saves the record; one of each kind will do).
  user.AddFreeCount(1, 1, 1, 0);
  user.UseTicket();

  // What the last change saved is what the game holds: the record encodes to a stream that decodes
  // to the same record.
  UserData stored;
  TW_FUZZ_CHECK(RecordFile::Load(GameUserData::FilePath(), stored) == LoadResult::Loaded);
  TW_FUZZ_CHECK(RecordFile::Encode(stored) == RecordFile::Encode(user.data));
  return 0;
}
