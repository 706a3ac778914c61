// The battle pass page and its step cells.
#include "modes/battle_pass_ui.h"

#include <algorithm>

#include "modes/leaderboard.h"
#include "modes/season_manager.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/scroll_rect.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "services/event_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/game_asset_manager.h"

namespace tw {
namespace {

using ui::SetActive;
using ui::SetText;

// Draws the pass as a row of cells on a trophy track and lets the player claim reached steps.
// Awake builds one cell per step and subscribes to the notices. Trophy, pass and season changes
// lead to Refresh, which computes the progress anew, hands it to the cells and moves the shadow,
// line and badge. A tap on a cell claims through BattlePassManager, whose change notice brings the
// page back to Refresh. The cell width and inset fixed at building time turn progress into
// positions, and the reached length from Refresh steers the scrolling.
void SetFill(const NodeRef& ref, float amount) {
  if (Node* n = ref.get(); n && n->picture) n->picture->fillAmount = amount;
}

// The literal names stand in while there is no GameAssetManager. An avatar step without its Avatar
// data leaves the switch and gets the sprite at the end.
std::string RewardSprite(const BattlePassModel& m) {
  GameAssetManager* assets = GameAssetManager::instance();
  switch (m.Type) {
    case PassRewardType::coins:
      return assets ? assets->coinsSprite : "emoji/1FA99";
    case PassRewardType::recall:
      return assets ? assets->recallSprite : "emoji/21A9";
    case PassRewardType::tip:
      return assets ? assets->tipSprite : "emoji/1F4A1";
    case PassRewardType::exchange:
      return assets ? assets->exchangeSprite : "emoji/1F500";
    case PassRewardType::avatar:
      if (!m.Avatar) break;
      return m.Avatar->avatarType == AvatarType::frame ? AvatarManager::FrameChipSprite(m.Avatar->id)
                                                       : AvatarManager::AvatarChipSprite(m.Avatar->id);
  }
  return "emoji/1F381";
}

}  // namespace

// ---- BattlePassCell ----------------------------------------------------------------------------

void BattlePassCell::Bind(Binder& b) {
  b("progress1", progress1);
  b("progress2", progress2);
  b("targetText", targetText);
  b("contentBg", contentBg);
  b("finishImg", finishImg);
  b("rotaImg", rotaImg);
  b("contentIcon", contentIcon);
  b("contentText", contentText);
  b("nextTitle", nextTitle);
  b("firstProgress1", firstProgress1);
  b("firstProgress2", firstProgress2);
  b("lastProgress1", lastProgress1);
  b("lastProgress2", lastProgress2);
}

void BattlePassCell::Awake() {
  ui::OnClick(contentBg, [this] { PressGetReward(); });
}

void BattlePassCell::SetupWithModel(const BattlePassModel& passModel, float progressV) {
  // Kept as a copy, since PressGetReward needs the step's ID at a later tap.
  currentModel = passModel;
  SetFill(progress2, progressV);
  SetText(targetText, std::to_string(passModel.Score));
  const bool reached = progressV > 0.999f;
  canReward = reached && !passModel.alreadyReward;
  // Marks the step being filled: 0.25 qualifies, 0 and 1 do not. A barely begun segment, such as 1
  // trophy of 200 (0.005), is not marked either.
  const bool next = progressV > 0.01f && progressV <= 0.999f;
  SetActive(nextTitle, next);
  // Despite their names, the two fields hold tint colours, not sprites.
  if (Node* bg = contentBg.get(); bg && bg->picture)
    bg->picture->color = next ? contentRewardSprite : contentNormalSprite;
  SetActive(rotaImg, canReward);
  SetActive(finishImg, passModel.alreadyReward);
  SetText(contentText, std::to_string(passModel.Num));
  if (Node* icon = contentIcon.get(); icon && icon->picture) icon->picture->sprite = RewardSprite(passModel);
  // The last end cap is lit once its step is reached (SetAsFirst lights the first one always).
  SetActive(lastProgress2, reached);
}

// Only switches the caps on. Nothing here turns them off again, which works because a cell keeps
// its place in the row.
void BattlePassCell::SetAsFirst() {
  SetActive(firstProgress1, true);
  SetActive(firstProgress2, true);
}

void BattlePassCell::SetAsLast() { SetActive(lastProgress1, true); }

void BattlePassCell::PressGetReward() {
  if (!currentModel || !canReward) return;
  // Dropped before the claim, so a second tap does nothing. It can come back only through
  // SetupWithModel, which derives it from the stored claim flag.
  canReward = false;
  auto claimed = BattlePassManager::instance().GetReward(currentModel->ID);
  if (!claimed) return;
  // Paid with the claim; the reward pop-up shows the goods and their flight.
  const CommonRewardModel reward = BattlePassManager::RewardOf(*claimed);
  ShowCommonReward(reward, true);
  EventManager::Track("get_battle_reward", CommonUtil::EventDic("id", claimed->ID));
}

// ---- BattlePassUI ------------------------------------------------------------------------------

void BattlePassUI::Bind(Binder& b) {
  b("contentT", contentT);
  b("lineShadow", lineShadow);
  b("lineT", lineT);
  b("myTrophyObj", myTrophyObj);
  b("myTrophyText", myTrophyText);
  b("leftTimeText", leftTimeText);
  b("rankText", rankText);
}

void BattlePassUI::Awake() {
  // A page that fails to register builds no cells and subscribes to nothing.
  if (!RegisterSingleton()) return;
  Node* row = contentT.get();
  const auto& steps = BattlePassManager::instance().data.modelList;
  if (row) {
    for (size_t i = 0; i < steps.size(); ++i) {
      Node* cell = Templates::Instantiate(passCellPrefab, row);
      // If the prefab cannot be built, the remaining steps go without cells, and Refresh skips
      // them.
      if (!cell) break;
      // The first cell's width is used for the whole row, so the cells must be equally wide. With
      // width 200 and inset 40, the third cell (i = 2) starts at 440.
      if (cellW == 0) cellW = cell->size.x;
      cell->position.x = trackInset + cellW * static_cast<float>(i);
      cells.emplace_back(cell);
    }
    shadowW = cellW * static_cast<float>(cells.size());
    row->size.x = trackInset * 2 + shadowW;
    // The shadow, the line's end and the badge are drawn over the cells.
    for (const NodeRef& n : {lineShadow, lineT, myTrophyObj})
      if (Node* p = n.get()) p->SetAsLastSibling();
  }
  SeasonManager::instance().Start();
  // The first drawing is done by hand, because the subscriptions below only report later changes.
  RankChange();
  CountDown();
  Listen(GameUserData::OnTrophyUpdated, [this] { RankChange(); });
  Listen(BattlePassManager::OnPassChange, [this] { Refresh(); });
  Listen(SeasonManager::OnLeftTimeUpdate, [this] { CountDown(); });
  Listen(SeasonManager::OnNewSeasonStartedDelegate, [this] { ResetSeason(); });
}

void BattlePassUI::OnDestroy() { UnregisterSingleton(); }

// Null for an index past the end, for a node that is gone, or for a node without the behaviour, so
// callers must check.
BattlePassCell* BattlePassUI::Cell(size_t index) const {
  if (index >= cells.size()) return nullptr;
  Node* n = cells[index].get();
  return n ? n->GetBehaviour<BattlePassCell>() : nullptr;
}

void BattlePassUI::Refresh() {
  const int32_t trophies = GameUserData::instance().data.battleInfo.rankScore;
  SetText(myTrophyText, std::to_string(trophies));
  const auto& steps = BattlePassManager::instance().data.modelList;
  const std::vector<float> p = BattlePassManager::Progress(steps, trophies);
  float sum = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    // Added before the cell check, so a missing cell does not shorten the reached track.
    sum += p[i];
    BattlePassCell* c = Cell(i);
    if (!c) continue;
    c->SetupWithModel(steps[i], p[i]);
    if (i == 0) c->SetAsFirst();
    if (i + 1 == steps.size()) c->SetAsLast();
  }
  reached_ = sum;
  // With progress 1, 0.25 and 0, width 200 and inset 40, the sum is 1.25: the reached end lies at
  // 290, and the shadow covers the remaining 600 - 250 = 350.
  const float reachedX = trackInset + sum * cellW;
  if (Node* s = lineShadow.get()) {
    s->position.x = reachedX;
    s->size.x = shadowW - sum * cellW;
  }
  if (Node* l = lineT.get()) l->position.x = reachedX;
  if (Node* badge = myTrophyObj.get()) badge->position.x = reachedX;
}

