// The season clock and the new-season notice.
#include "modes/season_manager.h"

#include <ctime>

#include "modes/battle_pass_manager.h"
#include "platform/scheduler.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "services/game_config_key.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/alert.h"

namespace tw {
namespace {

// The UTC instant of a local civil time, by the time zone rules in force (TZ).
int64_t InstantOf(const DateTime& local) {
  std::tm tm{};
  tm.tm_year = local.Year() - 1900;
  tm.tm_mon = local.Month() - 1;
  tm.tm_mday = local.Day();
  tm.tm_hour = local.Hour();
  tm.tm_min = local.Minute();
  tm.tm_sec = local.Second();
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace

DateTime SeasonManager::GetSeasonStartTime(const DateTime& now) {
  const DateTime today = now.Date();
  const int d = today.DayOfWeek();  // 0 = Sunday
  const int back = d == 0 ? 6 : d - 1;
  return today.AddSeconds(-86400.0 * back);
}

int64_t SeasonManager::ElapsedSeconds(const DateTime& from, const DateTime& to) {
  const int64_t calendar = to.seconds - from.seconds;
  const int64_t shift = (InstantOf(to) - InstantOf(from)) - calendar;
  // Only whole-hour (or half-hour) zone changes count; anything odd falls back to the calendar.
  return (shift >= -7200 && shift <= 7200) ? calendar + shift : calendar;
}

int32_t SeasonManager::LeftTimeAt(const DateTime& now) {
  const int64_t left = ElapsedSeconds(now, GetSeasonEndTime(now));
  return static_cast<int32_t>(left < 0 ? 0 : left);
}

void SeasonManager::Start() {
  if (started_) return;
  started_ = true;
  const DateTime now = WallClock::Now();
  seasonStart_ = GetSeasonStartTime(now);
  leftTime = LeftTimeAt(now);  // readable before the first tick
  Scheduler::Repeat(lifetime_, 0.f, 1.f, [this] { CountDown(); });
}

void SeasonManager::CountDown() {
  const DateTime now = WallClock::Now();
  leftTime = LeftTimeAt(now);
  const DateTime start = GetSeasonStartTime(now);
  const bool rolledOver = start != seasonStart_;
  seasonStart_ = start;
  OnLeftTimeUpdate.Raise();
  // A week that ends while the player looks at the battle or season page is announced at once.
  if (rolledOver)
    if (HomePager* l = HomePager::Find();
        l && (l->Showing(HomePager::kBattlePage) || l->Showing(HomePager::kSeasonPage)))
      CheckAlertNewSeason();
}

std::string SeasonManager::GetSeasonLeftTimeStr() const { return QORVCommonUtil::FormatTime(leftTime); }

void SeasonManager::ResetSeason() {
  GameUserData& user = GameUserData::instance();
  user.ResetTrophy();
  GameUserData::OnTrophyUpdated.Raise();
  BattlePassManager::instance().ResetSeason();
}

void SeasonManager::CheckAlertNewSeason() {
  const DateTime last = CommonUtil::ReadLocalDate(GameConfigKey::kNewSeasonAlertTime);
  if (!(last < GetSeasonStartTime())) return;
  // The reset comes before the stamp: a run killed in between resets again, never skips it.
  ResetSeason();
  CommonUtil::NoteCurrentDatetime(GameConfigKey::kNewSeasonAlertTime);
  ShowAlert3("New Season Notice", "Notice");
  OnNewSeasonStartedDelegate.Raise();
}

}  // namespace tw
