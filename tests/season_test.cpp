// The weekly season clock, the battle pass and the leaderboard: the week's bounds on the local clock
// (daylight-saving weeks too), the time left, rollovers while the game runs and while it is closed,
// the pass's progress and claims, the leaderboard's generation, growth and the player's rank.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "modes/battle_pass_manager.h"
#include "modes/battle_pass_ui.h"
#include "modes/battle_screens.h"
#include "modes/leaderboard.h"
#include "modes/season_manager.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/record_file.h"
#include "platform/scroll_rect.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "shell/home/home_layout.h"
#include "shell/ui/alert.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

using testing::GameTest;

// Sets the process's time zone for one test and puts the old one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Central European rules without the zone database: the change on the last Sundays of March and
// October (2026-03-29 02:00 forward, 2026-10-25 03:00 back).
constexpr const char* kCentral = "CET-1CEST,M3.5.0,M10.5.0/3";

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromCivil(y, mo, d, h, mi, s);
}

TEST(SeasonClockTest, TheWeekRunsMondayToMondayOnTheLocalClock) {
  struct Case {
    const char* zone;
    DateTime now;
    DateTime start;
    int32_t left;
  } cases[] = {
      // 2026-12-20 is a Sunday: the season began six days before.
      {"UTC0", At(2026, 12, 20, 12), At(2026, 12, 14), 43200},
      {"UTC0", At(2026, 12, 14, 0, 0, 30), At(2026, 12, 14), 604770},
      {"UTC0", At(2026, 12, 14), At(2026, 12, 14), 604800},
      {"UTC0", At(2026, 12, 20, 23, 59, 59), At(2026, 12, 14), 1},
      {"UTC0", At(2026, 12, 23, 10), At(2026, 12, 21), 4 * 86400 + 14 * 3600},
      // Spring forward: the week has 167 hours; only the hours before the change lose one.
      {kCentral, At(2026, 3, 23), At(2026, 3, 23), 604800 - 3600},
      {kCentral, At(2026, 3, 28, 12), At(2026, 3, 23), 36 * 3600 - 3600},
      {kCentral, At(2026, 3, 29, 1), At(2026, 3, 23), 23 * 3600 - 3600},
      {kCentral, At(2026, 3, 29, 12), At(2026, 3, 23), 43200},
      // Fall back: 169 hours.
      {kCentral, At(2026, 10, 19), At(2026, 10, 19), 604800 + 3600},
      {kCentral, At(2026, 10, 24, 12), At(2026, 10, 19), 36 * 3600 + 3600},
      {kCentral, At(2026, 10, 25, 12), At(2026, 10, 19), 43200},
      {kCentral, At(2026, 12, 20, 12), At(2026, 12, 14), 43200},
  };
  for (const Case& c : cases) {
    ZoneGuard zone(c.zone);
    EXPECT_EQ(SeasonManager::GetSeasonStartTime(c.now), c.start) << c.zone << " " << c.now.ToString();
    EXPECT_EQ(SeasonManager::LeftTimeAt(c.now), c.left) << c.zone << " " << c.now.ToString();
  }
}

