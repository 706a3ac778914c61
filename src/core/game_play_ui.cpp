// Level screen controls and props.
#include "core/game_play_ui.h"

#include <array>

#include "core/base_game_play.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/outer_screens.h"
#include "core/score_progress.h"
#include "platform/json.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "player/theme_manager.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

namespace {

// What tells the three props apart; everything else about using one is shared.
struct PropRule {
  PropType type;
  int threshold;  // usable from this guide progress on; reported above it
  int taskId;
  const char* event;
  // Pointers to members let one shared row serve any GamePlayUI object; they are read as
  // this->*r.image.
  NodeRef GamePlayUI::*image;
  std::string GamePlayUI::*sprite;
  NodeRef GamePlayUI::*button;
  NodeRef GamePlayUI::*badge;
  NodeRef GamePlayUI::*countText;
  NodeRef GamePlayUI::*plus;
  // The stock of the prop in the user's data; zero or less sends a press to the shop.
  int32_t UserData::*count;
  // Spends one use, called only after the prop has worked.
  void (GameUserData::*use)();
};

// The rows must stay in the order of the PropType values, because RuleOf finds them by position.
const std::array<PropRule, 3> kProps = {{
    {PropType::Recall, 1, 0, "use_recall", &GamePlayUI::recallBtnImage, &GamePlayUI::recellSprite,
     &GamePlayUI::recallBtn, &GamePlayUI::recallFree, &GamePlayUI::recallFreeText, &GamePlayUI::recallAddText,
     &UserData::recallCount, &GameUserData::UseRecall},
    {PropType::Tip, 2, 1, "use_tip", &GamePlayUI::tipBtnImage, &GamePlayUI::tipSprite, &GamePlayUI::tipBtn,
     &GamePlayUI::tipFree, &GamePlayUI::tipFreeText, &GamePlayUI::tipAddText, &UserData::autoTipCount,
     &GameUserData::UseAutoTip},
    {PropType::Exchange, 3, 2, "use_exchange", &GamePlayUI::exchangeBtnImage, &GamePlayUI::exchangeSprite,
     &GamePlayUI::exchangeBtn, &GamePlayUI::exchangeFree, &GamePlayUI::exchangeFreeText,
     &GamePlayUI::exchangeAddText, &UserData::exchangeCount, &GameUserData::UseExchange},
}};

// The type with value n is row n - 1, so the first prop must have value 1. PropType::None has no
// row and must not be passed.
const PropRule& RuleOf(PropType t) { return kProps[static_cast<size_t>(static_cast<int32_t>(t) - 1)]; }

// Counts a prop use towards the analytics milestone.
void CountPropUse() { EventManager::UseProp(); }

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

}  // namespace

void GamePlayUI::Bind(Binder& b) {
  b("bg", bg);
  b("title", title);
  b("recallFree", recallFree);
  b("recallFreeText", recallFreeText);
  b("recallAddText", recallAddText);
  b("tipFree", tipFree);
  b("tipFreeText", tipFreeText);
  b("tipAddText", tipAddText);
  b("exchangeFree", exchangeFree);
  b("exchangeFreeText", exchangeFreeText);
  b("exchangeAddText", exchangeAddText);
  b("recallBtnImage", recallBtnImage);
  b("tipBtnImage", tipBtnImage);
  b("exchangeBtnImage", exchangeBtnImage);
  b("treasureAnima", treasureAnima);
  b("treasureAdIcon", treasureAdIcon);
  b("treasureTime", treasureTime);
  b("treasureTimeText", treasureTimeText);
  b("piggyText", piggyText);
  b("piggyTarget", piggyTarget);
  b("scoreProgress", scoreProgressT);
  b("pauseBtn", pauseBtn);
  b("piggyBtn", piggyBtn);
  b("treasureBtn", treasureBtn);
  b("recallBtn", recallBtn);
  b("tipBtn", tipBtn);
  b("exchangeBtn", exchangeBtn);
}

