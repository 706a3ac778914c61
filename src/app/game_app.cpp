// Game start-up.
#include "app/game_app.h"

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/guide_manager.h"
#include "core/init_manager.h"
#include "core/loading_manager.h"
#include "core/score_progress.h"
#include "modes/fast_eliminate.h"
#include "modes/party_ui.h"
#include "modes/luck_solt.h"
#include "modes/battle_game_play.h"
#include "modes/battle_game_play_ui.h"
#include "modes/battle_screens.h"
#include "modes/battle_pass_ui.h"
#include "modes/leaderboard.h"
#include "modes/push_game_play.h"
#include "platform/singleton.h"
#include "platform/scroll_rect.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/collect_anima.h"
#include "player/theme_manager.h"
#include "progression/game_pause.h"
#include "progression/level_failed.h"
#include "progression/level_reward.h"
#include "progression/level_success.h"
#include "progression/map_manager.h"
#include "progression/map_ui.h"
#include "progression/treasure.h"
#include "services/local_notification_manager.h"
#include "shell/alert.h"
#include "shell/attire.h"
#include "shell/audio_manager.h"
#include "shell/header_ui.h"
#include "shell/home_help.h"
#include "shell/home_layout.h"
#include "shell/home_ui.h"
#include "shell/loading.h"
#include "shell/profile.h"
#include "shell/skin_list.h"
#include "shell/collect_coin_anima.h"
#include "shell/common_reward.h"
#include "shell/piggy_bank.h"
#include "shell/pop_up_manager.h"
#include "shell/shop.h"
#include "shell/settings_ui.h"
#include "shell/task_ui.h"
#include "shell/toast_manager.h"

namespace tw {

// Ties the game's controller classes to the names that screen templates use, then brings up the
// first screen and, at the end, resets the singletons. Registration has to come before any
// template that needs these controllers is instantiated, which is why Boot does it first. A
// program that opens templates without Boot has to call RegisterControllers itself, as the
// template fuzz target does.
void GameApp::RegisterControllers() {
  // The class and the string are separate arguments that the compiler does not compare, so a
  // misspelt name still builds. Each string here repeats its class name exactly; renaming a class
  // means changing its string and the templates that use it together.
  Templates::RegisterController<GameManager>("GameManager");
  Templates::RegisterController<LoadingManager>("LoadingManager");
  Templates::RegisterController<LocalNotificationManager>("LocalNotificationManager");
  Templates::RegisterController<HomeUI>("HomeUI");
  Templates::RegisterController<HomeLayout>("HomeLayout");
  Templates::RegisterController<TabItem>("TabItem");
  Templates::RegisterController<HeaderUI>("HeaderUI");
  Templates::RegisterController<Settings>("Settings");
  Templates::RegisterController<MusicButton>("MusicButton");
  Templates::RegisterController<SoundButton>("SoundButton");
  Templates::RegisterController<ButtonAudioListener>("ButtonAudioListener");
  Templates::RegisterController<ScrollRect>("ScrollRect");
  Templates::RegisterController<PopUpManager>("PopUpManager");
  Templates::RegisterController<ToastManager>("ToastManager");
  // The three alerts are separate classes with a name each, so a template picks its variant by
  // name alone.
  Templates::RegisterController<Alert>("Alert");
  Templates::RegisterController<Alert2>("Alert2");
  Templates::RegisterController<Alert3>("Alert3");
  Templates::RegisterController<Loading>("Loading");
  Templates::RegisterController<BaseGamePlay>("BaseGamePlay");
  Templates::RegisterController<GamePlayUI>("GamePlayUI");
  Templates::RegisterController<ScoreProgress>("ScoreProgress");
  Templates::RegisterController<GameBoardBuilder>("GameBoardBuilder");
  Templates::RegisterController<GameBufferManager>("GameBufferManager");
  Templates::RegisterController<ChessItem>("ChessItem");
  Templates::RegisterController<GuideManager>("GuideManager");
  Templates::RegisterController<GuideShadow>("GuideShadow");
  Templates::RegisterController<HomeHelp>("HomeHelp");
  // Some screens register their controllers through a function of their own. These calls belong to
  // the same step: without one, its group would be absent when Boot instantiates the first screen,
  // and so for the screens opened later.
  RegisterMapControllers();
  Templates::RegisterController<LevelSuccess>("LevelSuccess");
  Templates::RegisterController<LevelFailed>("LevelFailed");
  Templates::RegisterController<LevelReward>("LevelReward");
  Templates::RegisterController<Treasure>("Treasure");
  Templates::RegisterController<CollectAnima>("CollectAnima");
  Templates::RegisterController<GamePause>("GamePause");
  Templates::RegisterController<PushGamePlay>("PushGamePlay");
  Templates::RegisterController<PushChess>("PushChess");
  Templates::RegisterController<PartyUI>("PartyUI");
  Templates::RegisterController<PartyTreasure>("PartyTreasure");
  Templates::RegisterController<FastEliminate>("FastEliminate");
  Templates::RegisterController<FastEliminateManager>("FastEliminateManager");
  Templates::RegisterController<FastBufferManager>("FastBufferManager");
  Templates::RegisterController<FastChessItem>("FastChessItem");
  Templates::RegisterController<BattleGamePlay>("BattleGamePlay");
  Templates::RegisterController<BattleGamePlayUI>("BattleGamePlayUI");
  Templates::RegisterController<BattleUI>("BattleUI");
  Templates::RegisterController<BattleMatching>("BattleMatching");
  Templates::RegisterController<BattleTicket>("BattleTicket");
  Templates::RegisterController<BattleResult>("BattleResult");
  Templates::RegisterController<BattlePassUI>("BattlePassUI");
  Templates::RegisterController<BattlePassCell>("BattlePassCell");
  Templates::RegisterController<Leaderboard>("Leaderboard");
  Templates::RegisterController<LeaderboardCell>("LeaderboardCell");
  // Skins, profile, attire and the luck screen follow the same grouped pattern, as do rewards,
  // shop and tasks below.
  RegisterSkinControllers();
  RegisterProfileControllers();
  RegisterAttireControllers();
  RegisterLuckSoltControllers();
  Templates::RegisterController<CollectCoinAnima>("CollectCoinAnima");
  Templates::RegisterController<PiggyBank>("PiggyBank");
  RegisterRewardControllers();
  RegisterShopControllers();
  RegisterTaskControllers();
}

// Runs in a fixed order: controllers, then the audio manager, then the first screen. The
// instance() call discards its result because it is made only for what the first access sets off.
Node* GameApp::Boot(Engine& engine) {
  RegisterControllers();
  // A map's background opens with the map; the themes cannot see the maps themselves.
  // Reads the player's sound switches and starts the music.
  AudioManager::instance();
  // The screen hangs directly under the root of the engine's scene. The node goes back to the
  // caller exactly as Instantiate gives it, and that can be null, so the caller should test it
  // before use.
  return Templates::Instantiate("StartScreen", engine.scene().root());
}

// Resets the singletons but does not touch the controller registrations or destroy a screen. The
// template fuzz target depends on this: it registers once, then for each input destroys its
// screen, calls Shutdown while the scene still exists, and instantiates again for the next input
// without registering anew.
void GameApp::Shutdown() {
  Singletons::ResetAll();
}

}  // namespace tw