TEST(BattlePassTest, ProgressFillsEachSegmentFromThePreviousThreshold) {
  std::vector<BattlePassModel> steps(3);
  steps[0].Score = 100;
  steps[1].Score = 300;
  steps[2].Score = 600;
  struct Case {
    int32_t trophies;
    std::vector<float> p;
  } cases[] = {
      {0, {0, 0, 0}},   {50, {0, 0, 0}},     {100, {1, 0, 0}}, {200, {1, 0.5f, 0}}, {299, {1, 0.995f, 0}},
      {300, {1, 1, 0}}, {450, {1, 1, 0.5f}}, {600, {1, 1, 1}}, {5000, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    auto p = BattlePassManager::Progress(steps, c.trophies);
    ASSERT_EQ(p.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.p[i], 1e-4) << "T=" << c.trophies << " step " << i;
  }
}

TEST(BattlePassTest, TheStepTableNamesEachFault) {
  const std::string good = R"({"ID":1,"Score":100,"Type":0,"Num":50})";
  struct Case {
    std::string text;
    std::string error;  // empty: read
  } cases[] = {
      {"[" + good +
           R"(,{"ID":2,"Score":200,"Type":"avatar","Num":2,"Avatar":{"id":7,"avatarType":0,"count":2}}])",
       ""},
      {"[" + good + R"(,{"ID":2,"Score":200,"Type":"tip","Num":2,"alreadyReward":true}])", ""},
      {"[]", "battle pass table Battle/BattlePass: not a JSON array of at least one step"},
      {"[" + good + R"(,{"ID":2,"Score":50,"Type":1,"Num":1}])", "row 2.Score: 50 is below the step before"},
      {R"([{"ID":1,"Score":100,"Type":"gems","Num":1}])", "row 1.Type: unknown kind gems"},
      {R"([{"ID":1,"Score":100,"Type":5,"Num":1}])", "row 1.Type: unknown kind 5"},
      {R"([{"ID":1,"Score":100,"Type":4,"Num":1}])", "row 1.Avatar: missing for an avatar reward"},
      {R"([{"ID":1,"Score":100,"Type":4,"Num":1,"Avatar":{"id":7,"avatarType":2,"count":1}}])",
       "row 1.Avatar.avatarType: must be 0 (avatar) or 1 (frame)"},
      {R"([{"ID":1,"Score":100,"Type":0,"Nmu":1}])", "row 1.Num: missing"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    auto steps = ReadBattlePassTable(c.text, errors);
    if (c.error.empty()) {
      EXPECT_TRUE(steps) << c.text;
      continue;
    }
    EXPECT_FALSE(steps) << c.text;
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const std::string& e) { return e.find(c.error) != std::string::npos; }))
        << c.text << " -> " << (errors.empty() ? "" : errors[0]);
  }
}

TEST(LeaderboardTest, GenerationADayIntoTheSeasonFallsOffFromTheTop) {
  std::vector<ManInfo> rows(100);
  for (int i = 0; i < 100; ++i) rows[static_cast<size_t>(i)].ID = i + 1;
  for (uint64_t seed : {1u, 2u, 3u, 77u, 1234u}) {
    Random::Seed(seed);
    auto list = Leaderboard::Generate(rows, 86400);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_GE(list[0].battlInfo.rankScore, 12857) << seed;
    EXPECT_LE(list[0].battlInfo.rankScore, 17142) << seed;
    for (size_t i = 1; i < list.size(); ++i) {
      // Each is a share of the one before, truncated: within a trophy of the share's bounds.
      const double prev = list[i - 1].battlInfo.rankScore, next = list[i].battlInfo.rankScore;
      const auto [lo, hi] = i <= 10 ? std::pair{0.85, 0.95} : std::pair{0.95, 0.99};
      EXPECT_GE(next, lo * prev - 1) << seed << " row " << i;
      EXPECT_LE(next, hi * prev + 0.01) << seed << " row " << i;
    }
    std::vector<int32_t> ids;
    for (const auto& u : list) ids.push_back(u.manInfo.ID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());  // every opponent once
  }
}

// The game booted to the home screen, with the season page in the pager.
class SeasonPageTest : public GameTest {
 protected:
  explicit SeasonPageTest(bool draw = false) : GameTest(draw) {}

