// Board screen.
#include "core/game_board_builder.h"

#include <algorithm>
#include <map>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_manager.h"
#include "core/rules/deal.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/templates.h"
#include "player/theme_manager.h"
#include "progression/maps/map_manager.h"

namespace tw {

void GameBoardBuilder::Bind(Binder& b) { b("boardT", boardT); }

void GameBoardBuilder::Awake() {
  if (!RegisterSingleton()) return;
  chessSprite = ThemeManager::instance().CurrentChessSkin();
}

void GameBoardBuilder::Start() {
  Listen(ThemeManager::OnChessSkinUpdated, [this] { ChessSkinChange(); });
}

bool GameBoardBuilder::lowPhone() const {
  GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr;
  return gm && gm->isLowPhone;
}

ChessItem* GameBoardBuilder::Item(int tileIndex) const {
  if (tileIndex < 0 || tileIndex >= static_cast<int>(items_.size())) return nullptr;
  // A living tile node keeps its controller (controllers go only with their node).
  return items_[static_cast<size_t>(tileIndex)].get() ? chess_[static_cast<size_t>(tileIndex)] : nullptr;
}

std::vector<ChessItem*> GameBoardBuilder::allChessObjs() const {
  std::vector<ChessItem*> out;
  for (int32_t i : board.order())
    if (ChessItem* c = Item(i)) out.push_back(c);
  return out;
}

std::string GameBoardBuilder::PictureOf(int32_t kind) const {
  if (kind == rules::kBombKind) return battleSprite.value_or("emoji/1F4A3");
  if (kind < 1 || kind > static_cast<int32_t>(pictures_.size()) || chessSprite.empty()) return "shape/rect";
  return chessSprite[static_cast<size_t>(pictures_[static_cast<size_t>(kind - 1)]) % chessSprite.size()];
}

void GameBoardBuilder::CreatBoard(const GamePlayData& playData) {
  Node* parent = boardT.get();
  if (!parent) return;
  parent->scale = {GameManager::boardScale, GameManager::boardScale};
  chessSprite = ThemeManager::instance().CurrentChessSkin();

  GameManager* gm = GameManager::instance();
  bool battle = GameManager::currentGameType == GameType::battle;
  int32_t level = dealLevel.value_or(gm ? gm->currentLevelID : 1);
  rules::DealRequest req;
  req.pictureCount = static_cast<int>(chessSprite.size());
  const auto& maps = MapManager::instance();
  // Only a level below the table's row count takes its row; otherwise every picture is used.
  if (level >= 1 && level < maps.LevelCount()) req.difficulty = maps.RowOf(level).Difficulty;
  req.battle = battle;
  req.bombs = battleSprite.has_value();
  req.guideProgress = BaseGamePlay::GuideProgress();
  req.cover = lowPhone() ? rules::CoverMethod::kPositionKeys : rules::CoverMethod::kBoxes;
  auto places = rules::BoardPlaces(playData);
  rules::DealResult deal = rules::CreatBoard(places, req, Random::Stream());
  board = std::move(deal.board);
  pictures_ = std::move(deal.pictures);

  for (auto& r : items_)
    if (Node* n = r.get()) n->DestroyImmediate();
  items_.clear();
  chess_.clear();
  for (int i = 0; i < board.TileTotal(); ++i) {
    Node* n = Templates::Instantiate(chessPrefab, parent);
    if (!n) return;
    ChessItem* c = n->GetBehaviour<ChessItem>();
    const rules::Tile& t = board.tile(i);
    c->tileIndex = i;
    if (t.isBattle())
      c->SetupWithBattle(PictureOf(t.id));
    else
      c->SetupWithId(t.id, PictureOf(t.id));
    n->SetActive(false);
    items_.push_back(NodeRef(n));
    chess_.push_back(c);
  }
  SyncPlaces();
  if (level != 1) {
    ApplyCover();
    LayoutAnima();
  } else {
    for (auto& r : items_)
      if (Node* n = r.get()) {
        n->GetBehaviour<ChessItem>()->MoveToPos();
        n->SetActive(true);
      }
    DisableCoverChess();
  }
}

void GameBoardBuilder::SyncPlaces() {
  const auto& order = board.order();
  std::map<std::pair<int32_t, int32_t>, int> pile;  // tiles seen so far at each exact place
  for (size_t k = 0; k < order.size(); ++k) {
    ChessItem* c = Item(order[k]);
    if (!c) continue;
    const rules::Tile& t = board.tile(order[k]);
    c->SetupWithPositionList(t.x, t.y, 0);
    c->layoutIndex = t.layer;
    // Board order is bottom layer first, so the tiles counted so far lie beneath this one.
    c->SetStackDepth(pile[{t.x, t.y}]++);
  }
  // Drawing order equals board order; tiles elsewhere are not under the board node.
  Node* parent = boardT.get();
  if (!parent) return;
  for (size_t k = 0; k < order.size(); ++k)
    if (ChessItem* c = Item(order[k]); c && c->node()->parent() == parent) c->node()->SetAsLastSibling();
}

void GameBoardBuilder::ApplyCover() {
  for (int32_t i : board.order())
    if (ChessItem* c = Item(i)) {
      if (board.able(i))
        c->SetEnable();
      else
        c->SetDisable();
    }
}

void GameBoardBuilder::ApplyFrameCover() {
  const auto& order = board.order();
  // The test runs again only when a tile moved, arrived, left or changed layer or box; otherwise
  // the shades of the last frame stand. A tile gone since keeps its last probe, as it always did.
  bool changed = probes_.size() != order.size();
  probes_.resize(order.size());
  covered_.resize(order.size());
  frame_.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    ChessItem* c = frame_[k] = Item(order[k]);
    if (!c) continue;
    Node* n = c->node();
    rules::CoverProbe p{n->position.x, n->position.y, c->layoutIndex,
                        n->activeSelf() && n->collider && n->collider->enabled};
    rules::CoverProbe& old = probes_[k];
    if (!(p.x == old.x && p.y == old.y && p.layer == old.layer && p.box == old.box)) {
      changed = true;
      old = p;
    }
  }
  if (changed) tester_.Compute(probes_, covered_);
  for (size_t k = 0; k < order.size(); ++k)
    if (ChessItem* c = frame_[k]) c->SetCovered(covered_[k] != 0);
}

