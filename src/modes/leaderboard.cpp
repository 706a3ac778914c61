// The leaderboard page and its rows.
#include "modes/leaderboard.h"

#include <algorithm>

#include "modes/battle_game_manager.h"
#include "modes/season_manager.h"
#include "platform/json.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"

namespace tw {
namespace {

using ui::SetActive;
using ui::SetSprite;
using ui::SetText;

}  // namespace

// ---- LeaderboardCell ---------------------------------------------------------------------------

void LeaderboardCell::Bind(Binder& b) {
  b("bgImage", bgImage);
  b("medalImage", medalImage);
  b("rankingText", rankingText);
  b("avatarImage", avatarImage);
  b("frameImage", frameImage);
  b("usernameText", usernameText);
  b("scoreText", scoreText);
}

// A rank of 1 to 3 takes the matching background and medal; any other rank takes bg4 and medal4.
// Rank 2 gives bg2 and medal2 with the number hidden, rank 4 shows "4" on medal4, and rank 0,
// which GetMyRank returns for an unranked player, shows "-".
void LeaderboardCell::Setup(const ManInfo& maninfo, const BattleInfo& battleInfo, int32_t rank) {
  SetSprite(avatarImage, AvatarManager::AvatarSprite(maninfo.Avatar));
  SetSprite(frameImage, AvatarManager::FrameSprite(maninfo.Frame));
  SetText(usernameText, maninfo.Name.empty() ? "Me" : maninfo.Name);
  SetText(scoreText, std::to_string(battleInfo.rankScore));
  const Color bgs[] = {bg1, bg2, bg3};
  const std::string* medals[] = {&medal1, &medal2, &medal3};
  const bool podium = rank >= 1 && rank <= 3;
  if (Node* bg = bgImage.get(); bg && bg->picture) bg->picture->color = podium ? bgs[rank - 1] : bg4;
  SetSprite(medalImage, podium ? *medals[rank - 1] : medal4);
  SetText(rankingText, rank == 0 ? "-" : std::to_string(rank));
  SetActive(rankingText, !podium);
}

// ---- Leaderboard -------------------------------------------------------------------------------

void Leaderboard::Bind(Binder& b) {
  b("leftTimeText", leftTimeText);
  b("meCell", meCell);
  b("fbLoginBtn", fbLoginBtn);
  b("scrollContent", scrollContent);
}

void Leaderboard::Awake() {
  // A second instance stops here, before it builds rows or registers listeners.
  if (!RegisterSingleton()) return;
  // The rows are made once and refilled on each refresh. A row that fails to instantiate is left
  // out, so rows_ can be shorter than rankLength. This has to run before RefreshLeaderboard, which
  // writes into these rows.
  if (Node* content = scrollContent.get())
    for (int32_t i = 0; i < rankLength; ++i)
      if (Node* row = Templates::Instantiate(cellPrefab, content)) rows_.emplace_back(row);
  if (Node* me = meCell.get()) {
    if (Node* row = Templates::Instantiate(cellPrefab, me)) meRow_ = row;
  }
  ui::OnClick(fbLoginBtn, [this] { PressFbLogin(); });
  RefreshLeaderboard();
  SeasonManager& season = SeasonManager::instance();
  season.Start();
  CountDown();
  // All three go with the page (Listen removes them when it is destroyed).
  Listen(SeasonManager::OnLeftTimeUpdate, [this] { CountDown(); });
  Listen(GameUserData::OnTrophyUpdated, [this] { RefreshLeaderboard(); });
  Listen(GameUserData::OnLoginStatusUpdated, [this] { RefreshLeaderboard(); });
}

void Leaderboard::OnDestroy() { UnregisterSingleton(); }

std::string Leaderboard::FilePath() { return Resources::PersistentDataPath() + localPath; }

// Any result other than Loaded gives an empty list, which RefreshLeaderboard takes as the signal
// to generate a new one.
std::vector<FakeUser> Leaderboard::GetUsers() const {
  std::vector<FakeUser> list;
  if (RecordFile::Load(FilePath(), list) != LoadResult::Loaded) return {};
  return list;
}

// The time and the file belong together: the next refresh measures growth from this time, so
// saving a grown list without it would count the same seconds twice.
void Leaderboard::SaveToLocal(const std::vector<FakeUser>& list) const {
  CommonUtil::NoteCurrentDatetime(GameConfigKey::kLeaderboardRefreshTime);
  RecordFile::Save(FilePath(), list);
}

// The leader gets the elapsed share of maxScore times 0.9 to 1.2, and each later row a fraction of
// the one above: midway through a season with factor 1.0 the first has 50000, and at 0.9 the
// second has 45000. Because the fractions stay below 1 and the casts round down, the list comes
// out highest first. maxScore is a scale, not a cap.
std::vector<FakeUser> Leaderboard::Generate(std::vector<ManInfo> rows, double secondsIntoSeason) {
  CommonUtil::Shuffle(rows);
  float x = Random::Range(0.9f, 1.2f) * static_cast<float>(secondsIntoSeason) /
            static_cast<float>(SeasonManager::duration) * static_cast<float>(maxScore);
  std::vector<FakeUser> list;
  list.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    FakeUser u;
    u.manInfo = std::move(rows[i]);
    u.battlInfo.rankScore = static_cast<int32_t>(x);
    list.push_back(std::move(u));
    // The first ten steps drop by 5 to 15 percent, the later ones by 1 to 5 percent, so the top is
    // spread out and the rest lies close together.
    const float v = i <= 9 ? Random::Range(0.85f, 0.95f) : Random::Range(0.95f, 0.99f);
    x = v * static_cast<float>(list.back().battlInfo.rankScore);
  }
  return list;
}

