// The settings store: typed values that persist, keys and values taken verbatim, damaged files.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/resources.h"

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
    SettingsStore::Close();
    Log::SetSink(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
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

}  // namespace
}  // namespace tw
