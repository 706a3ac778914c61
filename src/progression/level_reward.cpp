// Level chest.
#include "progression/level_reward.h"

#include <memory>

#include "platform/scheduler.h"
#include "platform/tween.h"
#include "player/collect_anima.h"
#include "progression/level_chest.h"
#include "progression/result_screen_util.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

using namespace result_ui;

// Opens the chest that a win filled and pays it out, once for collect or twice over for a watched
// video. Start shows the contents LevelChest has stored, and Grant pays those, or the treasure's
// own draw when nothing is stored. CollectAndGoOn then plays the collect animation, closes the
// screen and resets the game. The showing flag keeps the two buttons from paying side by side.
void LevelReward::Bind(Binder& b) {
  b.Behaviour("treasure", treasure);
  b.Behaviour("collectAnima", collectAnima);
  b("collectBtn", collectBtn);
  b("adBtn", adBtn);
  b("buttons", buttons);
}

void LevelReward::Awake() {
  if (collectAnima && treasure && !collectAnima->layoutGroup) collectAnima->layoutGroup = treasure->itemsObj;
  if (Node* row = buttons.get()) {
    row->opacity = 0.f;
    row->inputEnabled = false;
  }
  OnClick(collectBtn, [this] { PressCollect(); });
  OnClick(adBtn, [this] { PressAd(); });
}

void LevelReward::Start() {
  EventManager::Track("open_chest");
  // The chest was drawn and stored with the win that filled the bar.
  if (auto stored = LevelChest::Read(); stored && stored->chest && treasure) {
    // Comes before the opening animation, so the chest shows the same contents that Collect later
    // pays.
    treasure->Preset(*stored->chest);
    stored_ = true;
  }
  if (treasure) treasure->ShowLevelRewardAnima();
  NodeRef row = buttons;
  Scheduler::Delay(node(), kButtonsAfter, [row] {
    if (Node* r = row.get()) {
      r->inputEnabled = true;
      Tweens::FadeGroup(r, 1.f, 0.3f);
    }
  });
}

void LevelReward::CollectAndGoOn() {
  // Captures nothing, so it does not rely on this screen, which it closes itself.
  auto goOn = [] {
    if (PopUpManager::instance()) CloseLevelReward();
    if (GameManager* gm = Game()) gm->ResetGame();
  };
  if (collectAnima)
    collectAnima->Play(goOn);
  else
    goOn();
}

void LevelReward::Grant(int32_t times) {
  if (stored_ && LevelChest::Collect(times)) return;
  // Here times only picks between two calls: anything above 1 goes to GetRewardAd, the rest to
  // GetReward. Only the stored chest is really multiplied.
  if (treasure) times > 1 ? treasure->GetRewardAd() : treasure->GetReward();
}

void LevelReward::PressCollect() {
  if (showing) return;
  showing = true;
  Grant(1);
  CollectAndGoOn();
  EventManager::Track("chest_click_collect");
}

void LevelReward::PressAd() {
  if (showing) return;
  MaxRewardedAd& video = MaxRewardedAd::instance();
  // Asked before the screen marks itself busy: without a video it only says "Loading ads".
  if (video.IsReady()) {
    showing = true;
    // Shared because both callbacks run after this function has returned and must see the same
    // value. The second one frees the buttons only if no reward has come; otherwise they stay
    // blocked while the collect animation leads on.
    auto rewarded = std::make_shared<bool>(false);
    video.ShowAd(
        [this, rewarded] {
          *rewarded = true;
          Grant(2);
          CollectAndGoOn();
        },
        RewardedAdReward::LevelReward, node(),
        // The video may end without a reward; the screen must then still lead on.
        [this, rewarded] {
          if (!*rewarded) showing = false;
        });
  } else {
    video.ShowAd(nullptr, RewardedAdReward::LevelReward);
  }
  EventManager::Track("chest_click_ad");
}

void ShowLevelReward() { PopUpManager::Show<LevelReward>(); }
void CloseLevelReward() { PopUpManager::Close<LevelReward>(); }

}  // namespace tw
