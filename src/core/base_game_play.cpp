// Level controller.
#include "core/base_game_play.h"

#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_progress_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "services/event_manager.h"

namespace tw {

void BaseGamePlay::Awake() { RegisterSingleton(); }

void BaseGamePlay::Start() { PlayStart(); }

int BaseGamePlay::GuideProgress() { return SettingsStore::GetInt("Help-", 0); }

void BaseGamePlay::PlayStart() {
  isPlaying = true;
  auto data = GameProgressManager::instance().GetNowLevelData();
  if (!data) {
    // No board, no level: back to the home screen.
    if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
    return;
  }
  levelData = std::move(*data);
  if (GameBoardBuilder* b = GameBoardBuilder::instance()) b->CreatBoard(levelData);
  started_ = true;
  EventManager::TrackWithLevel("level_begin");
}

void BaseGamePlay::ChessOnPress(ChessItem* item, bool isTip) {
  if (!item) return;
  GameBufferManager* tray = GameBufferManager::instance();
  GameBoardBuilder* board = GameBoardBuilder::instance();
  if (!tray || !board || !tray->CheckCanSurvival()) return;
  board->RemoveChess(item);
  tray->AddChess(item);
}

void BaseGamePlay::OnGameOver(bool isSuccess) {
  if (!isPlaying) return;
  isPlaying = false;
  int level = GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 1;
  Log::Info("level " + std::to_string(level) + (isSuccess ? " won" : " lost"));
  EventManager::TrackWithLevel(isSuccess ? "level_completed" : "level_fail");
  OnLevelEnded.Raise(isSuccess);
}

void BaseGamePlay::Break(Vec2) {}

bool BaseGamePlay::CheckOverlap(ChessItem* chessItem) {
  Engine* e = Engine::Current();
  if (!e || !chessItem || !chessItem->node()->collider) return false;
  Node* n = chessItem->node();
  Vec2 s = n->LossyScale();
  auto hits = e->scene().OverlapBox(n->LocalToWorld(n->collider->offset),
                                    {n->collider->size.x * s.x, n->collider->size.y * s.y});
  int gathered = 0;
  for (Node* h : hits) {
    if (++gathered > 20) break;
    if (ChessItem* other = h->GetBehaviour<ChessItem>(); other && other->layoutIndex > chessItem->layoutIndex)
      return true;
  }
  return false;
}

}  // namespace tw
