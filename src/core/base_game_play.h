// The level controller: starts the level, forwards taps to board and tray, counts the seconds played,
// turns quick series of triples into piggy-bank coins and ends the level once.
#pragma once
#include <cstdint>
#include <vector>

#include "core/rules/level_layout.h"
#include "platform/event.h"
#include "platform/scene_singleton.h"

namespace tw {

class ChessItem;
class GamePlayUI;
class ScoreProgress;

class BaseGamePlay : public ScreenSingleton<BaseGamePlay> {
 public:
  static constexpr const char* kTypeName = "BaseGamePlay";

  GamePlayData levelData;
  bool isPlaying = false;
  static constexpr const char* dayGridKey = "DayGridKey";
  static constexpr const char* dayGridCountKey = "DayGridCountKey";
  int32_t playTime = 0;
  int32_t enableTimes = 0;
  std::vector<int32_t> breakTime;

  // The piggy-bank bonus: kPiggyTriples triples within kPiggyWindow seconds, at most kPiggyMaxBonus times.
  static constexpr int kPiggyTriples = 5;
  static constexpr int32_t kPiggyWindow = 60;
  static constexpr int32_t kPiggyMaxBonus = 3;
  static constexpr int kDailyGridOffers = 5;

  // Raised when a level ends, with true for a win (the test bot and --autoplay listen).
  static inline Event<bool> OnLevelEnded;
  // The level that ended last: the win is stored (and the level counter moved on) before it is told.
  static inline int32_t endedLevel = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override { UnregisterSingleton(); }

  virtual void ChessOnPress(ChessItem* item, bool isTip);
  virtual void OnGameOver(bool isSuccess);
  virtual void Break(Vec2 pos);

  // Starts the level; the slot offer calls it when the player has chosen. A second call does nothing.
  void PlayStart();
  // Opens the daily eighth-slot offer before the level when it is due; true when the level now waits for it.
  bool CheckShowPregetGrid();
  void CheckNewMap();
  void TimeAdd() { ++playTime; }

  // The guide's progress value: the last tutorial level won ("Help-").
  static int GuideProgress();
  static bool CheckOverlap(ChessItem* chessItem);

  // The level screen's controls and star bar (absent on screens without them).
  GamePlayUI* ui() const;
  ScoreProgress* scoreProgress() const;

  bool started() const { return started_; }

  // ---- Guide call sites -------------------------------------------------------------------------
  // The tutorial's GuideManager answers these; until it lands no lesson runs and every tap may move.
  // From the tray on every cleared triple: the first lesson ends (GuideManager::FinishHelp1).
  void FinishHelp1();
  // Whether a tapped tile may move (GuideManager::ChessCanTap).
  static bool GuideChessCanTap(ChessItem* item);
  // At level start (GuideManager::CheckWithStart) and after every accepted tap (CheckWithPush).
  static void GuideCheckWithStart();
  static void GuideCheckWithPush();
  // A lesson is on screen (GuideManager::isHelping); a prop used during it ends it (FinishHelp, then
  // isHelping = false).
  static bool GuideIsHelping();
  static void GuideFinishPropLesson();

 private:
  // Notes a triple for the piggy bank; true when it completes a bonus.
  bool NoteTripleForPiggyBank();
  bool started_ = false;
};

}  // namespace tw
