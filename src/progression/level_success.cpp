// Win screen.
#include "progression/level_success.h"

#include <algorithm>
#include <array>

#include "core/base_game_play.h"
#include "core/score_progress.h"
#include "platform/localization.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/tween.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "progression/level_chest.h"
#include "progression/level_reward.h"
#include "progression/maps/map_manager.h"
#include "progression/result_screen_util.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

using namespace result_ui;

namespace {

// Records a win, then plays it out as flying stars and a filling chest bar. Both ShowLevelSuccess
// and Start call StoreWin; whichever comes first does the work, and stored_ turns the other away.
// The animation runs from ShowStarAnima to SetProgress, which either shows the buttons or, on a
// full bar, shakes the chest and hands over to the LevelReward screen. It works from stars_ and
// barBefore_, settled in StoreWin, because the player's record has already moved on by then.
constexpr int32_t kStarTask = 12;
constexpr float kStarGrow = 0.8f;
// Start times counted from the beginning of the animation, not gaps between stars: the third star
// starts 0.2 s after the second.
constexpr std::array<float, 3> kStarDelay{0.f, 0.3f, 0.5f};
constexpr float kStarFlight = 0.5f;
constexpr float kButtonFade = 0.2f;
constexpr float kBarFill = 0.8f;

void Hide(const NodeRef& ref) {
  if (Node* n = ref.get()) {
    n->opacity = 0.f;
    n->inputEnabled = false;  // a button nobody can see must not lead anywhere
  }
}

// Input returns as the fade begins, not when it ends. A null answer means the layout lacks this
// node, which ShowButtons uses to decide what to wait for.
Tween* FadeIn(const NodeRef& ref, float seconds) {
  Node* n = ref.get();
  if (!n) return nullptr;
  n->inputEnabled = true;
  return &Tweens::FadeGroup(n, 1.f, seconds);
}

std::string BarText(int32_t stars) {
  return std::to_string(stars) + "/" + std::to_string(LevelSuccess::kStarsPerChest);
}

}  // namespace

void LevelSuccess::Bind(Binder& b) {
  b("coinText", coinText);
  b("progressText", progressText);
  b("progress2", progress2);
  b("box", box);
  b("homeBtn", homeBtn);
  b("nextBtn", nextBtn);
  b.Optional("adBtn", adBtn);
  b("star1", star1);
  b("star2", star2);
  b("star3", star3);
}

void LevelSuccess::Awake() {
  Hide(homeBtn);
  Hide(nextBtn);
  Hide(adBtn);
  OnClick(homeBtn, [this] { PressHome(); });
  OnClick(nextBtn, [this] { PressNext(); });
  OnClick(adBtn, [this] { PressAd(); });
}

void LevelSuccess::Start() {
  StoreWin();
  // Starts from the count before the win, since ApplyBar has already moved the record. With 18
  // stars before, the text reads 18/20 and the bar stands at 0.9.
  SetText(progressText, BarText(barBefore_));
  if (Node* p = progress2.get())
    if (p->picture) p->picture->fillAmount = static_cast<float>(barBefore_) / kStarsPerChest;

  // With no stars there is nothing to fly. barBefore_ is at most 19, so SetProgress(0) ends with
  // the buttons, not the chest.
  if (stars_ <= 0)
    SetProgress(0);
  else
    ShowStarAnima(stars_);
}

void LevelSuccess::StoreWin() {
  if (stored_) return;
  stored_ = true;
  BaseGamePlay* play = BaseGamePlay::Find();
  ScoreProgress* bar = play ? play->scoreProgress() : nullptr;
  // Without a running game or a score bar the win counts as 0 stars.
  stars_ = std::clamp(bar ? bar->GetSocre() : 0, 0, 3);
  GameManager* gm = Game();
  // Taken before the level moves on: on the last level of the table the counter stays where it is.
  wonLevel_ = gm ? gm->currentLevelID : 1;
  // Must be read before ApplyBar changes the record. SetProgress later adds the same stars to it
  // and so reaches the same verdict on a full bar as LevelChest::StoreWin.
  barBefore_ = LevelChest::StoredBar();
  // The win, its coins and the chest bar (with the chest it fills) are stored at once: a quit while
  // the stars still fly loses none of them.
  SettingsStore::Batch([&] {
    MapManager::instance().FinishLevel(wonLevel_, stars_);
    if (gm) gm->FinishGame();
    TaskManager::FinishTask(kStarTask, stars_);
    // Follows FinishLevel and FinishGame, because one layout prints the current level's title here
    // as the level that comes next.
    SetCoins(stars_);
    // 18 stars on the bar and 3 won make 21: a bar of 1 is stored together with a chest.
    LevelChest::StoreWin(stars_);
  });
  LevelChest::ApplyBar();
}

