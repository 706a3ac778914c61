// The key/value settings store: integers, floats and strings under string keys, durable on every change.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// One SQLite file (write-ahead log, full sync): every Set/Delete is committed to disk before it
// returns, so a kill at any moment leaves either the old or the new value. Values are also kept in
// memory, so reads never touch the disk. A key holds one type at a time: reading it as another type
// answers the default, as the game expects. Main thread by convention; the calls are thread-safe.
//
// The store opens lazily on first use at Resources::PersistentDataPath() + "/settings.db". When the
// file cannot be opened the store keeps working in memory only (one error line) and the setters
// answer false; a file that is not a database is moved aside like a damaged record file.
class SettingsStore {
 public:
  // Opens (or creates) the store at `path`, closing any store open before. False when it fell back
  // to memory only.
  static bool Open(const std::string& path);
  // Closes the file; the next call opens the default path again (tests switch data folders).
  static void Close();
  // The path in use, empty when none is open.
  static std::string Path();

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);

  // True once the change is on disk; false (and an error line) when only memory took it.
  static bool SetInt(std::string_view key, int32_t value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);
  static bool DeleteKey(std::string_view key);
  static bool DeleteAll();
};

}  // namespace tw
