// The game controller: where the player is (levels, game type, open game screen), creating and
// destroying the game screen, the board scale, the frame-rate check and the feature-unlock notices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_type.h"
#include "platform/event.h"
#include "platform/scene_singleton.h"

namespace tw {

class PopUpManager;

// Where a result or pause screen takes the player when they leave the level.
enum class LeaveTo { Restart, Home };

class GameManager : public SceneSingleton<GameManager> {
 public:
  static constexpr const char* kTypeName = "GameManager";

  int32_t maxLevelID = 1;
  int32_t currentLevelID = 1;
  NodeRef homeLayout;  // the home screen with its tabs; hidden while a game screen is open
  NodeRef loadingUI;
  NodeRef view1, view2;
  std::string gamePlayPrefab = "GamePlay";    // with room for a banner
  std::string gamePlayPrefab2 = "GamePlay2";  // without
  std::string battlePrefab = "BattleGame";
  NodeRef mainCanvas;
  static inline float boardScale = 1.f;
  bool isLowPhone = false;
  static inline GameType currentGameType = GameType::normal;
  static inline Event<> OnMaxLevelChange;
  int32_t count = 0;
  float deltaTime = 0;
  std::vector<float> fpsList;
  int32_t index = 0;
  bool finishCheck = false;
  NodeRef gameUI;
  static constexpr const char* key = "UnlockTipIndex";

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationFocus(bool focus) override;

  void GameStart();
  void GameStartMax();
  void GameStartBattle();
  void ResetGame();
  void ResetBattleGame();
  void PauseBackHome();
  // The one way out of a level from its result and pause screens: the interstitial's chance, then a
  // fresh board of the same level or the home page.
  void LeaveLevel(LeaveTo to);
  void FinishGame();
  void CheckShowUnlockTip();
  void CheckShowInterstitialAd();
  void ShowToast(const std::string& toastStr);
  void AskAndInvokeCheckNotificaiton();
  // The highest level reached: the controller's while it runs, else the stored one.
  static int32_t ReachedLevel();
  bool CanPlayBattle() const { return maxLevelID > 15; }
  bool CanPlayQuick() const { return maxLevelID > 25; }
  bool CanPlayLuck() const { return maxLevelID > 35; }

  // One frame of the frame-rate sampler (public for tests).
  void SampleFrame(float frameSeconds);
  void CheckFPS();
  // boardScale from the main canvas's scale factor and the screen size in pixels.
  static float ComputeBoardScale(float canvasScale, float screenW, float screenH);
  void ChessFixLayout();

 private:
  void CreatGameUI();
  void CreatGameBattleUI();
  void DestroyGameUI(bool immediately);
};

}  // namespace tw