void GamePlayUI::Awake() {
  OnClick(pauseBtn, [this] { PressPause(); });
  OnClick(piggyBtn, [this] { PressPiggyBank(); });
  OnClick(treasureBtn, [this] { PressOpenTreasure(); });
  OnClick(recallBtn, [this] { PressRecall(); });
  OnClick(tipBtn, [this] { PressTip(); });
  OnClick(exchangeBtn, [this] { PressExchange(); });
}

// The subscriptions live in shown_ and end when OnDisable clears it, so a hidden screen does not
// react to events.
void GamePlayUI::OnEnable() {
  shown_.push_back(GameUserData::OnFreeUpdated.Add([this] { RefreshUI(); }));
  shown_.push_back(QORVCoinsManager::PiggyBankCountUpdated.Add([this](int32_t c) { OnPiggyCoinsChange(c); }));
  shown_.push_back(ThemeManager::OnSkinUpdated.Add([this] { OnSkinUpdate(); }));
  // Changes made while the screen was hidden were missed, so the current count is fetched here.
  OnPiggyCoinsChange(QORVCoinsManager::instance().piggyBankCount);
}

void GamePlayUI::OnDisable() {
  shown_.clear();
  if (MaxBannerAd::HasInstance()) MaxBannerAd::instance().HiddenAd();
}

void GamePlayUI::Start() {
  // Must come before RefreshUI, whose badges depend on Usable, and that reads the sprites set
  // here.
  RefreshHelp();
  RefreshUI();
  CheckTreasure();
  // Each report of the countdown goes through ShowTreasure, which also notices when an ad becomes
  // ready after the wait is over.
  treasureCountdown_.Run(node(), 1.f, 1.f, [this](std::optional<int64_t> left) { ShowTreasure(left); });
  if (MaxAdManager::ShouldShowBannerAd()) MaxBannerAd::instance().ShowAd();
}

bool GamePlayUI::RewardedAdReady() { return MaxRewardedAd::instance().IsReady(); }

ScoreProgress* GamePlayUI::scoreProgress() const {
  Node* n = scoreProgressT.get();
  return n ? n->GetBehaviour<ScoreProgress>() : nullptr;
}

// ---- title, counts and button pictures ---------------------------------------------------------------

bool GamePlayUI::Usable(PropType prop) const {
  // The picture on the button is the state: a prop is locked while it shows disableSprite, and so
  // is one whose image node or picture is missing. Changing these sprites elsewhere would
  // therefore change what can be pressed.
  const PropRule& r = RuleOf(prop);
  Node* img = (this->*r.image).get();
  return img && img->picture && img->picture->sprite != disableSprite;
}

void GamePlayUI::RefreshHelp() {
  int g = BaseGamePlay::GuideProgress();
  for (const PropRule& r : kProps) {
    // At guide progress 2, recall (1) and tip (2) are usable and exchange (3) is still locked.
    bool usable = g >= r.threshold;
    if (Node* img = (this->*r.image).get(); img && img->picture)
      img->picture->sprite = usable ? this->*r.sprite : disableSprite;
    // A locked button sits back in grey so that it does not invite a tap.
    if (Node* btn = (this->*r.button).get(); btn && btn->picture)
      btn->picture->color = Templates::StyleColor(usable ? "accent" : "tileCovered");
  }
}

void GamePlayUI::RefreshUI() {
  OnSkinUpdate();
  SetText(title, Localization::Get("Level") + MapManager::instance().CurrentLevelTitle());
  const UserData& d = GameUserData::instance().data;
  // Either the number or the plus sign is shown: a stock of 3 shows "3", a stock of 0 shows the
  // plus.
  for (const PropRule& r : kProps) {
    int32_t n = d.*r.count;
    SetActive(this->*r.badge, Usable(r.type));
    SetActive(this->*r.countText, n > 0);
    SetText(this->*r.countText, std::to_string(n));
    SetActive(this->*r.plus, n <= 0);
  }
}

void GamePlayUI::OnPiggyCoinsChange(int32_t coins) {
  Node* t = piggyText.get();
  // Compares with the text still on screen, so it has to run before SetText. Reporting the same
  // number again causes no bounce.
  if (t && t->text && t->text->value != std::to_string(coins)) Tweens::Punch(t, 0.25f);
  SetText(piggyText, std::to_string(coins));
}