  void Boot() {
    BootToHome();
    harness->Step(0.5f);
    EventManager::ClearSent();
  }
  static BattlePassUI* Pass() { return BattlePassUI::Find(); }
  static Leaderboard* Board() { return Leaderboard::Find(); }
  static GameUserData& User() { return GameUserData::instance(); }
  static int32_t Trophies() { return User().data.battleInfo.rankScore; }
  void ToPage(int index) {
    HomeLayout::Find()->PressToIndex(index);
    harness->Step(0.4f);
  }
  int Alerts() const {
    PopUpManager* pm = PopUpManager::instance();
    return pm && pm->FindOpen("Alert3") ? 1 : 0;
  }
  // Brings the first cell of the track into view and taps its reward.
  bool TapFirstCell() {
    BattlePassUI* pass = Pass();
    pass->contentT->parent()->GetBehaviour<ScrollRect>()->SetHorizontalNormalizedPosition(0);
    harness->Frame();
    return harness->TapNode(pass->Cell(0)->contentBg.get());
  }
  static std::vector<bool> Claimed() {
    std::vector<bool> out;
    for (const auto& s : BattlePassManager::instance().data.modelList) out.push_back(s.alreadyReward);
    return out;
  }
  // Writes the leaderboard's players and marks them saved now, so a refresh neither makes nor grows them.
  static void StoreBoard(const std::vector<int32_t>& scores) {
    std::vector<FakeUser> list;
    for (size_t i = 0; i < scores.size(); ++i) {
      FakeUser u;
      u.manInfo.ID = static_cast<int32_t>(i + 1);
      u.manInfo.Name = "Sim" + std::to_string(i + 1);
      u.battlInfo.rankScore = scores[i];
      list.push_back(u);
    }
    ASSERT_TRUE(RecordFile::Save(Leaderboard::FilePath(), list));
    CommonUtil::NoteCurrentDatetime(GameConfigKey::kLeaderboardRefreshTime);
  }
};

TEST_F(SeasonPageTest, ClaimsGrantOnceAndAgreeWithTheRedDotRule) {
  Boot();
  ToPage(4);
  BattlePassUI* pass = Pass();
  ASSERT_NE(pass, nullptr);
  const auto& steps = BattlePassManager::instance().data.modelList;
  ASSERT_EQ(pass->cells.size(), steps.size());
  User().GetTrophy(steps[2].Score);  // exactly the third threshold
  // Reached exactly at the threshold; claimable exactly when unclaimed and reached.
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(pass->Cell(i)->canReward, i <= 2) << i;
  EXPECT_TRUE(BattlePassManager::instance().HaveRewardNeddToPay());
  EXPECT_NEAR(pass->reached(), 3.f, 1e-4);
  EXPECT_TRUE(pass->Cell(3)->nextTitle->activeSelf() == false);  // nothing toward step 4 yet
  User().GetTrophy(1);  // under a hundredth of the way: no marker yet
  EXPECT_FALSE(pass->Cell(3)->nextTitle->activeSelf());
  User().GetTrophy(49);
  EXPECT_TRUE(pass->Cell(3)->nextTitle->activeSelf());
  EXPECT_NEAR(pass->lineShadow->position.x, pass->trackInset + pass->reached() * pass->cellW, 1e-3);
  EXPECT_NEAR(pass->lineShadow->size.x, pass->shadowW - pass->reached() * pass->cellW, 1e-3);

  const int32_t coins = QORVCoinsManager::instance().currentCoins;
  ASSERT_EQ(steps[0].Type, PassRewardType::coins);
  BattlePassCell* first = pass->Cell(0);
  ASSERT_TRUE(TapFirstCell());
  // The claim pays at once (a kill before the collect loses nothing); the pop-up only shows it.
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, coins + steps[0].Num);
  harness->Step(0.3f);
  PopUpManager* pm = PopUpManager::instance();
  Node* reward = pm->FindOpen("CommonReward");
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(harness->TapNode(reward->GetBehaviour<CommonRewardUI>()->collectBtn.get()));
  ASSERT_TRUE(harness->StepUntil([pm] { return pm->FindOpen("CommonReward") == nullptr; }, 10.f));
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, coins + steps[0].Num);
  EXPECT_TRUE(first->finishImg->activeSelf());
  EXPECT_FALSE(first->rotaImg->activeSelf());
  first->PressGetReward();  // a second press does nothing
  EXPECT_EQ(QORVCoinsManager::instance().currentCoins, coins + steps[0].Num);
  int sent = 0;
  for (const auto& e : EventManager::Sent())
    if (e.name == "get_battle_reward") {
      ++sent;
      EXPECT_EQ(e.params["id"], std::to_string(steps[0].ID));
    }
  EXPECT_EQ(sent, 1);
  EXPECT_FALSE(BattlePassManager::instance().GetReward(steps[0].ID));  // already claimed
  EXPECT_FALSE(BattlePassManager::instance().GetReward(9999));
  // With nothing left to claim the battle tab's dot goes out at once.
  HomeLayout* home = HomeLayout::Find();
  ASSERT_NE(home, nullptr);
  ASSERT_FALSE(home->unlockBattle);
  EXPECT_TRUE(home->battleRedDot->activeSelf());
  ASSERT_TRUE(BattlePassManager::instance().GetReward(steps[1].ID));
  ASSERT_TRUE(BattlePassManager::instance().GetReward(steps[2].ID));
  EXPECT_FALSE(home->battleRedDot->activeSelf());

  // An avatar step hands out its pieces, counted by the step's amount.
  for (const auto& s : steps)
    if (s.Type == PassRewardType::avatar) {
      CommonRewardModel r = BattlePassManager::RewardOf(s);
      ASSERT_TRUE(r.avatar);
      EXPECT_EQ(r.avatar->id, s.Avatar->id);
      EXPECT_EQ(r.avatar->count, s.Num);
      EXPECT_EQ(r.coins + r.recall + r.tip + r.exchange, 0);
    }

  // The claims are kept in the cache file.
  const auto before = Claimed();
  Relaunch();
  Boot();
  EXPECT_EQ(Claimed(), before);
  EXPECT_TRUE(Pass()->Cell(0)->finishImg->activeSelf());
}