void GameBoardBuilder::DisableCoverChess() {
  if (lowPhone()) {
    board.DisableCoverChess();
    ApplyCover();
  } else {
    ApplyFrameCover();
  }
}

void GameBoardBuilder::Update(float) {
  // On normal phones the cover follows the tiles as they move, every frame.
  if (!lowPhone() && !items_.empty()) ApplyFrameCover();
}

void GameBoardBuilder::RemoveChess(ChessItem* chess) {
  if (!chess) return;
  board.RemoveChess(chess->tileIndex, !guideHelping);
  if (!guideHelping) DisableCoverChess();
}

void GameBoardBuilder::CheckWin() {
  if (board.Empty())
    if (BaseGamePlay* play = BaseGamePlay::Find()) play->OnGameOver(true);
}

void GameBoardBuilder::RecallChess(ChessItem* chessItem) {
  if (!chessItem) return;
  // The tray's rules may already have put the tile back; the board's state is the judge.
  if (!board.OnBoard(chessItem->tileIndex)) board.RecallChess(chessItem->tileIndex);
  Node* n = chessItem->node();
  if (Node* parent = boardT.get()) n->SetParentAnchored(parent, parent->pivot);
  n->SetActive(true);
  SyncPlaces();
  chessItem->MoveToPosAnima();
  chessItem->SetButtonEnable();
  DisableCoverChess();
}

void GameBoardBuilder::AutoTip(int firstId, int collectionCount) {
  BaseGamePlay* play = BaseGamePlay::Find();
  if (!play) return;
  for (int32_t i : board.AutoTipTiles(firstId, collectionCount))
    if (ChessItem* c = Item(i)) play->ChessOnPress(c, true);
}

