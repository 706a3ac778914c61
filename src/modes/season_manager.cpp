// The season clock and the new-season notice.
#include "modes/season_manager.h"

#include <ctime>

#include "modes/battle_pass_manager.h"
#include "platform/engine.h"
#include "platform/scheduler.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "services/game_config_key.h"
#include "shell/ui/alert.h"
#include "shell/ui/home_ports.h"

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
  // The week's end is applied wherever the player is (a battle hides the home screen); it is
  // announced at once on the battle or season page.
  if (rolledOver) ApplyNewSeason();
  OnLeftTimeUpdate.Raise();
  if (rolledOver)
    if (HomePager* l = HomePager::Find();
        l && (l->Showing(HomePager::kBattlePage) || l->Showing(HomePager::kSeasonPage)))
      CheckAlertNewSeason();
}

void SeasonManager::WatchResumes() {
  ApplyNewSeason();
  if (Engine* e = Engine::Current()) resumed_ = e->Resumed.Add([this](double) { ApplyNewSeason(); });
}

std::string SeasonManager::SeasonName() { return GetSeasonStartTime().ToString().substr(0, 10); }

std::string SeasonManager::GetSeasonLeftTimeStr() const { return QORVCommonUtil::FormatTime(leftTime); }

void SeasonManager::ResetSeason() {
  GameUserData& user = GameUserData::instance();
  user.ResetTrophy();
  GameUserData::OnTrophyUpdated.Raise();
  BattlePassManager::instance().ResetSeason();
}

bool SeasonManager::ApplyNewSeason() {
  const DateTime last = CommonUtil::ReadLocalDate(GameConfigKey::kNewSeasonAlertTime);
  if (!(last < GetSeasonStartTime())) return false;
  // The reset comes before the stamp: a run killed in between resets again, never skips it; nothing
  // is booked in between.
  ResetSeason();
  CommonUtil::NoteCurrentDatetime(GameConfigKey::kNewSeasonAlertTime);
  noticeDue_ = true;
  OnNewSeasonStartedDelegate.Raise();
  return true;
}

void SeasonManager::CheckAlertNewSeason() {
  ApplyNewSeason();
  if (!noticeDue_) return;
  noticeDue_ = false;
  ShowAlert3("New Season Notice", "Notice");
}

}  // namespace tw
