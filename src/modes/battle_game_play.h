// The battle controller on the level controller: taps go to board and tray, a full tray gives two
// tiles back, an emptied board is dealt again; triples score by a combo rate that a gauge raises and
// time drains; a simulated opponent scores on random waits; after the clock the result opens.
#pragma once
#include <cstdint>

#include "core/base_game_play.h"
#include "platform/event.h"
#include "platform/scheduler.h"

namespace tw {

class BattleGamePlayUI;

class BattleGamePlay : public BaseGamePlay {
 public:
  static constexpr const char* kTypeName = "BattleGamePlay";
  static constexpr int32_t kBattleSeconds = 60;
  static constexpr int32_t kMaxRate = 10;
  static constexpr float kFirstFill = 100.f, kFill = 34.f, kFull = 100.f;
  static constexpr float kAiWaitMin = 1.f, kAiWaitMax = 5.f;
  // The bomb tiles' picture: a battle deals them only when the board has one.
  static constexpr const char* kBombSprite = "emoji/1F4A3";

  BattleGamePlayUI* battleGamePlayUI = nullptr;
  int32_t myScore = 0;
  int32_t aiScore = 0;
  int32_t leftTime = kBattleSeconds;
  int32_t scoreRate = 0;
  float angerValue = 0;
  int32_t aiScoreRate = 0;
  float aiAngerValue = 0;

  // Raised when the clock ends a battle: won (a tie is a win), the player's and the opponent's points.
  static inline Event<bool, int32_t, int32_t> OnBattleEnded;

  void Start() override;

  void ChessOnPress(ChessItem* item, bool isTip) override;
  void OnGameOver(bool isSuccess) override;
  void Break(Vec2 pos) override;

  // Starts the clock and the opponent (the screen's intro calls it once).
  void Go();
  void TimeSub();
  void AiScoreAdd();
  void BattleOver();
  void AddAnger();
  void AddAiAnger();

  bool going() const { return going_; }

  // Points for a triple scored at `rate`.
  static int32_t PointsFor(int32_t rate);
  // The gauge rule of both sides for one triple: true when the rate rose (the gauge is then full).
  static bool FillGauge(float& gauge, int32_t& rate);
  // One drain step of `dt` seconds; true when it emptied the gauge and reset the rate to 1.
  static bool DrainGauge(float& gauge, int32_t& rate, float dt);

 private:
  BattleGamePlayUI* UI();
  void DrainGauges(float dt);
  TimerHandle clock_;
  bool going_ = false;
};

}  // namespace tw