TEST_F(SeasonPageTest, AWeekEndingWhileTheGameRunsRollsTheClockAndTheSeasonOver) {
  ZoneGuard zone("UTC0");
  WallClock::Set(At(2026, 12, 20, 23, 59, 40));  // Sunday night
  Boot();
  ToPage(4);
  User().GetTrophy(400);
  ASSERT_TRUE(TapFirstCell());
  CloseCommonReward();
  harness->Step(0.5f);
  EXPECT_EQ(Alerts(), 0);
  const int32_t left = SeasonManager::instance().leftTime;
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 20);

  // An app in the background misses ticks: the next tick reads the clock, not a count.
  WallClock::Advance(10);
  harness->Step(1.05f);
  EXPECT_LE(SeasonManager::instance().leftTime, left - 10);

  int trophyNotices = 0, passNotices = 0;
  auto t = GameUserData::OnTrophyUpdated.Add([&] { ++trophyNotices; });
  auto p = BattlePassManager::OnPassChange.Add([&] { ++passNotices; });
  harness->Step(12.f);
  EXPECT_GT(SeasonManager::instance().leftTime, 604800 - 20);  // the new week, not stuck at 0
  EXPECT_EQ(Alerts(), 1);
  EXPECT_EQ(Trophies(), 0);
  EXPECT_EQ(Claimed(), std::vector<bool>(Claimed().size(), false));
  EXPECT_EQ(trophyNotices, 1);
  EXPECT_EQ(passNotices, 1);
  EXPECT_EQ(Pass()->myTrophyText->text->value, "0");
  EXPECT_FALSE(Pass()->Cell(0)->canReward);
  // The leaderboard heard the trophy notice and made a new season's players: a few seconds in, tiny.
  ASSERT_NE(Board(), nullptr);
  EXPECT_LT(Board()->users.front().battlInfo.rankScore, 100);
  EXPECT_EQ(Board()->leftTimeText->text->value,
            Localization::Get("Reset") + ": " + SeasonManager::instance().GetSeasonLeftTimeStr());
}

