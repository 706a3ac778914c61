// SQLite behind the settings store, with an in-memory copy for reads and a queue of changes that
// have not reached the disk yet.
#include "platform/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

#include "platform/durable_writes.h"
#include "platform/engine_state.h"
#include "platform/log.h"
#include "platform/record_file.h"
#include "platform/resources.h"

namespace tw {
namespace {

using Value = std::variant<int32_t, float, std::string>;

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename T>
using KeyMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// How long a lock held by another program is waited for: at the start, where the whole record is
// read, and before a write (none once writes are failing: the next change tries again anyway).
constexpr int kOpenWaitMs = 10000;
constexpr int kWriteWaitMs = 2000;

constexpr const char* kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// Only these mean the file itself is bad; every other failure passes and must not cost a value.
bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

struct Seams {
  std::function<bool(int)> busyHook;
  bool diskFull = false;
  int roomForWrites = 0;
};
Seams& TestSeams() { return EngineState::Current().Get<Seams>(); }

// The test seam's full disk: true when this write is refused.
bool DiskFull() {
  if (!TestSeams().diskFull) return false;
  if (TestSeams().roomForWrites == 0) return true;
  --TestSeams().roomForWrites;
  return false;
}

class Store {
 public:
  ~Store() { CloseDb(); }

  bool Open(const std::string& path) {
    CloseDb();
    Reset();
    opened_ = true;
    path_ = path;
    std::string error;
    Setup setup = TryOpen(path, error);
    if (setup == Setup::Damaged) {
      // Not a database, or a damaged one: keep it for inspection and start a fresh one.
      CloseDb();
      std::string aside = RecordFile::KeepDamaged(path);
      std::remove((path + "-shm").c_str());
      if (!aside.empty()) std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
      Log::Error("settings store " + path + " is damaged (" + error + "), kept as " +
                 (aside.empty() ? std::string("(could not move)") : aside) + "; starting empty");
      Reset();
      setup = TryOpen(path, error);
    }
    if (setup == Setup::Ok) return true;
    // What could not be read stays on disk for the next start; nothing is written over it now.
    held_ = true;
    Log::Error("settings store " + path + " cannot be read now (" + error + "); playing on from " +
               std::to_string(values_.size()) +
               " values read, keeping changes in memory until the next start");
    return false;
  }

  void Close() {
    if (db_ && !held_ && HasPending()) Flush();
    CloseDb();
    Reset();
    opened_ = false;
    path_.clear();
  }

  void EnsureOpen() {
    if (!opened_) Open(Resources::PersistentDataPath() + "/settings.db");
  }

  const std::string& Path() const { return path_; }

  const Value* Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  bool Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end())
      values_.emplace(std::string(key), value);
    else
      it->second = value;
    Pend(key, std::move(value));
    return Flush();
  }

