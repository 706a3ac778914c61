// What the record targets share: the game's folders in the scratch folder, a fixed day, and the
// check that what the last change saved reads back as what the game holds.
#pragma once
#include <concepts>
#include <string>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"

namespace tw::fuzz {

// The shipped tables, a persistent folder `name` of its own, the settings store and the day.
inline std::string RecordSetUp(const char* name) {
  std::string dir = GameFolders(name);
  SettingsStore::Open(SubDir("settings") + "/settings.db");
  SettingsStore::SetInt("Level-Index", 40);  // every mode open
  WallClock::Set(DateTime::FromCivil(2027, 1, 6, 10, 0, 0));
  return dir;
}

inline void PutRecord(const std::string& path, const uint8_t* bytes, size_t size) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// The file holds `held` (as a record of type T), when it was saved in this run.
template <typename T>
void CheckSaved(const std::string& path, const T& held) {
  T stored{};
  TW_FUZZ_CHECK(RecordFile::Load(path, stored) == LoadResult::Loaded);
  if constexpr (std::equality_comparable<T>)
    TW_FUZZ_CHECK(stored == held);
  else
    TW_FUZZ_CHECK(RecordFile::Encode(stored) == RecordFile::Encode(held));
}

}  // namespace tw::fuzz