TEST_F(SeasonPageTest, AWeekEndingWhileTheGameIsClosedIsToldOnTheSeasonPages) {
  ZoneGuard zone("UTC0");
  Boot();
  ToPage(4);  // the first visit only stamps the time
  EXPECT_EQ(Alerts(), 0);
  EXPECT_TRUE(SettingsStore::HasKey(GameConfigKey::kNewSeasonAlertTime));
  User().GetTrophy(400);
  ASSERT_TRUE(TapFirstCell());
  Relaunch();

  WallClock::Advance(7 * 86400);
  Boot();
  // The week change is applied as the game starts; it is told on the season pages.
  EXPECT_EQ(Trophies(), 0);
  EXPECT_EQ(Alerts(), 0);
  ToPage(4);
  EXPECT_EQ(Alerts(), 1);
  EXPECT_EQ(Trophies(), 0);
  EXPECT_EQ(Claimed(), std::vector<bool>(Claimed().size(), false));
  for (size_t i = 0; i < Pass()->cells.size(); ++i) EXPECT_FALSE(Pass()->Cell(i)->canReward) << i;
  EXPECT_EQ(CommonUtil::ReadLocalDate(GameConfigKey::kNewSeasonAlertTime).Date(), WallClock::Now().Date());
  CloseAlert3();
  harness->Step(0.5f);
  ToPage(3);
  EXPECT_EQ(Alerts(), 0);  // once a season
}

// A battle that ends past midnight into a new week, off the season pages and before the season
// clock ticks: the week change comes first, so its trophies count in the new week; it is applied
// once, whatever looks at the season afterwards. A resume into a new week applies it too.
TEST_F(SeasonPageTest, AWeekChangeIsAppliedOnceBeforeTrophiesAreBookedInIt) {
  ZoneGuard zone("UTC0");
  WallClock::Set(At(2027, 1, 10, 23, 59, 30));  // Sunday night
  Boot();
  User().GetTrophy(300);
  int seasons = 0;
  auto s = SeasonManager::OnNewSeasonStartedDelegate.Add([&] { ++seasons; });
  WallClock::Advance(61);
  const int32_t d = BattleResult::Award(9140, 2940);
  ShowBattleResult(9140, 2940);
  EXPECT_EQ(Trophies(), d) << "booked in the new week";
  EXPECT_EQ(seasons, 1);
  EXPECT_EQ(SeasonManager::SeasonName(), "2027-01-11");
  harness->Step(2.f);  // the clock's ticks
  CloseBattleResult();
  harness->Step(0.5f);
  ToPage(4);
  EXPECT_EQ(Alerts(), 1) << "told on the season page";
  EXPECT_EQ(Trophies(), d);
  Relaunch();
  Boot();
  EXPECT_EQ(Trophies(), d);

  // Paused over the next week's start: the resume applies it before anything else runs.
  WallClock::Advance(7 * 86400);
  Engine::Current()->Resumed.Raise(7.0 * 86400);
  EXPECT_EQ(Trophies(), 0);
  EXPECT_EQ(seasons, 2);
}

