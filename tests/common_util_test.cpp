// Shared helpers: stored times and day stamps, flags and counters, time texts, MD5, shuffles.
#include "player/common_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "platform/harness.h"
#include "platform/resources.h"
#include "platform/settings_store.h"

namespace tw {
namespace {

// Checks the stored-value helpers against a settings store in a temporary folder and a clock held
// at a known instant, so expected texts and second counts can be exact literals. SetUp makes the
// folder, points the persistent path at it and closes the store before any key is touched;
// TearDown closes the store again, frees the clock and deletes the folder. Calls alternate between
// CommonUtil and QORVCommonUtil on the same keys, so a value written through one is read through
// the other. The shuffle checks depend on seeding Random first.
class CommonUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "tw-util-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of t.
    dir_ = mkdtemp(t.data());
    Resources::SetPersistentDataPath(dir_.string());
    SettingsStore::Close();
    // The quarter second exposes where fractions are lost: the stored text holds whole seconds,
    // the clock does not.
    WallClock::Set(DateTime::FromCivil(2026, 3, 5, 10, 20, 30).AddSeconds(0.25));
  }
  void TearDown() override {
    // The store's file lies in dir_, so the store is closed before the folder is removed.
    SettingsStore::Close();
    WallClock::UseSystem();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(CommonUtilTest, StoredTimesReadBackAndAbsentOnesBecomeNow) {
  const DateTime now = WallClock::Now();
  // With no key stored, the read returns now with its fraction and also writes now as text. The
  // next read parses that text, 10:20:30, and so lies 0.25 s behind the clock.
  EXPECT_EQ(CommonUtil::ReadLocalDate("LuckRefreshTime"), now);
  EXPECT_EQ(SettingsStore::GetString("LuckRefreshTime"), "2026-03-05 10:20:30");
  EXPECT_NEAR(CommonUtil::SubTime(CommonUtil::ReadLocalDate("LuckRefreshTime")), 0.25, 1e-9);

  SettingsStore::SetString("broken", "5 March");  // not the stored form: as if absent
  EXPECT_EQ(QORVCommonUtil::ReadLocalDate("broken"), now);
  EXPECT_EQ(SettingsStore::GetString("broken"), "2026-03-05 10:20:30");

  QORVCommonUtil::NoteDatetime(DateTime::FromCivil(2026, 3, 5, 12, 0, 0), "later");
  const DateTime later = CommonUtil::ReadLocalDate("later");
  EXPECT_EQ(later.ToString(), "2026-03-05 12:00:00");
  // 12:00:00 less 10:20:30.25 is 1 h 39 min 29.75 s, or 5969.75 s. Both directions stop at zero
  // instead of going negative, as the checks with the opposite sign show.
  EXPECT_DOUBLE_EQ(QORVCommonUtil::TimeSubNow(later), 5969.75);
  EXPECT_EQ(QORVCommonUtil::NowSubTime(later), 0);
  EXPECT_EQ(CommonUtil::SubTime(later), 0);
  EXPECT_DOUBLE_EQ(QORVCommonUtil::NowSubTime(DateTime::FromCivil(2026, 3, 5, 10, 0, 0)), 1230.25);
  EXPECT_EQ(QORVCommonUtil::TimeSubNow(DateTime::FromCivil(2026, 3, 5, 10, 0, 0)), 0);
  QORVCommonUtil::NoteCurrentDatetime("now");
  EXPECT_EQ(SettingsStore::GetString("now"), "2026-03-05 10:20:30");
}

TEST_F(CommonUtilTest, DayStampsCompareTheCalendarDay) {
  struct Case {
    const char* stamp;  // nullptr: none
    bool newDay;
  };
  const Case cases[] = {
      {nullptr, true},
      {"2026-03-05 00:00:00", false},
      {"2026-03-05 23:59:59", false},
      {"2026-03-04 23:59:59", true},
      {"2026-02-05 10:20:30", true},
      {"2025-03-05 10:20:30", true},  // same day and month, a year earlier
      {"2027-03-05 10:20:30", true},
      {"garbage", true},
      {"", true},
  };
  for (const auto& c : cases) {
    // Clears the previous row's stamp, so the nullptr row really runs without a key.
    SettingsStore::DeleteKey("DayGridKey");
    if (c.stamp) SettingsStore::SetString("DayGridKey", c.stamp);
    EXPECT_EQ(CommonUtil::CheckIsNewDay("DayGridKey"), c.newDay) << (c.stamp ? c.stamp : "none");
    // Testing never stamps.
    EXPECT_EQ(SettingsStore::HasKey("DayGridKey"), c.stamp != nullptr);
    if (c.stamp) {
      EXPECT_EQ(SettingsStore::GetString("DayGridKey"), c.stamp);
    }
  }
  CommonUtil::NoteNewDay("DayGridKey");
  EXPECT_FALSE(CommonUtil::CheckIsNewDay("DayGridKey"));
  // One midnight later the stamp just written is stale, though nothing touched the key.
  WallClock::Set(DateTime::FromCivil(2026, 3, 6, 0, 0, 0));
  EXPECT_TRUE(CommonUtil::CheckIsNewDay("DayGridKey"));
}

TEST_F(CommonUtilTest, DayStampRollsOverAtMidnightOfTheInjectedClockAsTheHarnessSteps) {
  WallClock::Set(DateTime::FromCivil(2027, 3, 28, 23, 59, 50));
  Harness harness(false);
  CommonUtil::NoteNewDay("DayGridKey");
  // Stepping the harness moves WallClock: 23:59:50 plus 9.5 s is 23:59:59.5, printed without its
  // fraction. One more second passes midnight.
  harness.Step(9.5f);
  EXPECT_EQ(WallClock::Now().ToString(), "2027-03-28 23:59:59");
  EXPECT_FALSE(CommonUtil::CheckIsNewDay("DayGridKey"));
  harness.Step(1.f);
  EXPECT_EQ(WallClock::Now().ToString(), "2027-03-29 00:00:00");
  EXPECT_TRUE(CommonUtil::CheckIsNewDay("DayGridKey"));
}

TEST_F(CommonUtilTest, FlagsAndCounters) {
  EXPECT_TRUE(CommonUtil::GetPlayerPrefsBool("flag", true));
  EXPECT_FALSE(CommonUtil::GetPlayerPrefsBool("flag", false));
  QORVCommonUtil::SetPlayerPrefsBool("flag", true);
  EXPECT_EQ(SettingsStore::GetInt("flag"), 1);
  EXPECT_TRUE(QORVCommonUtil::GetPlayerPrefsBool("flag", false));
  CommonUtil::SetPlayerPrefsBool("flag", false);
  // The fallback 7 proves that false is stored as 0, not by removing the key.
  EXPECT_EQ(SettingsStore::GetInt("flag", 7), 0);
  SettingsStore::SetInt("flag", 2);  // only exactly 1 is true
  EXPECT_FALSE(CommonUtil::GetPlayerPrefsBool("flag", true));

  // Returns the stored count and then stores one more, starting from 1 when absent. Three calls
  // return 1, 2, 3 and leave 4.
  EXPECT_EQ(CommonUtil::GetIncrCount("open_count"), 1);
  EXPECT_EQ(CommonUtil::GetIncrCount("open_count"), 2);
  EXPECT_EQ(CommonUtil::GetIncrCount("open_count"), 3);
  EXPECT_EQ(SettingsStore::GetInt("open_count"), 4);
}

TEST_F(CommonUtilTest, TimeTexts) {
  struct Case {
    double seconds;
    const char* full;
    const char* short_;
  };
  // Parts are not zero-padded and fractions are cut. Hours do not wrap at a day: 90061 s is 25 h 1
  // min 1 s. The short form drops hours, so 360000 s gives "0:0".
  const Case cases[] = {
      {3725, "1:2:5", "2:5"},       {59.9, "0:0:59", "0:59"}, {0, "0:0:0", "0:0"},
      {86399, "23:59:59", "59:59"}, {90061, "25:1:1", "1:1"}, {360000, "100:0:0", "0:0"},
      {NAN, "0:0:0", "0:0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QORVCommonUtil::FormatTime(c.seconds), c.full) << c.seconds;
    EXPECT_EQ(QORVCommonUtil::FormatTime2(c.seconds), c.short_) << c.seconds;
  }
}

TEST_F(CommonUtilTest, Md5EventParametersAndShuffles) {
  EXPECT_EQ(CommonUtil::UserMd5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(QORVCommonUtil::UserMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // The last letter is two UTF-8 bytes; the digest is 32 hex digits whatever the input length.
  EXPECT_EQ(CommonUtil::UserMd5("Zo\xc3\xab").size(), 32u);

  EXPECT_EQ(CommonUtil::EventDic("level", 12), (EventParams{{"level", "12"}}));
  EXPECT_EQ(QORVCommonUtil::EventDic("status", std::string("full")), (EventParams{{"status", "full"}}));
  EXPECT_EQ(CommonUtil::EventDic("ratio", 0.5), (EventParams{{"ratio", "0.5"}}));
  EXPECT_EQ(CommonUtil::EventDic("on", true), (EventParams{{"on", "true"}}));

  std::vector<int> one{42};
  CommonUtil::Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{42});
  std::vector<int> empty;
  // Nothing to compare: the call just has to return on a vector with no elements.
  CommonUtil::Shuffle(empty);

  // Reseeds on each call, so the result depends on the seed alone and not on earlier draws.
  auto shuffled = [](uint64_t seed) {
    Random::Seed(seed);
    std::vector<int> v(20);
    std::iota(v.begin(), v.end(), 0);
    CommonUtil::Shuffle(v);
    return v;
  };
  const auto a = shuffled(7);
  EXPECT_EQ(a, shuffled(7));  // the seeded engine decides
  EXPECT_NE(a, shuffled(8));
  // Sorting a copy back to 0..19 proves that the shuffle lost and repeated no element.
  auto sorted = a;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(20);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all);
  EXPECT_NE(a, all);
}

}  // namespace
}  // namespace tw