void GamePlayUI::OnSkinUpdate() {
  if (Node* n = bg.get(); n && n->picture) {
    n->picture->sprite = ThemeManager::instance().CurrentPlayUISkin();
    // White leaves the skin's own colours untinted.
    n->picture->color = Color{1, 1, 1, 1};
  }
}

// ---- props ----------------------------------------------------------------------------------------

void GamePlayUI::FunctionLock() {
  functionTime = true;
  TimedSequence().Wait(kPropLockSeconds).Call([this] { functionTime = false; }).Start(node());
}

void GamePlayUI::PressRecall() { PressProp(PropType::Recall); }
void GamePlayUI::PressTip() { PressProp(PropType::Tip); }
void GamePlayUI::PressExchange() { PressProp(PropType::Exchange); }

// Runs the checks in order: locked prop, short lock after the last use, game over, empty stock,
// missing tray or board. Nothing is spent until the prop has really done something, so a press
// that achieves nothing costs nothing.
void GamePlayUI::PressProp(PropType prop) {
  const PropRule& r = RuleOf(prop);
  if (!Usable(prop)) {
    // A locked prop says where it is taught: the lesson of guide step n runs on level n + 1.
    if (GameManager* gm = GameManager::instance())
      gm->ShowToast(
          Localization::Format("Unlocks at level {0}", {MapManager::instance().LevelTitle(r.threshold + 1)}));
    return;
  }
  if (functionTime) return;
  // After a win or loss the board is settled: a prop then could only undo the result unseen.
  BaseGamePlay* play = BaseGamePlay::Find();
  if (!play || !play->isPlaying) return;
  GameUserData& user = GameUserData::instance();
  // An empty stock opens the shop with the prop's number, so the shop can tell which prop was
  // wanted.
  if (user.data.*r.count <= 0) {
    if (GameManager::HasInstance())
      OuterScreens::Open(OuterScreens::Get().coinsShop, static_cast<int32_t>(prop));
    EventManager::TrackWithLevel("prop_none");
    return;
  }
  GameBufferManager* tray = GameBufferManager::Find();
  GameBoardBuilder* board = GameBoardBuilder::Find();
  if (!tray || !board) return;
  bool done = false;
  switch (prop) {
    case PropType::Recall:
      done = tray->ResetFirstChess();
      break;
    case PropType::Tip: {
      // Refused when no kind fits, and also when the board had no tile to give.
      int before = tray->tray.Count();
      // AutoTip returns true as soon as a kind is chosen, so the count decides. If the tray held 4
      // tiles before and still holds 4, the tip is not charged. This relies on the tray counting
      // new tiles at once, not when they land.
      done = tray->AutoTip() && tray->tray.Count() > before;
      break;
    }
    case PropType::Exchange:
      // Shuffling needs at least one tile left on the board; otherwise the use is refused and not
      // charged.
      done = !board->board.Empty();
      if (done) board->RandomAllChess(false, true);
      break;
    case PropType::None:
      return;
  }
  if (!done) {
    // An empty tray recalls nothing, yet the recall lesson still ends.
    if (prop == PropType::Recall && BaseGamePlay::GuideIsHelping()) BaseGamePlay::GuideFinishPropLesson();
    return;
  }
  // From here on the prop has worked: lock the buttons, spend one, then count it for the tasks.
  FunctionLock();
  (user.*r.use)();
  TaskManager::FinishTask(r.taskId, 1);
  // Uses during the prop's own lesson are not reported.
  if (BaseGamePlay::GuideProgress() > r.threshold) {
    // For the tip, with threshold 2, a use at progress 2 belongs to the lesson and one at progress
    // 3 is reported.
    EventManager::TrackWithLevel(r.event);
    CountPropUse();
  }
  // Comes after the progress test above, so that ending the lesson cannot make this use count as
  // one outside it.
  if (BaseGamePlay::GuideIsHelping()) BaseGamePlay::GuideFinishPropLesson();
}

// ---- buttons ------------------------------------------------------------------------------------

