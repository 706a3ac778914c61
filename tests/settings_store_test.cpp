// The settings store: typed values that persist, keys and values taken verbatim, damaged files, locks
// held by others, a full disk, batches.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/resources.h"
#include "support/log_capture.h"

namespace tw {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "tw-settings-XXXXXX").string();
    dir_ = mkdtemp(t.data());
    Resources::SetPersistentDataPath(dir_.string());
    SettingsStore::Close();
  }
  void TearDown() override {
    SettingsStore::SetBusyHookForTests(nullptr);
    SettingsStore::SetDiskFullForTests(false);
    SettingsStore::Close();
    if (other_) sqlite3_close(other_);
    Log::SetSink(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Db() const { return (dir_ / "settings.db").string(); }
  // A player at level 36 with 2064 coins, on disk.
  void StorePlayer() {
    ASSERT_TRUE(SettingsStore::Open(Db()));
    SettingsStore::SetInt("Level-Index", 36);
    SettingsStore::SetInt("LOCALKEY_COINS", 2064);
    SettingsStore::Close();
  }
  // Another program's connection to the store, running `sql`.
  void Other(const char* sql) {
    if (!other_) {
      ASSERT_EQ(sqlite3_open(Db().c_str(), &other_), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(other_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other_);
  }
  void CloseOther() {
    sqlite3_close(other_);
    other_ = nullptr;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path dir_;
  sqlite3* other_ = nullptr;
};

TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAndSurviveReopening) {
  const std::string injection = "x'); DROP TABLE prefs; --";
  EXPECT_TRUE(SettingsStore::SetInt("LOCALKEY_COINS", INT32_MIN));
  EXPECT_TRUE(SettingsStore::SetInt("max", INT32_MAX));
  EXPECT_TRUE(SettingsStore::SetFloat("volume", 0.1f));
  EXPECT_TRUE(SettingsStore::SetString("DailyRefreshTime", "2026-03-05 10:00:00"));
  EXPECT_TRUE(SettingsStore::SetString(injection, injection));
  EXPECT_TRUE(SettingsStore::SetString("utf8", std::string("Zo\xc3\xab\0!", 6)));
  EXPECT_TRUE(SettingsStore::SetInt("gone", 1));
  EXPECT_TRUE(SettingsStore::DeleteKey("gone"));
  EXPECT_EQ(SettingsStore::Path(), (dir_ / "settings.db").string());  // opened lazily at the default path

  SettingsStore::Close();
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS", 5), INT32_MIN);
  EXPECT_EQ(SettingsStore::GetInt("max"), INT32_MAX);
  EXPECT_EQ(SettingsStore::GetFloat("volume"), 0.1f);
  EXPECT_EQ(SettingsStore::GetString("DailyRefreshTime"), "2026-03-05 10:00:00");
  EXPECT_EQ(SettingsStore::GetString(injection), injection);
  EXPECT_EQ(SettingsStore::GetString("utf8"), std::string("Zo\xc3\xab\0!", 6));
  EXPECT_FALSE(SettingsStore::HasKey("gone"));
  EXPECT_EQ(SettingsStore::GetInt("gone", 9), 9);
  // Another type under the key answers the default; setting replaces the type.
  EXPECT_EQ(SettingsStore::GetInt("volume", -1), -1);
  EXPECT_EQ(SettingsStore::GetString("max", "d"), "d");
  EXPECT_EQ(SettingsStore::GetFloat("DailyRefreshTime", 2.f), 2.f);
  EXPECT_TRUE(SettingsStore::SetInt("volume", 3));
  EXPECT_EQ(SettingsStore::GetFloat("volume", -1.f), -1.f);
  EXPECT_EQ(SettingsStore::GetInt("volume"), 3);

  EXPECT_TRUE(SettingsStore::DeleteAll());
  SettingsStore::Close();
  EXPECT_FALSE(SettingsStore::HasKey("max"));
  EXPECT_FALSE(SettingsStore::HasKey(injection));
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::string path = (dir_ / "settings.db").string();
  { std::ofstream(path, std::ios::binary) << std::string(8192, 'z'); }
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  EXPECT_TRUE(SettingsStore::Open(path));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged-1"));
  EXPECT_FALSE(SettingsStore::HasKey("anything"));
  EXPECT_TRUE(SettingsStore::SetInt("k", 4));
  SettingsStore::Close();
  EXPECT_TRUE(SettingsStore::Open(path));
  EXPECT_EQ(SettingsStore::GetInt("k"), 4);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SettingsStoreTest, WithoutAUsableFileValuesLiveInMemoryAndSettersSaySo) {
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  EXPECT_FALSE(SettingsStore::Open((dir_ / "no" / "folder" / "settings.db").string()));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(SettingsStore::SetInt("k", 4));
  EXPECT_EQ(SettingsStore::GetInt("k"), 4);
  EXPECT_TRUE(SettingsStore::HasKey("k"));
  EXPECT_EQ(errors.size(), 1u);  // one line for the store, not one per change
}

// Another program holding the store's lock at the start: waited for, and if it is held past the
// wait, the player plays on without the store being touched.
TEST_F(SettingsStoreTest, ALockHeldAtTheStartIsWaitedForAndNeverResetsThePlayer) {
  StorePlayer();
  // An exclusive lock, as a tool or a second copy of the game could hold: no reading either.
  Other("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 0;");
  int waits = 0;
  SettingsStore::SetBusyHookForTests([&](int) {
    if (++waits == 3) CloseOther();  // let go while the store waits
    return true;
  });
  testing::LogCapture log;
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 36);
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2064);
  EXPECT_TRUE(log.errors.empty());
  SettingsStore::Close();

  // Held past the wait: nothing read, nothing written, nothing moved aside.
  Other("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 0;");
  SettingsStore::SetBusyHookForTests([](int) { return false; });
  EXPECT_FALSE(SettingsStore::Open(Db()));
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(SettingsStore::GetInt("Level-Index", 1), 1);  // this run starts from the defaults
  EXPECT_FALSE(SettingsStore::SetInt("Level-Index", 1));
  EXPECT_FALSE(SettingsStore::SetInt("LOCALKEY_COINS", 10));
  SettingsStore::Close();
  EXPECT_EQ(log.errors.size(), 1u);
  CloseOther();
  EXPECT_EQ(Files(), (std::vector<std::string>{"settings.db"}));
  SettingsStore::SetBusyHookForTests(nullptr);
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 36);
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2064);
}