  bool Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    Pend(key, std::nullopt);
    return Flush();
  }

  bool DeleteAll() {
    values_.clear();
    pending_.clear();
    clearAll_ = true;
    return Flush();
  }

  void BeginBatch() { ++batchDepth_; }
  bool EndBatch() {
    --batchDepth_;
    return Flush();
  }

 private:
  enum class Setup { Ok, Damaged, Unavailable };

  void Reset() {
    values_.clear();
    pending_.clear();
    clearAll_ = false;
    held_ = false;
    failing_ = false;
    setupDone_ = false;
  }

  bool HasPending() const { return clearAll_ || !pending_.empty(); }

  void Pend(std::string_view key, std::optional<Value> value) {
    auto it = pending_.find(key);
    if (it == pending_.end())
      pending_.emplace(std::string(key), std::move(value));
    else
      it->second = std::move(value);
  }

  Setup TryOpen(const std::string& path, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return IsDamage(rc) ? Setup::Damaged : Setup::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &Store::OnBusy, this);
    waitBudgetMs_ = kOpenWaitMs;
    // WAL + FULL: each commit is fsynced before it returns, and a kill mid-write rolls back cleanly.
    // Setting up writes; on a full disk or a read-only file it fails, and reading still works.
    rc = RunSetup(error);
    if (rc != SQLITE_OK && (IsDamage(rc) || IsBusy(rc)))
      return IsDamage(rc) ? Setup::Damaged : Setup::Unavailable;
    sqlite3_stmt* all = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &all, nullptr);
    if (rc != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      if (IsDamage(rc)) return Setup::Damaged;
      // No table because it could not be made yet: nothing was ever stored.
      if ((rc & 0xff) == SQLITE_ERROR && !setupDone_) return Setup::Ok;
      // A database with a table of that name that is not ours.
      if ((rc & 0xff) == SQLITE_ERROR) return Setup::Damaged;
      return Setup::Unavailable;
    }
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
      std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      switch (sqlite3_column_type(all, 1)) {
        case SQLITE_INTEGER:
          // The game's integers are 32-bit; a wider value from elsewhere wraps as it would there.
          values_[key] = static_cast<int32_t>(static_cast<uint32_t>(sqlite3_column_int64(all, 1)));
          break;
        case SQLITE_FLOAT:
          values_[key] = static_cast<float>(sqlite3_column_double(all, 1));
          break;
        case SQLITE_TEXT: {
          const char* v = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
          values_[key] = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
          break;
        }
        default:
          break;  // blobs and nulls are nothing the game wrote
      }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return IsDamage(rc) ? Setup::Damaged : Setup::Unavailable;
    }
    return Setup::Ok;
  }

  int RunSetup(std::string& error) {
    if (TestSeams().diskFull && TestSeams().roomForWrites == 0) {
      error = sqlite3_errstr(SQLITE_FULL);
      return SQLITE_FULL;
    }
    int rc = Exec(kSetup, error);
    setupDone_ = rc == SQLITE_OK;
    return rc;
  }

  int Exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
  }

  int Prepare(const char* sql, sqlite3_stmt** st, std::string& error) {
    if (*st) return SQLITE_OK;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db_);
    return rc;
  }

  int Step(sqlite3_stmt* st, std::string& error) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Everything pending in one transaction.
  int WriteOut(std::string& error) {
    if (DiskFull()) {
      error = sqlite3_errstr(SQLITE_FULL);
      return SQLITE_FULL;
    }
    waitBudgetMs_ = failing_ ? 0 : kWriteWaitMs;
    int rc = SQLITE_OK;
    if (!setupDone_ && (rc = RunSetup(error)) != SQLITE_OK) return rc;
    if ((rc = Prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                      "excluded.value",
                      &upsert_, error)) != SQLITE_OK ||
        (rc = Prepare("DELETE FROM prefs WHERE key = ?1", &delete_, error)) != SQLITE_OK ||
        (rc = Prepare("DELETE FROM prefs", &deleteAll_, error)) != SQLITE_OK)
      return rc;
    if ((rc = Exec("BEGIN IMMEDIATE", error)) != SQLITE_OK) return rc;
    if (clearAll_) rc = Step(deleteAll_, error);
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
      const std::string& key = it->first;
      if (!it->second) {
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        rc = Step(delete_, error);
        continue;
      }
      const Value& value = *it->second;
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (auto* i = std::get_if<int32_t>(&value))
        sqlite3_bind_int(upsert_, 2, *i);
      else if (auto* f = std::get_if<float>(&value))
        sqlite3_bind_double(upsert_, 2, *f);
      else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
      rc = Step(upsert_, error);
    }
    if (rc == SQLITE_OK) DurableWrites::Before();
    if (rc == SQLITE_OK) rc = Exec("COMMIT", error);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) {
      std::string ignored;
      Exec("ROLLBACK", ignored);
    }
    return rc;
  }

  // Writes what is pending unless a batch is still open. True when it is all on disk (or will be
  // written when the open batch ends).
  bool Flush() {
    if (!db_ || held_) return false;
    if (batchDepth_ > 0 || !HasPending()) return true;
    std::string error;
    if (WriteOut(error) == SQLITE_OK) {
      pending_.clear();
      clearAll_ = false;
      if (failing_) Log::Info("settings store " + path_ + ": saving again");
      failing_ = false;
      return true;
    }
    if (!failing_)
      Log::Error("settings store " + path_ + ": cannot save (" + error +
                 "); keeping the changes in memory and trying again with the next one");
    failing_ = true;
    return false;
  }

  // Waits in growing steps up to the time-out of the operation under way.
  static int OnBusy(void* self, int count) {
    if (TestSeams().busyHook) return TestSeams().busyHook(count) ? 1 : 0;
    auto* s = static_cast<Store*>(self);
    if (count == 0) s->waitedMs_ = 0;
    const int step = std::min(1 << std::min(count, 6), 50);
    if (s->waitedMs_ + step > s->waitBudgetMs_) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    s->waitedMs_ += step;
    return 1;
  }

  void CloseDb() {
    for (sqlite3_stmt** st : {&upsert_, &delete_, &deleteAll_}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  bool opened_ = false;
  bool held_ = false;       // not read in full: nothing is written to the file in this run
  bool failing_ = false;    // the last write failed and was reported
  bool setupDone_ = false;  // the journal mode and the table are in place
  bool clearAll_ = false;   // DeleteAll is pending
  int batchDepth_ = 0;
  int waitBudgetMs_ = kOpenWaitMs;
  int waitedMs_ = 0;
  std::string path_;
  KeyMap<Value> values_;
  KeyMap<std::optional<Value>> pending_;  // empty: a deletion
};

std::mutex g_mutex;

Store& TheStore() { return EngineState::Current().Get<Store>(); }

Store& Opened() {
  Store& s = TheStore();
  s.EnsureOpen();
  return s;
}

}  // namespace