void GamePlayUI::PressPiggyBank() {
  if (GameManager::HasInstance()) OuterScreens::Open(OuterScreens::Get().piggyBank);
  EventManager::Track("game_click_piggybank");
}

void GamePlayUI::PressPause() {
  EventManager::Track("game_click_pause");
  // Without a pause screen the button still has to let the player out of the level.
  if (!GameManager::HasInstance() || !OuterScreens::Open(OuterScreens::Get().gamePause))
    if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
}

// ---- chest ----------------------------------------------------------------------------------------

std::optional<DateTime> GamePlayUI::TreasureReadyAt() {
  // No stored date is told apart from a date that has passed: it means that no wait was ever
  // noted.
  if (!SettingsStore::HasKey(treasureKey)) return std::nullopt;
  return QORVCommonUtil::ReadLocalDate(treasureKey);
}

void GamePlayUI::CheckTreasure() { ShowTreasure(treasureCountdown_.WholeSecondsLeft()); }

// Shows either the wait or the chest. A reported time replaces leftTime; without one the method
// goes on from its own value, taking off one second per call. A report of 61 is shown as 60 and
// leaves leftTime at 60.
void GamePlayUI::ShowTreasure(std::optional<int64_t> secondsLeft) {
  if (secondsLeft) leftTime = static_cast<int32_t>(*secondsLeft);
  if (leftTime <= 0) {
    SetActive(treasureTime, false);
    // The end of the wait alone does not open the chest: an ad must be ready too, and this is
    // asked again on each call.
    bool ready = RewardedAdReady();
    SetActive(treasureAdIcon, ready);
    SetTreasureAble(ready);
    return;
  }
  --leftTime;
  SetActive(treasureAdIcon, false);
  SetActive(treasureTime, true);
  SetText(treasureTimeText, QORVCommonUtil::FormatTime2(leftTime));
  SetTreasureAble(false);
}

void GamePlayUI::SetTreasureAble(bool able) {
  // ShowTreasure calls this on every tick, so without this test the wobble would start over each
  // second.
  if (able == treasureAble) return;
  treasureAble = able;
  Node* chest = treasureAnima.get();
  if (!chest) return;
  // The wobble loops without end and may be stopped in mid-swing, so the chest is set upright and
  // to its normal size again.
  TweenEngine::KillAll(chest);
  chest->rotation = 0;
  chest->scale = {1, 1};
  // A ready chest wobbles to catch the eye; a waiting one keeps still.
  if (able) Tweens::ShakeRotation(chest, 1.2f, 12.f, 6).SetLoops(-1);
}

void GamePlayUI::PressOpenTreasure() {
  // A chest that cannot open yet says why: its wait, or (from the ad service) "Loading ads".
  if (leftTime > 0) {
    if (GameManager* gm = GameManager::instance())
      gm->ShowToast(Localization::Format("Chest ready in {0}", {QORVCommonUtil::FormatTime2(leftTime)}));
    return;
  }
  if (!RewardedAdReady()) {
    MaxRewardedAd::instance().ShowAd(nullptr, RewardedAdReward::FreeCoins);
    return;
  }
  if (GameManager::HasInstance()) OuterScreens::Open(OuterScreens::Get().freeCoins);
}

// leftTime changes the display at once, while the stored date lets the wait go on after a restart.
// Both use the same cooldown so that they agree.
void GamePlayUI::ResetTreasureTime() {
  leftTime = kTreasureCooldown;
  QORVCommonUtil::NoteDatetime(WallClock::Now().AddSeconds(kTreasureCooldown), treasureKey);
}

void GamePlayUI::CollectionCoins(Vec2 pos) {
  if (AudioManager::HasInstance())
    AudioManager::instance().PlaySound(AudioManager::instance().collectPiggyBankCoins);
  // The pop-up manager is asked for only while a GameManager exists; without one the sound may
  // still play but no coins fly.
  if (PopUpManager* pm = GameManager::HasInstance() ? PopUpManager::instance() : nullptr)
    pm->CollectCoins(pos, piggyTarget.get(), 5, CollectAnimaType::Batch);
}

}  // namespace tw