TEST_F(SeasonPageTest, TheResetHappensInTheManagersWithoutThePassPage) {
  // No home screen at all: the managers alone.
  GameUserData::instance().Init();
  BattlePassManager::instance().Init();
  User().GetTrophy(700);
  ASSERT_TRUE(BattlePassManager::instance().GetReward(BattlePassManager::instance().data.modelList[0].ID));
  CommonUtil::NoteDatetime(WallClock::Now().AddSeconds(-8 * 86400), GameConfigKey::kNewSeasonAlertTime);
  int trophyNotices = 0, passNotices = 0, seasonNotices = 0;
  auto t = GameUserData::OnTrophyUpdated.Add([&] { ++trophyNotices; });
  auto p = BattlePassManager::OnPassChange.Add([&] { ++passNotices; });
  auto s = SeasonManager::OnNewSeasonStartedDelegate.Add([&] {
    ++seasonNotices;
    EXPECT_EQ(Trophies(), 0);  // reset before anyone hears of the season
  });
  SeasonManager::instance().CheckAlertNewSeason();
  EXPECT_EQ(Trophies(), 0);
  EXPECT_EQ(Claimed(), std::vector<bool>(Claimed().size(), false));
  EXPECT_EQ(std::make_tuple(trophyNotices, passNotices, seasonNotices), std::make_tuple(1, 1, 1));
  AllPassModel stored;
  ASSERT_EQ(RecordFile::Load(BattlePassManager::FilePath(), stored), LoadResult::Loaded);
  EXPECT_EQ(stored, BattlePassManager::instance().data);
  SeasonManager::instance().CheckAlertNewSeason();
  EXPECT_EQ(seasonNotices, 1);
}

TEST_F(SeasonPageTest, TheBoardGrowsAtMostEveryTenMinutes) {
  Boot();
  Leaderboard* board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->users.size(), 100u);  // the shipped opponents, the player not signed in
  auto scores = [&] {
    std::vector<std::pair<int32_t, int32_t>> out;  // id, trophies
    for (const auto& u : board->users) out.emplace_back(u.manInfo.ID, u.battlInfo.rankScore);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto first = scores();
  WallClock::Advance(599 - harness->engine().time());
  board->RefreshLeaderboard();
  EXPECT_EQ(scores(), first);
  WallClock::Advance(2);
  board->RefreshLeaderboard();
  const auto grown = scores();
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_GE(grown[i].second - first[i].second, 79) << i;
    EXPECT_LE(grown[i].second - first[i].second, 119) << i;
  }
  std::vector<FakeUser> stored;
  ASSERT_EQ(RecordFile::Load(Leaderboard::FilePath(), stored), LoadResult::Loaded);  // a list as the file
  EXPECT_EQ(stored.size(), 100u);
}

TEST_F(SeasonPageTest, ThePlayersRankIsTheRankOfTheirOwnEntry) {
  Boot();
  std::vector<int32_t> sims;
  for (int i = 0; i < 100; ++i) sims.push_back(10000 - i * 50);  // 10000, 9950, ... 5050
  struct Case {
    int sign;  // 0 none, 1 Facebook, 2 Apple
    int32_t trophies;
    int32_t rank;
  } cases[] = {
      {0, 9900, 0},  // not ranked unless signed in with Facebook, even on a simulated player's score
      {2, 9900, 0},  {1, 9900, 3},                               // equal to the third: stands above it
      {1, 20000, 1}, {1, 9920, 3}, {1, 5050, 100}, {1, 100, 0},  // below the hundredth
      {1, 0, 0},
  };
  for (const Case& c : cases) {
    StoreBoard(sims);
    if (c.sign == 0)
      User().LogoutSucces();
    else
      User().LogSuccess("Tess", c.sign == 1);
    User().ResetTrophy();
    User().GetTrophy(c.trophies);  // refreshes the board
    harness->Frame();
    Leaderboard* board = Board();
    EXPECT_EQ(board->GetMyRank(), c.rank) << c.sign << " " << c.trophies;
    EXPECT_EQ(board->GetMyRankStr(), c.rank ? std::to_string(c.rank) : "-");
    EXPECT_EQ(board->meCell->activeSelf(), c.sign != 0);
    EXPECT_EQ(board->fbLoginBtn->activeSelf(), c.sign == 0);
    LeaderboardCell* me = board->MeRow();
    EXPECT_EQ(me->rankingText->text->value, c.rank ? std::to_string(c.rank) : "-");
    EXPECT_EQ(me->rankingText->activeSelf(), c.rank == 0 || c.rank > 3);
    EXPECT_EQ(Pass()->rankText->text->value, board->GetMyRankStr());
    // Rows show their rank: the podium by medal, the others by number.
    for (size_t i : {0u, 2u, 3u, 99u}) {
      LeaderboardCell* row = board->Row(i);
      EXPECT_EQ(row->rankingText->activeSelf(), i >= 3);
      EXPECT_EQ(row->rankingText->text->value, std::to_string(i + 1));
      EXPECT_EQ(row->scoreText->text->value, std::to_string(board->users[i].battlInfo.rankScore));
    }
  }
}

