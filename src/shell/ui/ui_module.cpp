/*
 * Registers the controllers of the pop-up layer with the template system in one call, then lets
 * the reward pop-ups add their own, so start-up code needs only this single entry point for the
 * layer.
 */
#include "shell/ui/ui_module.h"

#include "platform/scroll_rect.h"
#include "platform/templates.h"
#include "shell/ui/alert.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/avatar_setup.h"
#include "shell/ui/collect_coin_anima.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/loading.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"

namespace tw {

void RegisterUiModule() {
  Templates::RegisterControllers<PopUpManager, ToastManager, Alert, Alert2, Alert3, Loading, ScrollRect,
                                 ButtonAudioListener, MusicButton, SoundButton, CollectCoinAnima,
                                 AvatarSetup>();
  RegisterRewardControllers();
}

}  // namespace tw