// Star bonuses add up: two stars earn BaseGold + StarGold1 + StarGold2. An empty table, or a level
// number not below LevelCount, gives kFallbackCoins without reading a row.
int32_t LevelSuccess::CoinsFor(int32_t s) const {
  const MapManager& maps = MapManager::instance();
  if (maps.LevelCount() <= 0 || wonLevel_ >= maps.LevelCount()) return kFallbackCoins;
  const GameLevelDifficultyData& row = maps.RowOf(wonLevel_);
  return row.BaseGold + (s >= 1 ? row.StarGold1 : 0) + (s >= 2 ? row.StarGold2 : 0) +
         (s >= 3 ? row.StarGold3 : 0);
}

void LevelSuccess::SetCoins(int32_t s) {
  if (GlobalConfig::GetGameConfig().level_success_type == 2) {
    // This layout names the level that comes next and pays nothing.
    SetText(coinText, Localization::Get("Level") + MapManager::instance().CurrentLevelTitle());
    // paid_ stays 0, so paidCoins reports that nothing was added.
    return;
  }
  paid_ = CoinsFor(s);
  SetText(coinText, "+" + std::to_string(paid_));
  QORVCoinsManager::instance().AddCoins(paid_);
}

void LevelSuccess::ShowStarAnima(int32_t s) {
  const std::array<NodeRef*, 3> stars{&star1, &star2, &star3};
  float end = 0.f;
  for (int i = 0; i < std::min<int32_t>(s, 3); ++i) {
    NodeRef ref = *stars[static_cast<size_t>(i)];
    // Ends up as the moment the last star has settled: 0.8 s for one star, 1.1 for two, 1.3 for
    // three. The flight to the chest waits for it.
    end = kStarDelay[static_cast<size_t>(i)] + kStarGrow;
    Scheduler::Delay(node(), kStarDelay[static_cast<size_t>(i)], [ref] {
      Node* n = ref.get();
      if (!n) return;
      n->SetActive(true);
      n->scale = {3.f, 3.f};
      Tweens::Scale(n, 1.f, kStarGrow);
      if (AudioManager::HasInstance()) AudioManager::instance().PlaySound("star");
    });
  }
  // This layout has no flight to the chest: the bar moves on while the stars are still growing in,
  // and the ad follows after 0.3 s.
  if (GlobalConfig::GetGameConfig().level_success_type == 1) {
    node()->scale = {kMrecScreenScale, kMrecScreenScale};
    SetProgress(s);
    Scheduler::Delay(node(), 0.3f, [this] { ShowMrecAd(); });
    return;
  }
  Scheduler::Delay(node(), end, [this] {
    Node* target = box.get();
    for (NodeRef* ref : {&star1, &star2, &star3}) {
      Node* star = ref->get();
      if (!star || !target) continue;
      Vec2 from = star->WorldPosition();
      // The copy flies above everything on the screen; a hidden star's copy stays hidden.
      Node* copy = star->Clone(node());
      // The copy hangs under the screen's root instead of the star's parent, so its place has to
      // be set again in world coordinates for the flight to begin at the star.
      copy->SetWorldPosition(from);
      NodeRef c(copy);
      Tweens::Move(copy, target->WorldPosition(), kStarFlight).OnComplete([c] {
        if (Node* n = c.get()) n->Destroy();
      });
      Tweens::Scale(copy, 0.4f, kStarFlight);
    }
    // Timed to the copies' arrival at the chest. It stands outside the loop, so the screen still
    // moves on when the chest or a star is missing.
    Scheduler::Delay(node(), kStarFlight, [this] { SetProgress(stars_); });
  });
}