TEST_F(SeasonPageTest, ThePagesLetGoOfEveryHandlerWhenDestroyed) {
  const size_t passBefore = BattlePassManager::OnPassChange.HandlerCount();
  const size_t seasonBefore = SeasonManager::OnNewSeasonStartedDelegate.HandlerCount();
  Boot();
  Node* board = Board()->node();
  Node* pass = Pass()->node();
  const size_t withPages[] = {SeasonManager::OnLeftTimeUpdate.HandlerCount(),
                              GameUserData::OnTrophyUpdated.HandlerCount(),
                              GameUserData::OnLoginStatusUpdated.HandlerCount()};
  board->DestroyImmediate();
  EXPECT_EQ(SeasonManager::OnLeftTimeUpdate.HandlerCount(), withPages[0] - 1);
  EXPECT_EQ(GameUserData::OnTrophyUpdated.HandlerCount(), withPages[1] - 1);
  EXPECT_EQ(GameUserData::OnLoginStatusUpdated.HandlerCount(), withPages[2] - 1);
  EXPECT_EQ(Leaderboard::Find(), nullptr);
  pass->DestroyImmediate();
  EXPECT_EQ(BattlePassManager::OnPassChange.HandlerCount(), passBefore + 1)
      << "only the home tabs' dots listen on";
  EXPECT_EQ(SeasonManager::OnNewSeasonStartedDelegate.HandlerCount(), seasonBefore);
  // Notices after the pages went touch nothing that is gone.
  SeasonManager::OnLeftTimeUpdate.Raise();
  GameUserData::OnTrophyUpdated.Raise();
  GameUserData::OnLoginStatusUpdated.Raise();
  BattlePassManager::OnPassChange.Raise();
  harness->Step(1.1f);
}

// The pass track and the leaderboard as the player sees them (saved when TW_SHOTS names a folder).
class SeasonShotsTest : public SeasonPageTest {
 protected:
  SeasonShotsTest() : SeasonPageTest(true) {}
};

TEST_F(SeasonShotsTest, TheSeasonPage) {
  Boot();
  User().LogSuccess("Tess", true);
  User().GetTrophy(640);
  ToPage(4);
  ASSERT_TRUE(TapFirstCell());
  CloseCommonReward();
  Pass()->ScrollToReached();
  harness->Step(0.5f);
  Shot("season_page.png");
  // Each cell shows its reward's amount alone.
  const auto& steps = BattlePassManager::instance().data.modelList;
  ASSERT_EQ(Pass()->cells.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(Pass()->Cell(i)->contentText->text->value, std::to_string(steps[i].Num)) << i;
  // Scrolled: further down the board and along the track.
  Node* list = harness->Find("StartScreen/Canvas/Home/Pages/SeasonPage/Board/List");
  ASSERT_NE(list, nullptr);
  list->GetBehaviour<ScrollRect>()->SetVerticalNormalizedPosition(0.5f);
  Node* track = harness->Find("StartScreen/Canvas/Home/Pages/SeasonPage/Pass/Track");
  ASSERT_NE(track, nullptr);
  track->GetBehaviour<ScrollRect>()->SetHorizontalNormalizedPosition(1.f);
  harness->Step(0.2f);
  Shot("season_page_scrolled.png");
  User().LogoutSucces();
  harness->Step(0.2f);
  Shot("season_page_signed_out.png");
}

}  // namespace
}  // namespace tw