bool SettingsStore::Open(const std::string& path) {
  std::lock_guard lock(g_mutex);
  return TheStore().Open(path);
}

void SettingsStore::Close() {
  std::lock_guard lock(g_mutex);
  TheStore().Close();
}

std::string SettingsStore::Path() {
  std::lock_guard lock(g_mutex);
  return TheStore().Path();
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Opened().Find(key);
  auto* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? *i : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Opened().Find(key);
  auto* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) {
  std::lock_guard lock(g_mutex);
  const Value* v = Opened().Find(key);
  auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) {
  std::lock_guard lock(g_mutex);
  return Opened().Find(key) != nullptr;
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  std::lock_guard lock(g_mutex);
  return Opened().Put(key, value);
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(g_mutex);
  return Opened().Put(key, value);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(g_mutex);
  return Opened().Put(key, std::string(value));
}

bool SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(g_mutex);
  return Opened().Delete(key);
}

bool SettingsStore::DeleteAll() {
  std::lock_guard lock(g_mutex);
  return Opened().DeleteAll();
}

bool SettingsStore::Batch(const std::function<void()>& changes) {
  {
    std::lock_guard lock(g_mutex);
    Opened().BeginBatch();
  }
  struct End {  // closes the batch even if `changes` leaves by an exception
    bool done = false;
    ~End() {
      if (done) return;
      std::lock_guard lock(g_mutex);
      TheStore().EndBatch();
    }
  } end;
  if (changes) changes();
  std::lock_guard lock(g_mutex);
  end.done = true;
  return TheStore().EndBatch();
}

void SettingsStore::SetBusyHookForTests(std::function<bool(int waits)> onBusy) {
  std::lock_guard lock(g_mutex);
  TestSeams().busyHook = std::move(onBusy);
}

void SettingsStore::SetDiskFullForTests(bool full, int roomForWrites) {
  std::lock_guard lock(g_mutex);
  TestSeams().diskFull = full;
  TestSeams().roomForWrites = full ? roomForWrites : 0;
}

}  // namespace tw