// A write lock held by another program while the game plays: the change waits in memory, one error
// line, and goes out with the first write after the lock is gone.
TEST_F(SettingsStoreTest, ALockHeldDuringPlayDelaysWritesAndLosesNone) {
  StorePlayer();
  ASSERT_TRUE(SettingsStore::Open(Db()));
  Other("BEGIN IMMEDIATE;");
  SettingsStore::SetBusyHookForTests([](int) { return false; });
  testing::LogCapture log;
  EXPECT_FALSE(SettingsStore::SetInt("Level-Index", 37));
  EXPECT_FALSE(SettingsStore::SetInt("LOCALKEY_COINS", 2100));
  EXPECT_FALSE(SettingsStore::DeleteKey("Level-Index"));
  EXPECT_FALSE(SettingsStore::SetInt("Level-Index", 38));
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 38);
  EXPECT_EQ(log.errors.size(), 1u);  // reported once, not per change
  Other("ROLLBACK;");
  EXPECT_TRUE(SettingsStore::SetString("DailyRefreshTime", "2026-03-05 10:00:00"));
  SettingsStore::Close();
  CloseOther();
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 38);
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2100);
  EXPECT_EQ(SettingsStore::GetString("DailyRefreshTime"), "2026-03-05 10:00:00");
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(SettingsStoreTest, AFullDiskKeepsEveryValueAndSavesOnceThereIsRoom) {
  StorePlayer();
  SettingsStore::SetDiskFullForTests(true);
  testing::LogCapture log;
  EXPECT_TRUE(SettingsStore::Open(Db()));  // reading needs no room
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 36);
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2064);
  EXPECT_FALSE(SettingsStore::SetInt("LOCALKEY_COINS", 2100));
  EXPECT_FALSE(SettingsStore::SetInt("Level-Index", 37));
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2100);
  EXPECT_EQ(log.errors.size(), 1u);
  // A restart on the still full disk: the stored values, nothing moved aside or reset.
  SettingsStore::Close();
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2064);
  EXPECT_FALSE(SettingsStore::SetInt("LOCALKEY_COINS", 2200));
  EXPECT_EQ(Files(), (std::vector<std::string>{"settings.db", "settings.db-shm", "settings.db-wal"}));
  // Room again: the next change takes the waiting ones along.
  SettingsStore::SetDiskFullForTests(false);
  EXPECT_TRUE(SettingsStore::SetInt("Level-Index", 37));
  SettingsStore::Close();
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(SettingsStore::GetInt("LOCALKEY_COINS"), 2200);
  EXPECT_EQ(SettingsStore::GetInt("Level-Index"), 37);
  EXPECT_EQ(log.errors.size(), 2u);  // once per run that could not save
}

TEST_F(SettingsStoreTest, ABatchReachesTheDiskWholeOrNotAtAll) {
  ASSERT_TRUE(SettingsStore::Open(Db()));
  SettingsStore::SetInt("a", 1);
  SettingsStore::SetInt("b", 1);
  SettingsStore::SetInt("c", 1);
  testing::LogCapture log;
  auto change = [](int32_t v) {
    return SettingsStore::Batch([&] {
      SettingsStore::SetInt("a", v);
      SettingsStore::Batch([&] { SettingsStore::SetInt("b", v); });  // nested: part of the outer one
      SettingsStore::DeleteKey("c");
    });
  };
  SettingsStore::SetDiskFullForTests(true, 1);  // room for one write: a batch is one
  EXPECT_TRUE(change(2));
  EXPECT_FALSE(change(3));
  SettingsStore::Close();  // as a kill would: the second batch never lands
  SettingsStore::SetDiskFullForTests(false);
  EXPECT_TRUE(SettingsStore::Open(Db()));
  EXPECT_EQ(SettingsStore::GetInt("a"), 2);
  EXPECT_EQ(SettingsStore::GetInt("b"), 2);
  EXPECT_FALSE(SettingsStore::HasKey("c"));
}

}  // namespace
}  // namespace tw