void LevelSuccess::SetProgress(int32_t s) {
  int32_t t = s + barBefore_;
  if (t >= kStarsPerChest) {
    // The buttons stay hidden in this branch, as ShowReward leads on by itself. A sum of 21 still
    // reads 20/20; the star left over is already in the stored bar and shows at the next win.
    ShowReward();
    SetText(progressText, BarText(kStarsPerChest));
    if (Node* p = progress2.get()) Tweens::Fill(p, 1.f, kBarFill);
  } else {
    ShowButtons();
    SetText(progressText, BarText(t));
    float amount = static_cast<float>(t) / kStarsPerChest;
    NodeRef bar = progress2;
    Scheduler::Delay(node(), 0.2f, [bar, amount] {
      if (Node* p = bar.get()) Tweens::Fill(p, amount, kBarFill);
    });
  }
}

void LevelSuccess::ShowButtons() {
  buttonsShown_ = true;
  // Home and next wait until the ad button has faded in. Without an ad button there is no tween to
  // wait for, and both fade in at once.
  if (Tween* ad = FadeIn(adBtn, kButtonFade)) {
    NodeRef home = homeBtn, next = nextBtn;
    ad->OnComplete([home, next] {
      FadeIn(home, kButtonFade);
      FadeIn(next, kButtonFade);
    });
    return;
  }
  FadeIn(homeBtn, kButtonFade);
  FadeIn(nextBtn, kButtonFade);
}

void LevelSuccess::ShowReward() {
  Node* chest = box.get();
  auto handOver = [this] {
    node()->SetActive(false);
    CloseLevelSuccess();
    ShowLevelReward();
  };
  if (!chest) {
    // Waits as long as the shake would have taken, so a layout without a chest node still reaches
    // the reward screen.
    Scheduler::Delay(node(), 2.f, handOver);
    return;
  }
  Tweens::ShakeRotation(chest, 2.f, 10.f, 10).OnComplete(handOver);
}

void LevelSuccess::ShowMrecAd() {
  if (GlobalConfig::GetGameConfig().level_success_type == 1 && MaxAdManager::ShouldShowMrecAd())
    MaxMrecAd::instance().ShowAd();
}

void LevelSuccess::PressAd() {
  NodeRef ad = adBtn;
  // Coins are added and the button is removed only when the reward arrives; a video broken off
  // leaves the button there for another try. leaving_ is not touched, so home and next keep
  // working.
  MaxRewardedAd::instance().ShowAd(
      [ad] {
        QORVCoinsManager::instance().AddCoins(kAdCoins);
        if (Node* n = ad.get()) n->SetActive(false);
      },
      RewardedAdReward::LevelSuccess, node());
}

void LevelSuccess::PressNext() {
  // Goes on by way of Restart because StoreWin has already finished the level. For the same reason
  // the event reports wonLevel_ and not the current level.
  if (LeaveOnce(leaving_, LeaveTo::Restart, &CloseLevelSuccess))
    EventManager::Track("level_completed_continue",
                        std::map<std::string, std::string>{{"level", std::to_string(wonLevel_)}});
}

void LevelSuccess::PressHome() {
  if (LeaveOnce(leaving_, LeaveTo::Home, &CloseLevelSuccess))
    EventManager::Track("level_completed_home",
                        std::map<std::string, std::string>{{"level", std::to_string(wonLevel_)}});
}

void ShowLevelSuccess() {
  // Read at every call; a chosen variant stays in use until the app restarts.
  switch (GlobalConfig::GetGameConfig().level_success_type) {
    case 1:
      PopUpManager::UseTemplate<LevelSuccess>("LevelSuccess2");
      break;
    case 2:
      PopUpManager::UseTemplate<LevelSuccess>("LevelSuccess3");
      break;
    default:
      break;
  }
  // Stored as it opens, not on its first frame: the win is reported right after.
  if (LevelSuccess* s = PopUpManager::Show<LevelSuccess>()) s->StoreWin();
}

void CloseLevelSuccess() {
  // The hand-over to the chest closes through here too, so the ad does not stay up over the reward
  // screen.
  if (GlobalConfig::GetGameConfig().level_success_type == 1 && MaxMrecAd::HasInstance())
    MaxMrecAd::instance().HiddenAd();
  PopUpManager::Close<LevelSuccess>();
}

}  // namespace tw
