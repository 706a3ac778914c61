// The level controller: starts the level, forwards taps to board and tray, ends the level once.
#pragma once
#include <functional>
#include <optional>

#include "core/rules/level_layout.h"
#include "core/scene_singleton.h"
#include "platform/event.h"

namespace tw {

class ChessItem;

class BaseGamePlay : public SceneSingleton<BaseGamePlay> {
 public:
  static constexpr const char* kTypeName = "BaseGamePlay";

  GamePlayData levelData;
  bool isPlaying = false;

  // Raised when a level ends, with true for a win (the test bot and --autoplay listen).
  static inline Event<bool> OnLevelEnded;

  void Awake() override;
  void Start() override;
  void OnDestroy() override { UnregisterSingleton(); }

  virtual void ChessOnPress(ChessItem* item, bool isTip);
  virtual void OnGameOver(bool isSuccess);
  virtual void Break(Vec2 pos);
  void PlayStart();
  // The guide's first lesson ends with the first triple.
  void FinishHelp1() {}
  // The guide's progress value: the last tutorial level won ("Help-").
  static int GuideProgress();
  static bool CheckOverlap(ChessItem* chessItem);

  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace tw
