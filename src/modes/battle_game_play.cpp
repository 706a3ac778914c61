// Battle controller.
#include "modes/battle_game_play.h"

#include <algorithm>

#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_progress_manager.h"
#include "modes/battle_game_manager.h"
#include "modes/battle_game_play_ui.h"
#include "modes/battle_screens.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/random.h"
#include "player/common_util.h"
#include "services/event_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

int32_t BattleGamePlay::PointsFor(int32_t rate) { return rate >= kMaxRate ? 300 : 80 + 20 * rate; }

bool BattleGamePlay::FillGauge(float& gauge, int32_t& rate) {
  gauge += rate == 0 ? kFirstFill : kFill;
  if (gauge < kFull) return false;
  rate = std::min(kMaxRate, rate + 1);
  gauge = kFull;
  return true;
}

bool BattleGamePlay::DrainGauge(float& gauge, int32_t& rate, float dt) {
  if (gauge <= 0) return false;
  gauge -= dt * 100.f / static_cast<float>(14 - rate);
  if (gauge > 0) return false;
  // The step that empties the gauge resets it, also one landing exactly on 0: the next step finds the
  // gauge empty and drains no more, so this is the only step that can drop the rate.
  gauge = 0;
  rate = 1;
  return true;
}

BattleGamePlayUI* BattleGamePlay::UI() {
  if (!battleGamePlayUI) battleGamePlayUI = node()->GetBehaviourInChildren<BattleGamePlayUI>();
  return battleGamePlayUI;
}

void BattleGamePlay::Start() {
  isPlaying = true;
  int32_t map = BattleGameManager::instance().battleMap;
  auto data = GameProgressManager::instance().GetBattleLevelData(map);
  if (!data) {
    isPlaying = false;
    Log::Error("battle map " + std::to_string(map) + " has no layout; back home");
    if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
    return;
  }
  levelData = std::move(*data);
  if (GameBoardBuilder* b = GameBoardBuilder::Find()) {
    b->dealLevel = map;
    b->battleSprite = kBombSprite;
    b->CreatBoard(levelData);
  }
  EventManager::Track("battle_begin", Json{{"level", map}});
  Scheduler::FixedStep(node(), [this](float dt) { DrainGauges(dt); });
}

void BattleGamePlay::ChessOnPress(ChessItem* item, bool) {
  if (!item) return;
  GameBufferManager* tray = GameBufferManager::Find();
  GameBoardBuilder* board = GameBoardBuilder::Find();
  if (!tray || !board || !tray->CheckCanSurvival()) return;
  board->RemoveChess(item);
  tray->AddChess(item);
}

void BattleGamePlay::OnGameOver(bool isSuccess) {
  if (!isSuccess) {
    // A full tray is no loss in a battle: two tiles go back and play goes on.
    if (GameBufferManager* tray = GameBufferManager::Find()) tray->BattleReset();
    return;
  }
  if (GameBoardBuilder* b = GameBoardBuilder::Find()) b->CreatBoard(levelData);
}

void BattleGamePlay::AddAnger() {
  if (!FillGauge(angerValue, scoreRate)) return;
  if (BattleGamePlayUI* u = UI()) u->UpgradeRate(scoreRate);
}

void BattleGamePlay::AddAiAnger() { FillGauge(aiAngerValue, aiScoreRate); }

void BattleGamePlay::Break(Vec2) {
  // A triple still landing after the clock ran out scores nothing: the result has been taken.
  if (going_ && !isPlaying) return;
  AddAnger();
  myScore += PointsFor(scoreRate);
  if (BattleGamePlayUI* u = UI()) {
    u->SetMyScore(myScore);
    u->ShowMyGetScore();
  }
}

void BattleGamePlay::DrainGauges(float dt) {
  BattleGamePlayUI* u = UI();
  bool had = angerValue > 0;
  if (DrainGauge(angerValue, scoreRate, dt)) {
    if (u) {
      u->UpdateRate(1);
      u->SetupProgress(0);
    }
  } else if (had && u) {
    u->SetupProgress(angerValue / 100.f);
  }
  DrainGauge(aiAngerValue, aiScoreRate, dt);
}

void BattleGamePlay::Go() {
  if (going_) return;
  going_ = true;
  clock_ = Scheduler::Repeat(node(), 0.f, 1.f, [this] { TimeSub(); });
  AiScoreAdd();
}

void BattleGamePlay::TimeSub() {
  --leftTime;
  if (BattleGamePlayUI* u = UI()) u->SetTime(QORVCommonUtil::FormatTime2(std::max(0, leftTime)));
  if (leftTime > 0) return;
  clock_.Cancel();
  BattleOver();
}

void BattleGamePlay::AiScoreAdd() {
  // Owned by the screen: a wait under way when the battle screen goes ends with it.
  Scheduler::Delay(node(), Random::Range(kAiWaitMin, kAiWaitMax), [this] {
    AddAiAnger();
    aiScore += PointsFor(aiScoreRate);
    if (BattleGamePlayUI* u = UI()) {
      u->SetAiScore(aiScore);
      u->ShowAIGetScore();
    }
    if (isPlaying) AiScoreAdd();
  });
}

void BattleGamePlay::BattleOver() {
  isPlaying = false;
  if (GameManager::HasInstance())
    if (PopUpManager::instance()) ShowBattleResult(myScore, aiScore);
  OnBattleEnded.Raise(myScore >= aiScore, myScore, aiScore);
}

}  // namespace tw
