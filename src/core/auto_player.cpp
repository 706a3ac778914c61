// Test bot.
#include "core/auto_player.h"

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/rules/bot.h"
#include "platform/engine.h"

namespace tw {

void AutoPlayer::Awake() {
  if (!RegisterSingleton()) return;
  Listen(BaseGamePlay::OnLevelEnded, [this](bool won) {
    ++finished_;
    int level = GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 0;
    if (report) report("level " + std::to_string(level) + (won ? " won" : " lost"));
    if (quitWhenDone)
      if (Engine* e = Engine::Current()) e->RequestQuit();
  });
}

int AutoPlayer::ChooseTile() {
  GameBoardBuilder* b = GameBoardBuilder::HasInstance() ? GameBoardBuilder::instance() : nullptr;
  GameBufferManager* t = GameBufferManager::HasInstance() ? GameBufferManager::instance() : nullptr;
  if (!b || !t) return -1;
  rules::PlayState state(b->board, t->tray);
  return rules::ChooseTap(state);
}

bool AutoPlayer::TapNodeCentre(Node* node) {
  Engine* e = Engine::Current();
  if (!e || !node || !node->activeInHierarchy()) return false;
  Vec2 mn = node->RectMin(), sz = node->RectSize();
  Vec2 screen = e->input().WorldToScreen(node->LocalToWorld(mn + sz * 0.5f));
  e->PushEvent({InputEvent::Type::PointerDown, screen});
  e->PushEvent({InputEvent::Type::PointerUp, screen});
  return true;
}

void AutoPlayer::Update(float dt) {
  wait_ -= dt;
  if (wait_ > 0) return;
  BaseGamePlay* play = BaseGamePlay::HasInstance() ? BaseGamePlay::instance() : nullptr;
  GameBoardBuilder* b = GameBoardBuilder::HasInstance() ? GameBoardBuilder::instance() : nullptr;
  if (!play || !play->isPlaying || !b || b->arriving()) return;
  int tile = ChooseTile();
  if (tile < 0) return;
  if (ChessItem* c = b->Item(tile)) {
    TapNodeCentre(c->node());
    wait_ = tapInterval;
  }
}

}  // namespace tw