// A span of one hundredth of the season is a share of 1000, so each player gains between 800 and
// 1200. The factor is drawn per player, so neighbours can swap places; RefreshLeaderboard sorts
// afterwards.
void Leaderboard::Grow(std::vector<FakeUser>& list, double seconds) {
  const double share = seconds / SeasonManager::duration * maxScore;
  for (FakeUser& u : list) {
    const double gain = share * Random::Range(0.8f, 1.2f);
    // Added in 64 bits and capped, so a large score stops at INT32_MAX instead of overflowing.
    const int64_t sum = static_cast<int64_t>(u.battlInfo.rankScore) + static_cast<int64_t>(gain);
    u.battlInfo.rankScore = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  }
}

void Leaderboard::RefreshLeaderboard() {
  const UserData& me = GameUserData::instance().data;
  const bool signedIn = me.isLogged || me.isAppleLogged;
  SetActive(meCell, signedIn);
  SetActive(fbLoginBtn, !signedIn);

  const DateTime now = WallClock::Now();
  const DateTime refreshed = CommonUtil::ReadLocalDate(GameConfigKey::kLeaderboardRefreshTime);
  const DateTime seasonStart = SeasonManager::GetSeasonStartTime(now);
  // A missing, damaged or unreadable file reads as an empty list and is made anew.
  std::vector<FakeUser> list = GetUsers();
  // A list last saved before this season began belongs to an older season and is replaced, not
  // grown.
  if (list.empty() || refreshed < seasonStart) {
    list = Generate(BattleGameManager::instance().defAiInfoList,
                    static_cast<double>(SeasonManager::ElapsedSeconds(seasonStart, now)));
    SaveToLocal(list);
  } else if (const int64_t since = SeasonManager::ElapsedSeconds(refreshed, now); since > kGrowAfter) {
    // Saving moves the refresh time to now, so the next growth starts from here. Exactly
    // kGrowAfter seconds is not yet enough.
    Grow(list, static_cast<double>(since));
    SaveToLocal(list);
  }

  users = std::move(list);
  // Stays -1 when the player has no entry, which GetMyRank turns into rank 0.
  myIndex_ = -1;
  // The player joins after the list has been saved, so the cache file holds simulated players
  // alone and the own entry comes fresh from the user data.
  if (me.isLogged) users.push_back(FakeUser{me.myInfo, me.battleInfo});
  // Taken after push_back, which may move the storage. It stays valid while the sort below works
  // on indexes and leaves `users` in place.
  const FakeUser* mine = me.isLogged ? &users.back() : nullptr;
  // Highest first; on equal trophies the player stands above the simulated players.
  std::vector<size_t> order(users.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int32_t sa = users[a].battlInfo.rankScore, sb = users[b].battlInfo.rankScore;
    if (sa != sb) return sa > sb;
    return mine && &users[a] == mine && &users[b] != mine;
  });
  std::vector<FakeUser> sorted;
  sorted.reserve(users.size());
  for (size_t i : order) {
    if (mine && &users[i] == mine) myIndex_ = static_cast<int32_t>(sorted.size());
    sorted.push_back(users[i]);
  }
  // This replaces the storage `mine` points into, so the pointer must not be used from here on.
  users = std::move(sorted);

  // With the player added there can be more entries than rows; those past the last row are not
  // drawn.
  const size_t shown = std::min(users.size(), rows_.size());
  for (size_t i = 0; i < shown; ++i)
    if (LeaderboardCell* c = Row(i))
      c->Setup(users[i].manInfo, users[i].battlInfo, static_cast<int32_t>(i + 1));
  if (LeaderboardCell* c = MeRow()) c->Setup(me.myInfo, me.battleInfo, GetMyRank());
}

// Index 99 is rank 100; index 100 and beyond count as unranked, just like a missing entry.
int32_t Leaderboard::GetMyRank() const {
  if (myIndex_ < 0 || myIndex_ >= rankLength) return 0;
  return myIndex_ + 1;
}

std::string Leaderboard::GetMyRankStr() const {
  const int32_t rank = GetMyRank();
  return rank == 0 ? "-" : std::to_string(rank);
}

std::string Leaderboard::MyRankText() {
  const Leaderboard* board = Find();
  return board ? board->GetMyRankStr() : "-";
}

void Leaderboard::CountDown() {
  SetText(leftTimeText, Localization::Get("Reset") + ": " + SeasonManager::instance().GetSeasonLeftTimeStr());
}

void Leaderboard::PressFbLogin() {
  GameUserData::instance().LoginFacebook();
  EventManager::Track("leaderboard_click_fb_login");
}

LeaderboardCell* Leaderboard::Row(size_t index) const {
  if (index >= rows_.size()) return nullptr;
  Node* n = rows_[index].get();
  return n ? n->GetBehaviour<LeaderboardCell>() : nullptr;
}

LeaderboardCell* Leaderboard::MeRow() const {
  Node* n = meRow_.get();
  return n ? n->GetBehaviour<LeaderboardCell>() : nullptr;
}

}  // namespace tw
