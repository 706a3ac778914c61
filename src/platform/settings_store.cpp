// SQLite behind the settings store, with an in-memory copy for reads.
#include "platform/settings_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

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

class Store {
 public:
  ~Store() { CloseDb(); }

  bool Open(const std::string& path) {
    CloseDb();
    values_.clear();
    opened_ = true;
    path_ = path;
    std::string error;
    Setup setup = TryOpen(path, error);
    if (setup == Setup::Damaged) {
      // Not a database (or one we cannot use): keep it for inspection and start a fresh one.
      CloseDb();
      std::string aside = RecordFile::KeepDamaged(path);
      std::remove((path + "-shm").c_str());
      if (!aside.empty()) std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
      Log::Error("settings store " + path + " is damaged (" + error + "), kept as " +
                 (aside.empty() ? std::string("(could not move)") : aside) + "; starting empty");
      values_.clear();
      setup = TryOpen(path, error);
    }
    if (setup != Setup::Ok) {
      CloseDb();
      values_.clear();
      Log::Error("settings store " + path + " cannot be opened (" + error + "); keeping settings in memory");
      return false;
    }
    return true;
  }

  void Close() {
    CloseDb();
    values_.clear();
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
    if (!db_) return false;
    sqlite3_stmt* st = upsert_;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int32_t>(&value))
      sqlite3_bind_int(st, 2, *i);
    else if (auto* f = std::get_if<float>(&value))
      sqlite3_bind_double(st, 2, *f);
    else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text(st, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    return Step(st, "store", key);
  }

  bool Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    if (!db_) return false;
    sqlite3_reset(delete_);
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return Step(delete_, "delete", key);
  }

  bool DeleteAll() {
    values_.clear();
    if (!db_) return false;
    sqlite3_reset(deleteAll_);
    return Step(deleteAll_, "delete all keys", {});
  }

 private:
  enum class Setup { Ok, Damaged, CannotOpen };

  Setup TryOpen(const std::string& path, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return Setup::CannotOpen;
    }
    sqlite3_busy_timeout(db_, 2000);
    // WAL + FULL: each commit is fsynced before it returns, and a kill mid-write rolls back cleanly.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* msg = nullptr;
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      error = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
      return rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_READONLY ? Setup::CannotOpen
                                                                                 : Setup::Damaged;
    }
    if (!Prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                 "excluded.value",
                 &upsert_, error) ||
        !Prepare("DELETE FROM prefs WHERE key = ?1", &delete_, error) ||
        !Prepare("DELETE FROM prefs", &deleteAll_, error))
      return Setup::Damaged;
    sqlite3_stmt* all = nullptr;
    if (!Prepare("SELECT key, value FROM prefs", &all, error)) return Setup::Damaged;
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
      return Setup::Damaged;
    }
    return Setup::Ok;
  }

  bool Prepare(const char* sql, sqlite3_stmt** st, std::string& error) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db_);
    return false;
  }

  bool Step(sqlite3_stmt* st, const char* what, std::string_view key) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return true;
    Log::Error(std::string("settings store: cannot ") + what + (key.empty() ? "" : " \"") + std::string(key) +
               (key.empty() ? "" : "\"") + ": " + sqlite3_errmsg(db_));
    return false;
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
  std::string path_;
  std::unordered_map<std::string, Value, StringHash, std::equal_to<>> values_;
};

std::mutex g_mutex;

Store& TheStore() {
  static Store store;
  return store;
}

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

}  // namespace tw
