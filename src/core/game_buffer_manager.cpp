// Tray screen.
#include "core/game_buffer_manager.h"

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_manager.h"
#include "core/outer_screens.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/scheduler.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/task_manager.h"
#include "services/global_config.h"
#include "shell/ui/audio_manager.h"

namespace tw {

namespace {
// Draws the tray and carries out on screen what rules::Tray decides. AddChess asks the tray for a
// slot, the tiles from that slot on slide into place, and the end of the new tile's flight runs
// Land, which acts on the tray's verdict: clear, explode, win or lose. The tray stores tile
// indices, so the tiles on screen are looked up through the board builder, and methods that need
// the builder return early when none is found. Update polls the tray and redraws cells and warning
// when its counts change.
GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
}  // namespace

void GameBufferManager::Bind(Binder& b) {
  b("contentT", contentT);
  b("bufferT", bufferT);
  b("contentT2", contentT2);
  b("bufferT2", bufferT2);
  b("boxCoinsBtn", boxCoinsBtn);
  b("boxAdBtn", boxAdBtn);
  b.Optional("slotsT", slotsT);
  b.Optional("slotsT2", slotsT2);
  b.Optional("warnT", warnT);
  b.Optional("warnT2", warnT2);
  b.Optional("burstT", burstT);
}

void GameBufferManager::Awake() {
  if (!RegisterSingleton()) return;
  // Chooses the tray, frame and content node that the sizing and DrawSlots below read, so it has
  // to run first.
  SwitchBuffer();
  for (NodeRef* btn : {&boxCoinsBtn, &boxAdBtn})
    if (Node* n = btn->get(); n && n->button) n->button->AddListener([this] { PressAddGrid(); });
  // The frame grows with the board's scale so that its slots fit the tiles.
  if (Node* frame = currentBuffer.get()) {
    Node* content = currentContent.get();
    float wb = frame->size.x;
    float wc = content ? content->size.x : wb;
    // Scaled by k, the frame is as wide as before plus the slots' width minus the content's width.
    // With wb 800, wc 700, board scale 1 and 7 slots: (800 + 714 - 700) / 800 = 1.0175.
    float k =
        (wb + GameManager::boardScale * 102.f * static_cast<float>(tray.realCount()) + leftEdge - wc) / wb;
    frame->scale = {k, k};
  }
  DrawSlots();
}

void GameBufferManager::DrawSlots() {
  // The second test rules out an unset bufferT2, which an unset currentBuffer could otherwise
  // match.
  bool eight = currentBuffer == bufferT2 && bufferT2;
  Node* slots = (eight ? slotsT2 : slotsT).get();
  if (!slots) return;
  slots->DestroyChildren();
  for (int s = 0; s < tray.realCount(); ++s) {
    Node* cell = Templates::Instantiate("TraySlot", slots);
    if (!cell) return;
    cell->name = "Slot" + std::to_string(s);
    // Measured from the left edge, as the tiles' slot centres are.
    cell->anchorMin = cell->anchorMax = {0.f, 0.5f};
    cell->position = {rules::SlotCentreX(s), 0.f};
    // With realCount 8 and maxCount 7, slots 0 to 6 are plain and slot 7 is locked.
    bool locked = s >= tray.maxCount();
    if (locked && cell->picture) cell->picture->color = Templates::StyleColor("trayCellLocked");
    if (Node* lock = cell->Find("Lock")) lock->SetActive(locked);
  }
  shownMax_ = tray.maxCount();
}

// shownCount_ starts at -1, which no real count equals, so the first frame gets past the early
// return.
void GameBufferManager::Update(float) {
  int count = static_cast<int>(tray.chessList().size());
  if (count == shownCount_ && tray.maxCount() == shownMax_) return;
  if (tray.maxCount() != shownMax_) DrawSlots();
  // Stored before RefreshWarning, which works out the free slots from it.
  shownCount_ = count;
  RefreshWarning();
}

void GameBufferManager::RefreshWarning() {
  // One free slot: the next tile of a new kind fills the tray, so the frame glows red.
  bool warn = tray.maxCount() - shownCount_ == 1;
  Node* w = (currentBuffer == bufferT2 && bufferT2 ? warnT2 : warnT).get();
  // Leaving when nothing changed keeps the running glow from starting over.
  if (!w || w->activeSelf() == warn) return;
  w->SetActive(warn);
  TweenEngine::KillAll(w);
  if (warn) {
    // A killed fade can stop at any opacity, so the glow starts again from full.
    w->opacity = 1;
    Tweens::FadeGroup(w, 0.35f, 0.45f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);
  }
}

// Starts a new, empty tray, so it belongs before any tile is added. In battle the visibility of
// both frames is left as it was, and without touchButtons so is that of the buttons.
void GameBufferManager::SwitchBuffer() {
  bool battle = GameManager::currentGameType == GameType::battle;
  rules::BufferChoice c = rules::SwitchBuffer(battle, GlobalConfig::GetGameConfig().game_buffer_type);
  tray = rules::Tray(c.realCount, battle);
  currentContent = c.eightSlotFrame ? contentT2 : contentT;
  currentBuffer = c.eightSlotFrame ? bufferT2 : bufferT;
  if (!battle) {
    if (Node* n = bufferT.get()) n->SetActive(!c.eightSlotFrame);
    if (Node* n = bufferT2.get()) n->SetActive(c.eightSlotFrame);
  }
  if (c.touchButtons) {
    if (Node* n = boxCoinsBtn.get()) n->SetActive(c.coinsButton);
    if (Node* n = boxAdBtn.get()) n->SetActive(c.adButton);
  }
}

// Tiles the builder has no item for are skipped, so the result can be shorter than the tray and a
// position in it need not equal the slot number.
std::vector<ChessItem*> GameBufferManager::chessList() const {
  std::vector<ChessItem*> out;
  if (GameBoardBuilder* b = Board())
    for (auto& s : tray.chessList())
      if (ChessItem* c = b->Item(s.tile)) out.push_back(c);
  return out;
}

// The tray takes the tile at once and only the verdict waits for the landing, so a second tile
// added during the flight already gets its slot from the updated tray.
void GameBufferManager::AddChess(ChessItem* chess) {
  if (!chess) return;
  rules::Arrival a = tray.AddChess(chess->tileIndex, chess->id);
  SendChessToIndex(chess, a);
}

void GameBufferManager::SendChessToIndex(ChessItem* chess, const rules::Arrival& arrival) {
  if (Node* content = currentContent.get()) {
    // Slot centres are measured from the content area's pivot; the flight starts where the tile was.
    chess->node()->SetParentAnchored(content, content->pivot);
  }
  chess->SetButtonDisable();
  chess->SetStackDepth(0);
  RefreshListPosition(arrival.slot, &arrival);
}

// Moves only the tiles from index on, since those before it keep their slots. With a landing, the
// tile at index also carries the check that runs Land; with null the tiles merely close up. An
// index past the end does nothing.
void GameBufferManager::RefreshListPosition(int index, const rules::Arrival* landing) {
  GameBoardBuilder* b = Board();
  if (!b) return;
  const auto& slots = tray.chessList();
  for (int s = std::max(index, 0); s < static_cast<int>(slots.size()); ++s) {
    ChessItem* c = b->Item(slots[static_cast<size_t>(s)].tile);
    if (!c) continue;
    Node* n = c->node();
    n->SetAsLastSibling();
    Tween& t = Tweens::LocalMove(n, {rules::SlotCentreX(s), 0.f}, 0.4f);
    if (landing && s == index) {
      // Copied because the pointer refers to the caller's argument, which is gone by the time the
      // flight ends.
      rules::Arrival a = *landing;
      ++inFlight_;
      // The landing check belongs to the tray, not to the tile: it runs even if the tile is gone.
      t.OnComplete([this, a] {
        --inFlight_;
        Land(a);
      });
    }
  }
}

void GameBufferManager::Land(const rules::Arrival& arrival) {
  GameBoardBuilder* b = Board();
  if (!b) return;
  // The rules judge first; everything below only shows the result.
  rules::LandResult r = tray.Land(arrival, b->board);
  BaseGamePlay* play = BaseGamePlay::Find();
  if (!r.cleared.empty()) {
    Vec2 sum;
    int n = 0;
    // The centre is taken before the tiles start to shrink, and only over items that still exist.
    // If none do, n stays 0, the burst is skipped and Break gets a zero vector.
    for (auto& s : r.cleared)
      if (ChessItem* c = b->Item(s.tile)) {
        sum += c->node()->WorldPosition();
        ++n;
      }
    for (auto& s : r.cleared) RemoveFromListVisual(s.tile);
    if (Node* burst = burstT.get(); burst && n) {
      burst->SetWorldPosition(sum / static_cast<float>(n));
      if (ParticleEmitter* e = EmitterOf(burst)) e->Burst();
    }
    if (play) play->FinishHelp1();
    if (play) play->Break(n ? sum / static_cast<float>(n) : Vec2{});
    if (AudioManager::HasInstance()) AudioManager::instance().PlaySound(AudioManager::instance().clearChess);
    TaskManager::FinishTask(4, 1);
  }
  if (!r.exploded.empty()) {
    for (int32_t t : r.exploded)
      if (ChessItem* c = b->Item(t)) c->Boom();
    Scheduler::Delay(node(), 1.f, [this] { RefreshListPosition(0, nullptr); });
  }
  if (r.won) b->CheckWin();
  if (r.lost) {
    Log::Info("Game Over");
    if (play) play->OnGameOver(false);
  }
  // Passes no landing, so closing the gap does not trigger another check.
  if (!r.cleared.empty()) RefreshListPosition(0, nullptr);
}

void GameBufferManager::RemoveFromListVisual(int32_t tile) {
  GameBoardBuilder* b = Board();
  if (!b) return;
  // A tile already marked kGone is only animated; any other is first taken out of the tray.
  if (b->board.tile(tile).where != rules::TileWhere::kGone) tray.RemoveFromList(tile, b->board);
  ChessItem* c = b->Item(tile);
  if (!c) return;
  c->SetButtonDisable();
  // The tile may be destroyed during the animation, so each later stage looks it up again through
  // this reference.
  NodeRef ref = c->nodeRef();
  // A short pop before it shrinks away; 0.2 seconds in all.
  Tweens::Scale(c->node(), 1.25f, 0.06f).SetEase(Ease::OutQuad).OnComplete([ref] {
    if (Node* n = ref.get())
      Tweens::Scale(n, 0.f, 0.14f).SetEase(Ease::InQuad).OnComplete([ref] {
        if (Node* m = ref.get()) m->SetActive(false);
      });
  });
}

void GameBufferManager::RemoveFromList(ChessItem* item) {
  if (item) RemoveFromListVisual(item->tileIndex);
}

// Returns false when nothing was recalled; GamePlayUI::PressProp relies on that to avoid charging
// for the prop.
bool GameBufferManager::ResetFirstChess() {
  GameBoardBuilder* b = Board();
  if (!b) return false;
  auto slot = tray.ResetFirstChess(b->board);
  if (!slot) return false;
  b->RecallChess(b->Item(slot->tile));
  return true;
}

void GameBufferManager::Resurgence() {
  Scheduler::Delay(node(), 0.2f, [this] {
    if (BaseGamePlay* play = BaseGamePlay::Find()) play->isPlaying = true;
    // With fewer than three tiles to recall, the remaining calls return false and change nothing.
    for (int i = 0; i < 3; ++i) ResetFirstChess();
  });
}

// True means that the tray found a kind to complete, not that tiles arrived, which is why
// PressProp also compares the tray's count.
bool GameBufferManager::AutoTip() {
  GameBoardBuilder* b = Board();
  if (!b) return false;
  rules::TipChoice choice = tray.AutoTip(b->board);
  if (!choice.ok) return false;
  b->AutoTip(choice.firstId, choice.count);
  return true;
}

// Only opens the shop; the slot itself is added by BuyBox.
void GameBufferManager::PressAddGrid() {
  if (!tray.CanBuyBox()) return;
  OuterScreens::Open(OuterScreens::Get().boxPropShop);
}

// Both buttons go, whichever of them led here. The cells are not redrawn here: Update does it once
// it sees a new maxCount.
void GameBufferManager::BuyBox() {
  tray.BuyBox();
  if (Node* n = boxCoinsBtn.get()) n->SetActive(false);
  if (Node* n = boxAdBtn.get()) n->SetActive(false);
}

void GameBufferManager::BattleReset() {
  GameBoardBuilder* b = Board();
  if (!b) return;
  // The tray picks which tiles go back; the builder is handed only their indices.
  auto back = tray.BattleReset(b->board, Random::Stream());
  std::vector<int32_t> tiles;
  for (auto& s : back) tiles.push_back(s.tile);
  b->BattleResurgence(tiles);
}

}  // namespace tw
