// Game controller.
#include "core/game_manager.h"

#include <algorithm>
#include <numeric>

#include "core/guide_manager.h"
#include "core/init_manager.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/local_notification_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

// Keeps the player's level progress and creates and destroys the game screen, which gameUI refers
// to. Awake loads the stored level and then gives other managers callbacks that read it; OnDestroy
// withdraws them. The GameStart methods set the game type before building a screen, and building
// the normal one also ends the frame-rate sampling fed by Update. FinishGame advances the level
// and stores a new best. Without a running instance, the highest level comes from the settings,
// with 1 as the default.
int32_t GameManager::ReachedLevel() {
  return HasInstance() ? instance()->maxLevelID : SettingsStore::GetInt("Level-Index", 1);
}

void GameManager::Bind(Binder& b) {
  b.Optional("homeLayout", homeLayout);
  b.Optional("loadingUI", loadingUI);
  b.Optional("view1", view1);
  b.Optional("view2", view2);
  b.Optional("mainCanvas", mainCanvas);
}

void GameManager::Awake() {
  if (!RegisterSingleton()) return;
  // The level counters first: the ticket refill inside Init reads the highest level.
  maxLevelID = currentLevelID = SettingsStore::GetInt("Level-Index", 1);
  // These callbacks capture this object, so they must be withdrawn before it goes away.
  EventManager::SetLevelSource([this] { return currentLevelID; });
  MapManager::SetLevelSources([this] { return currentLevelID; }, [this] { return maxLevelID; });
  MaxAdManager::SetMaxLevelSource([this] { return maxLevelID; });
  Listen(MaxRewardedAd::OnNotReady, [this] { ShowToast(Localization::Get("Loading ads")); });
  InitManager::instance()->Init();
  if (Node* l = loadingUI.get()) l->SetActive(true);
  bool older = GameUserData::instance().IsInstallVersionOlder146();
  if (Node* v = view1.get()) v->SetActive(older);
  if (Node* v = view2.get()) v->SetActive(!older);
  // Known before the first frame too, for a level screen opened straight away.
  ChessFixLayout();
}

void GameManager::Start() { ChessFixLayout(); }

void GameManager::OnDestroy() {
  // An instance that failed to register never set the sources, so it must not clear those of the
  // registered one.
  if (!IsRegisteredSingleton()) return;
  EventManager::SetLevelSource(nullptr);
  MapManager::SetLevelSources(nullptr, nullptr);
  MaxAdManager::SetMaxLevelSource(nullptr);
  UnregisterSingleton();
}

// The board may take the full width or 60% of the height, whichever is smaller in canvas units. At
// canvas scale 1, a 1080 x 1920 screen gives min(1080, 1152) = 1080, so the width decides; at 1080
// x 1600 it is min(1080, 960) = 960 and the height decides.
float GameManager::ComputeBoardScale(float canvasScale, float screenW, float screenH) {
  return std::min(screenW / canvasScale, 0.6f * screenH / canvasScale) / GameConfigKey::BoardNormalWidth;
}

// Without a scene boardScale keeps its last value; without a canvas the factor counts as 1.
void GameManager::ChessFixLayout() {
  Scene* s = node()->scene();
  if (!s) return;
  Node* canvas = mainCanvas.get();
  float scale = canvas ? s->ScaleFactorOf(canvas) : 1.f;
  boardScale = ComputeBoardScale(scale, s->screenSize().x, s->screenSize().y);
}

void GameManager::Update(float dt) {
  if (!finishCheck) SampleFrame(dt);
}

void GameManager::SampleFrame(float frameSeconds) {
  if (finishCheck) return;
  ++count;
  deltaTime += frameSeconds;
  // A sample covers at least one second: 60 frames that add up to 1.0 s give 60.
  if (deltaTime >= 1.0f) {
    float sample = static_cast<float>(count) / deltaTime;
    // Holds the latest 30 samples. Once the list is full, sample 31 has index 30 and overwrites
    // entry 0, the oldest.
    if (fpsList.size() < 30)
      fpsList.push_back(sample);
    else
      fpsList[static_cast<size_t>(index % 30)] = sample;
    count = 0;
    deltaTime = 0;
    ++index;
  }
}

void GameManager::CheckFPS() {
  if (finishCheck) return;
  // Set before the empty test, so the check runs once even when there was nothing to average. It
  // also stops the sampling for good.
  finishCheck = true;
  if (fpsList.empty()) return;  // no sample: the phone is not marked slow
  float avg = std::accumulate(fpsList.begin(), fpsList.end(), 0.f) / static_cast<float>(fpsList.size());
  // An average of 49.9 marks the phone as slow; exactly 50 does not.
  isLowPhone = avg < 50.0f;
  Log::Info("Average FPS:" + std::to_string(avg));
}

void GameManager::GameStart() {
  currentGameType = GameType::normal;
  CreatGameUI();
}

// Unlike GameStart, which plays currentLevelID as it stands, this jumps to the highest level
// reached.
void GameManager::GameStartMax() {
  currentGameType = GameType::normal;
  currentLevelID = maxLevelID;
  CreatGameUI();
}

void GameManager::GameStartBattle() {
  currentGameType = GameType::battle;
  CreatGameBattleUI();
}