void GameBoardBuilder::RandomAllChess(bool isInit, bool anima) {
  // A fresh deal shuffles inside the deal rules; this is the exchange and the battle's return.
  (void)isInit;
  board.RandomAllChess(Random::Stream());
  SyncPlaces();
  ApplyCover();
  if (anima) {
    // The tiles glide from their old places to their new ones: the board never goes blank.
    arriving_ = true;
    for (int32_t i : board.order())
      if (ChessItem* c = Item(i)) {
        c->node()->SetActive(true);
        Tweens::LocalMove(c->node(), {static_cast<float>(c->pos[0]), static_cast<float>(c->pos[1])}, 0.4f)
            .SetEase(Ease::OutCubic);
      }
    Scheduler::Delay(node(), 0.4f, [this] { arriving_ = false; });
  } else {
    for (int32_t i : board.order())
      if (ChessItem* c = Item(i)) c->node()->SetActive(false);
    for (int32_t i : board.order())
      if (ChessItem* c = Item(i)) {
        c->MoveToPos();
        c->node()->SetActive(true);
      }
  }
}

void GameBoardBuilder::BattleResurgence(const std::vector<int32_t>& trayTiles) {
  Node* parent = boardT.get();
  for (int32_t t : trayTiles)
    if (ChessItem* c = Item(t)) {
      if (parent) {
        c->node()->SetParentAnchored(parent, parent->pivot);
      }
      c->SetButtonEnable();
    }
  SyncPlaces();
  for (int32_t i : board.order())
    if (ChessItem* c = Item(i)) c->node()->SetActive(false);
  ApplyCover();
  LayoutAnima();
}

void GameBoardBuilder::ChessSkinChange() {
  chessSprite = ThemeManager::instance().CurrentChessSkin();
  // The new selection keeps the board's kind count K, also in a battle: drawing the row's difficulty
  // again (less 3 to 5 in a battle) could give fewer pictures than kinds, and kinds above the new K
  // would then share a picture with others.
  auto sel = rules::SelectPictures(static_cast<int>(chessSprite.size()), static_cast<int>(pictures_.size()),
                                   false, Random::Stream());
  int k = static_cast<int>(sel.size());
  if (k == 0) return;
  // Picture P[id mod K] (the rule helper): kinds may take other pictures than before.
  std::vector<int32_t> byKind(static_cast<size_t>(k));
  for (int kind = 1; kind <= k; ++kind)
    byKind[static_cast<size_t>(kind - 1)] = rules::SkinChangePicture(kind, sel);
  pictures_ = std::move(byKind);
  for (int i = 0; i < TileTotal(); ++i) {
    ChessItem* c = Item(i);
    if (!c || c->isBattle) continue;
    int32_t picture = rules::SkinChangePicture(c->id, sel);
    if (picture >= 0) c->ChangeSprite(chessSprite[static_cast<size_t>(picture) % chessSprite.size()]);
  }
}

void GameBoardBuilder::LayoutAnima() {
  const Vec2 screen = CanvasScreen(node());
  const float w = screen.x, h = screen.y;
  std::map<int32_t, std::vector<int32_t>> byLayer;
  for (int32_t i : board.order()) byLayer[board.tile(i).layer].push_back(i);
  arriving_ = true;
  TimedSequence seq;
  seq.Wait(0.3f);
  for (auto& [layer, tiles] : byLayer) {
    std::vector<int32_t> layerTiles = tiles;
    seq.Call([this, layerTiles, w, h] {
      for (int32_t i : layerTiles)
        if (ChessItem* c = Item(i); c && board.OnBoard(i)) {
          c->OriginAnima(w, h);
          c->node()->SetActive(true);
        }
    });
    seq.Wait(0.1f);
  }
  seq.Wait(0.4f).Call([this] { arriving_ = false; });
  seq.Start(node());
}

}  // namespace tw