void BattlePassUI::ScrollToReached() {
  Node* row = contentT.get();
  Node* view = row ? row->parent() : nullptr;
  ScrollRect* scroll = view ? view->GetBehaviour<ScrollRect>() : nullptr;
  if (!scroll) return;
  const float span = row->size.x - view->RectSize().x;
  // A row that fits in the view has nothing to scroll, and a zero span would break the division
  // below.
  if (span <= 0) return;
  // The reached end a third of the way in, so the next steps show beside it.
  const float x = trackInset + reached_ * cellW - view->RectSize().x / 3;
  // Clamped because the wanted offset is negative near the start of the track and can exceed the
  // span near its end.
  scroll->SetHorizontalNormalizedPosition(std::clamp(x / span, 0.f, 1.f));
}

void BattlePassUI::ResetSeason() {
  // The managers have reset trophies and steps before the notice; the page only redraws.
  RankChange();
}

void BattlePassUI::CountDown() { SetText(leftTimeText, SeasonManager::instance().GetSeasonLeftTimeStr()); }

void BattlePassUI::RankChange() {
  ShowRank();
  // The leaderboard hears the same trophy notice, maybe after this page: the rank is read again once
  // every handler has run.
  Scheduler::Delay(node(), 0.f, [this] { ShowRank(); });
  // Must come before ScrollToReached, which reads the reached_ value set here.
  Refresh();
  ScrollToReached();
}

void BattlePassUI::ShowRank() { SetText(rankText, Leaderboard::MyRankText()); }

}  // namespace tw
