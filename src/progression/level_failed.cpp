// Loss screen.
#include "progression/level_failed.h"

#include "core/game_buffer_manager.h"
#include "platform/scheduler.h"
#include "platform/tween.h"
#include "progression/maps/map_manager.h"
#include "progression/result_screen_util.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

using namespace result_ui;

// Gives the player three ways on after a loss: revive for a rewarded video, restart, or go home.
// Start waits 0.3 s before ShowMrecAd brings up the ad, the revive text and the level title.
// PressAd leads to Reward, which closes the screen and resumes the game, while the other two
// buttons leave through LeaveOnce on the same leaving_ flag. With level_fail_type 1 the template,
// the scale and the ad go together, and CloseLevelFailed hides the ad again.
void LevelFailed::Bind(Binder& b) {
  b.Optional("levelText", levelText);
  b.Optional("reviveDesc", reviveDesc);
  b("adBtn", adBtn);
  b("restartBtn", restartBtn);
  b("closeBtn", closeBtn);
}

void LevelFailed::Awake() {
  if (Node* d = reviveDesc.get()) d->opacity = 0.f;
  OnClick(adBtn, [this] { PressAd(); });
  OnClick(restartBtn, [this] { PressRestart(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

void LevelFailed::Start() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1)
    node()->scale = {kMrecScreenScale, kMrecScreenScale};
  Scheduler::Delay(node(), 0.3f, [this] { ShowMrecAd(); });
}

void LevelFailed::ShowMrecAd() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1 && MaxAdManager::ShouldShowMrecAd())
    MaxMrecAd::instance().ShowAd();
  if (Node* d = reviveDesc.get()) Tweens::FadeGroup(d, 1.f, 0.3f);
  // A loss does not advance: this is the level just lost.
  SetText(levelText, MapManager::instance().CurrentLevelTitle());
}

void LevelFailed::PressAd() {
  // The flag is only tested here and set in Reward, so a video that ends without a reward leaves
  // restart and close working.
  if (leaving_) return;
  EventManager::TrackWithLevel("level_fail_continue");
  // Owned by this screen: a reward that lands after it closed calls nothing.
  MaxRewardedAd::instance().ShowAd([this] { Reward(); }, RewardedAdReward::LevelFailContinue, node());
}

void LevelFailed::Reward() {
  // Restart or close may have been taken while the video was pending; the late reward then revives
  // nothing.
  if (leaving_) return;
  leaving_ = true;
  if (PopUpManager::instance()) CloseLevelFailed();
  if (auto* found = GameBufferManager::Find()) found->Resurgence();
}

void LevelFailed::PressRestart() {
  if (LeaveOnce(leaving_, LeaveTo::Restart, &CloseLevelFailed))
    EventManager::TrackWithLevel("level_fail_restart");
}

void LevelFailed::PressClose() {
  if (LeaveOnce(leaving_, LeaveTo::Home, &CloseLevelFailed)) EventManager::TrackWithLevel("level_fail_close");
}

void ShowLevelFailed() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1)
    PopUpManager::UseTemplate<LevelFailed>("LevelFailed2");
  PopUpManager::Show<LevelFailed>();
}

void CloseLevelFailed() {
  if (GlobalConfig::GetGameConfig().level_fail_type == 1 && MaxMrecAd::HasInstance())
    MaxMrecAd::instance().HiddenAd();
  PopUpManager::Close<LevelFailed>();
}

}  // namespace tw
