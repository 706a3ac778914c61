// The key/value settings store: integers, floats and strings under string keys, durable on every change.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

// One SQLite file (write-ahead log, full sync): every Set/Delete is committed to disk before it
// returns, so a kill at any moment leaves either the old or the new value. Values are also kept in
// memory, so reads never touch the disk. A key holds one type at a time: reading it as another type
// answers the default, as the game expects. Main thread by convention; the calls are thread-safe.
//
// The store opens lazily on first use at Resources::PersistentDataPath() + "/settings.db". Only a
// file that is not a database, or a damaged one, is moved aside (like a damaged record file) and
// replaced by an empty store. Anything else never costs the player a value:
// - a lock another program holds is waited for (several seconds at the start, less for a write);
// - a file that cannot be opened or read in full now (locked past the wait, permissions, an I/O
//   error) is left as it is: the game plays on from what could be read, changes live in memory only
//   for this run and the setters answer false (one error line);
// - a write that fails (a full disk, an I/O error, a lock) keeps the change in memory and is tried
//   again with the next change and at Close; one error line until a write succeeds again.
class SettingsStore {
 public:
  // Opens (or creates) the store at `path`, closing any store open before. False when the file
  // could not be opened or read in full and changes stay in memory for this run.
  static bool Open(const std::string& path);
  // Writes what is still pending and closes the file; the next call opens the default path again
  // (tests switch data folders).
  static void Close();
  // The path in use, empty when none is open.
  static std::string Path();

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);

  // True once the change is on disk; false when only memory took it so far.
  static bool SetInt(std::string_view key, int32_t value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);
  static bool DeleteKey(std::string_view key);
  static bool DeleteAll();

  // Runs `changes` (calls of the setters above) and commits them in one transaction: a kill leaves
  // all of them or none. Inside, setters answer true for a change that can still reach the disk;
  // Batch answers whether all did. Batches nest; the outermost one commits.
  static bool Batch(const std::function<void()>& changes);

  // Test seams. `onBusy` replaces the store's own wait whenever another connection holds a lock it
  // needs; it gets the number of waits so far in this episode and answers whether to wait on. A
  // full disk makes every write to the file fail, as a real one does, until it is cleared; with
  // `roomForWrites` the disk fills up only after that many more writes have succeeded.
  static void SetBusyHookForTests(std::function<bool(int waits)> onBusy);
  static void SetDiskFullForTests(bool full, int roomForWrites = 0);
};

}  // namespace tw