void GameManager::DestroyGameUI(bool immediately) {
  if (Node* g = gameUI.get()) {
    if (immediately)
      g->DestroyImmediate();
    else
      g->Destroy();
  }
  // Cleared in both cases, so gameUI reads as empty at once even if the node itself goes later.
  gameUI.reset();
}

void GameManager::ResetGame() {
  // Destroyed immediately so that the old and the new screen do not exist side by side, each with
  // its own singletons to register.
  DestroyGameUI(true);
  CreatGameUI();
}

void GameManager::ResetBattleGame() {
  DestroyGameUI(true);
  CreatGameBattleUI();
}

void GameManager::LeaveLevel(LeaveTo to) {
  CheckShowInterstitialAd();
  if (to == LeaveTo::Restart)
    ResetGame();
  else
    PauseBackHome();
}

void GameManager::PauseBackHome() {
  // GamePlayUI::PressPause can get here from a button on the very screen being closed, so the node
  // is not destroyed immediately.
  DestroyGameUI(false);
  if (Node* h = homeLayout.get()) h->SetActive(true);
  CheckShowUnlockTip();
}

void GameManager::CreatGameUI() {
  // Opening the first normal level ends the sampling, so the average covers only the time before
  // it.
  CheckFPS();
  if (Node* h = homeLayout.get()) h->SetActive(false);
  const std::string& name = GlobalConfig::GetGameConfig().show_banner_ad ? gamePlayPrefab : gamePlayPrefab2;
  Node* parent = mainCanvas ? mainCanvas.get() : node();
  Node* screen = Templates::Instantiate(name, parent);
  gameUI = NodeRef(screen);
  if (!screen) {
    // Without a level screen there is nothing to play: back to the home screen.
    Log::Error("level screen " + name + " could not be created");
    if (Node* h = homeLayout.get()) h->SetActive(true);
  }
}

void GameManager::CreatGameBattleUI() {
  if (Node* h = homeLayout.get()) h->SetActive(false);
  Node* parent = mainCanvas ? mainCanvas.get() : node();
  Node* screen = Templates::Instantiate(battlePrefab, parent);
  gameUI = NodeRef(screen);
  if (!screen) {
    Log::Error("battle screen " + battlePrefab + " could not be created");
    if (Node* h = homeLayout.get()) h->SetActive(true);
  }
}

void GameManager::FinishGame() {
  // Needs the level just finished, so it comes before the increment.
  GuideManager::SetMaxHelpFinish(currentLevelID);
  // Never past the last row of the table: every row lookup must stay inside it.
  int32_t last = std::max(1, MapManager::instance().LevelCount());
  // With 100 levels, finishing 99 gives 100, and finishing 100 stays at 100.
  currentLevelID = std::min(currentLevelID + 1, last);
  // Replaying an old level stores nothing: with a best of 20, finishing 5 only moves
  // currentLevelID to 6.
  if (maxLevelID < currentLevelID) {
    maxLevelID = currentLevelID;
    SettingsStore::SetInt("Level-Index", maxLevelID);
    OnMaxLevelChange.Raise();
    TaskManager::FinishTask(7, 1);
    if (maxLevelID == 10) EventManager::FinishLevel10();
  }
}

// Gives at most one notice per call, in a fixed order. A player at level 30 with counter 0 gets
// the battle notice first and the quick one on the next call. The limits 16, 26 and 36 match
// CanPlayBattle, CanPlayQuick and CanPlayLuck and have to change with them.
void GameManager::CheckShowUnlockTip() {
  int n = SettingsStore::GetInt(key, 0);
  int m = maxLevelID;
  // The notice's kinds, as CommonUnlockUI numbers them.
  constexpr int32_t kBattle = 0, kQuick = 1, kLuck = 2;
  int next = -1, type = 0;
  if (n <= 0 && m >= 16) {
    next = 1;
    type = kBattle;
  } else if (n <= 1 && m >= 26) {
    next = 2;
    type = kQuick;
  } else if (n <= 2 && m >= 36) {
    next = 3;
    type = kLuck;
  }
  if (next < 0) return;
  // The counter advances even when the manager decides not to show the notice.
  SettingsStore::SetInt(key, next);
  if (PopUpManager::instance()) ShowCommonUnlock(type);
}

void GameManager::CheckShowInterstitialAd() {
  if (MaxAdManager::ShouldShowInterstitialAd()) MaxInterstitialAd::instance().ShowAd();
}

void GameManager::ShowToast(const std::string& toastStr) {
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowToast(toastStr);
}

void GameManager::AskAndInvokeCheckNotificaiton() { LocalNotificationManager::RegisterNotifications(); }

void GameManager::OnApplicationPause(bool pause) {
  if (!pause) return;
  EventManager::ApplicationPause();
  Json params = Json::object();
  // An open game screen reports the level being played, otherwise the best level is sent under a
  // different name.
  if (gameUI)
    params["playing_level"] = currentLevelID;
  else
    params["max_level"] = maxLevelID;
  EventManager::Track("app_pause", params);
}

void GameManager::OnApplicationFocus(bool focus) {
  if (focus) EventManager::MarkLaunchEvent();
}

}  // namespace tw
