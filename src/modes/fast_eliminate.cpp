// Quick match.
#include "modes/fast_eliminate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "modes/party_manager.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "player/theme_manager.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

namespace {

// Runs the quick match from building the board to paying the pot. The board manager makes the
// tiles hidden, sorts them, deals pictures in threes and flies them in; a pressed tile then leaves
// allChess and joins the tray's chessList. The tray slides its tiles into their slots, and a
// landing that owes a check calls back into the board manager to score a triple, test for an empty
// board or end the game. The two managers reach each other through Find(), and once isGameOver is
// set, presses and landing checks do nothing.
void PlayClip(const std::string AudioManager::*clip) {
  if (AudioManager::HasInstance()) AudioManager::instance().PlaySound(AudioManager::instance().*clip);
}

}  // namespace

// ---- FastChessItem ------------------------------------------------------------------------------

void FastChessItem::PressItem() {
  FastEliminateManager* game = FastEliminateManager::Find();
  FastBufferManager* tray = FastBufferManager::Find();
  if (!game || !tray || game->isGameOver) return;
  // A full tray is waiting for its last landing: the tile stays where it is.
  if (static_cast<int>(tray->chessList.size()) >= FastBufferManager::maxCount) return;
  Node* n = node();
  // Input goes off before the handover, so the tile takes no second press on its way to the tray.
  if (n->collider) n->collider->enabled = false;
  if (n->button) n->button->interactable = false;
  n->rotation = 0;
  PlayClip(&AudioManager::clickChess);
  game->ChessOnPress(this);
}

void FastChessItem::Origin(float w, float h) {
  originPos = node()->position;
  // Uncovered while it flies; the per-frame cover test shades it again where it lands.
  SetCovered(false);
  // Layers 1, 2 and 3 pass their own number, layer 4 wraps to 0, and a layer of 0 or below passes
  // 0.
  FlyIn(originPos, layoutIndex > 0 ? layoutIndex % 4 : 0, w, h);
}

// ---- FastEliminateManager -----------------------------------------------------------------------

const std::vector<FastTilePlace>& FastEliminateManager::Design() {
  // Built on the first call and shared by later ones, so the reference stays valid.
  static const std::vector<FastTilePlace> design = [] {
    // A heart on a 100-unit grid; each layer above sits on the crossings of four tiles beneath.
    static const char* const kHeart[] = {".XX...XX.", "XXXX.XXXX", "XXXXXXXXX", "XXXXXXXXX",
                                         ".XXXXXXX.", "..XXXXX..", "...XXX...", "....X...."};
    std::vector<FastTilePlace> out;
    std::set<std::pair<int32_t, int32_t>> below;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 9; ++c)
        if (kHeart[r][c] == 'X') {
          // Row 0, column 1 becomes (-300, 350). Columns run from -400 to 400 and rows from 350
          // down to -350, which centres the heart on the origin.
          below.insert({c * 100 - 400, 350 - r * 100});
          out.push_back({c * 100 - 400, 350 - r * 100, 0});
        }
    for (int32_t layer = 1; layer <= 2; ++layer) {
      std::set<std::pair<int32_t, int32_t>> here;
      // (x, y) is the upper left of four neighbours. With (-300, 350), (-200, 350), (-300, 250)
      // and (-200, 250) all present, the next layer gets a tile at (-250, 300).
      for (auto [x, y] : below)
        if (below.count({x + 100, y}) && below.count({x, y - 100}) && below.count({x + 100, y - 100}))
          here.insert({x + 50, y - 50});
      for (auto [x, y] : here) out.push_back({x, y, layer});
      below = std::move(here);
    }
    // The 87 tiles make 29 groups of three, so the dealing in CreatBoard leaves no tile without
    // partners.
    return out;  // 46 + 28 + 13
  }();
  return design;
}

void FastEliminateManager::Bind(Binder& b) {
  b("progress", progress);
  b("coinNum", coinNum);
  b("boardContent", boardContent);
  b("backBtn", backBtn);
}

void FastEliminateManager::Awake() {
  if (!RegisterSingleton()) return;
  ui::OnClick(backBtn, [this] { PressBack(); });
  if (Node* p = progress.get(); p && p->picture) p->picture->fillAmount = 1.f;
  ui::SetText(coinNum, "0");
  chessSprite = spriteOverride.empty() ? ThemeManager::instance().CurrentChessSkin() : spriteOverride;
  Node* parent = boardContent.get();
  if (!parent) return;
  for (const FastTilePlace& t : designOverride.empty() ? Design() : designOverride) {
    Node* n = Templates::Instantiate(chessPrefab, parent);
    auto* c = n ? n->GetBehaviour<FastChessItem>() : nullptr;
    if (!c) return;
    n->position = {static_cast<float>(t.x), static_cast<float>(t.y)};
    c->SetupWithPositionList(t.x, t.y, 0);
    c->layoutIndex = t.layoutIndex;
    // Tiles stay hidden until LayoutAnima reaches their layer.
    n->SetActive(false);
    originChess.push_back(c);
  }
}

void FastEliminateManager::Start() { CreatBoard(); }

void FastEliminateManager::CreatBoard() {
  allChess = originChess;
  // The grouping has to be taken first: ReSort clears allChess and refills it from these layers.
  const Layers layers = AddDic();
  ReSort(layers);
  const size_t pictures = chessSprite.size();
  for (size_t n = 0; n < allChess.size(); ++n) {
    FastChessItem* c = allChess[n];
    c->node()->SetAsLastSibling();
    // Three tiles in a row of the sorted order share a picture, and the pictures repeat when they
    // run out. With 10 pictures, tiles 0 to 2 get id 1, tiles 3 to 5 get id 2, and tile 31 gives
    // 31 / 3 = 10, which wraps to id 1. Without pictures, every tile gets id 1 and a plain shape.
    size_t g = pictures ? (n / 3) % pictures : 0;
    c->SetupWithId(static_cast<int32_t>(g) + 1, pictures ? chessSprite[g] : "shape/rect");
    c->node()->name = "Chess" + std::to_string(n);
  }
  LayoutAnima(layers);
}

FastEliminateManager::Layers FastEliminateManager::AddDic() const {
  Layers layers;
  for (FastChessItem* c : allChess) layers[c->layoutIndex].push_back(c);
  return layers;
}

// Rebuilds allChess with the lowest layer first, as the map's keys ascend, and each layer from
// left to right, then top to bottom. CreatBoard uses this order both for dealing pictures and for
// stacking the nodes, so a change here alters both.
void FastEliminateManager::ReSort(const Layers& layers) {
  allChess.clear();
  for (auto& [layer, tiles] : layers) {
    std::vector<FastChessItem*> row = tiles;
    std::stable_sort(row.begin(), row.end(), [](const FastChessItem* a, const FastChessItem* b) {
      float ax = a->node()->position.x, bx = b->node()->position.x;
      if (std::fabs(ax - bx) >= std::numeric_limits<float>::denorm_min()) return ax < bx;
      return a->node()->position.y > b->node()->position.y;
    });
    allChess.insert(allChess.end(), row.begin(), row.end());
  }
}

void FastEliminateManager::LayoutAnima(const Layers& layers) {
  Vec2 screen = CanvasScreen(node());
  TimedSequence seq;
  seq.Wait(0.3f);
  for (auto& [layer, tiles] : layers) {
    // The callback runs after CreatBoard has returned and its layers are gone, so it holds its own
    // copy of the pointers.
    std::vector<FastChessItem*> layerTiles = tiles;
    seq.Call([layerTiles, screen] {
      for (FastChessItem* c : layerTiles) {
        // Origin runs while the tile is still hidden, so the flight is set up before the tile is
        // shown.
        c->Origin(screen.x, screen.y);
        c->node()->SetActive(true);
      }
    });
    seq.Wait(0.1f);
  }
  seq.Wait(1.f).Call([this] { endAnima = true; });
  seq.Start(node());
}

void FastEliminateManager::Update(float) {
  // While the tiles fly in, the shades follow them.
  if (!endAnima) RefreshCover();
}

void FastEliminateManager::RefreshCover() {
  probes_.resize(allChess.size());
  covered_.resize(allChess.size());
  for (size_t i = 0; i < allChess.size(); ++i) {
    Node* n = allChess[i]->node();
    // Slot i of probes_ and covered_ belongs to allChess[i]. The last field is false for a hidden
    // tile or one whose collider is off.
    probes_[i] = {n->position.x, n->position.y, allChess[i]->layoutIndex,
                  n->activeSelf() && n->collider && n->collider->enabled};
  }
  tester_.Compute(probes_, covered_);
  for (size_t i = 0; i < allChess.size(); ++i) allChess[i]->SetCovered(covered_[i] != 0);
}

void FastEliminateManager::ChessOnPress(FastChessItem* item) {
  // A tile is given to the tray once, however often it is pressed.
  if (isGameOver || std::erase(allChess, item) == 0) return;
  // The item has already left allChess, so the refresh below judges the board without it and can
  // uncover what lay beneath.
  if (FastBufferManager* tray = FastBufferManager::Find()) tray->AddChess(item);
  RefreshCover();
}

float FastEliminateManager::timeFill() const {
  Node* p = progress.get();
  // Without a picture the bar reads as full, which Break takes as untouched.
  return p && p->picture ? p->picture->fillAmount : 1.f;
}

void FastEliminateManager::Break() {
  collectedCoins += kCoinsPerTriple;
  ui::SetText(coinNum, std::to_string(collectedCoins));
  if (Node* n = coinNum.get()) Tweens::Punch(n);
  // Only the first triple finds the bar untouched; two triples in one frame must not both count.
  if (timerStarted_ || timeFill() < 1.f) return;
  // TimeSub comes first because it sets timerStarted_, the flag that turns the next triple back
  // above.
  TimeSub();
  PartyManager& party = PartyManager::instance();
  party.AddTotalPlayTimes();
  party.SubFastTimes();
  TaskManager::FinishTask(9);
}

void FastEliminateManager::TimeSub() {
  Node* p = progress.get();
  if (!p) return;
  timerStarted_ = true;
  TweenEngine::KillAll(p);
  // The linear ease makes the fill show the time left: 15 seconds in, it stands at 0.75.
  Tween& t = Tweens::Fill(p, 0.f, kBarSeconds).SetEase(Ease::Linear).OnComplete([this] {
    OnGameOver(Ending::TimeUp);
  });
  // A weak hold is enough for OnGameOver to stop a running bar, and it yields nothing once the
  // tween is gone.
  bar_ = t.shared_from_this();
}

void FastEliminateManager::CheckWin() {
  // Only the board counts; tiles still in the tray do not hold this ending back.
  if (allChess.empty()) OnGameOver(Ending::BoardEmpty);
}

void FastEliminateManager::OnGameOver(Ending why) {
  // One ending per game: the first stops the bar; later ones, and taps, find the game over.
  if (isGameOver) return;
  // Set before the payout and the event, so a listener that leads back here returns at once
  // instead of paying again.
  isGameOver = true;
  ending = why;
  if (auto bar = bar_.lock()) bar->Kill();
  CommonRewardModel model;
  model.coins = collectedCoins;
  // The pot is paid as the game ends; the pop-up shows it (and pays once more for a video).
  const std::string grant = collectedCoins > 0 ? PartyManager::GrantReward(model) : std::string();
  OnGameEnded.Raise(collectedCoins);
  ShowPartyRewar(
      model,
      [] {
        // The screen is looked up afresh, since it may be gone by the time the pop-up calls this.
        if (FastEliminateManager* game = Find()) game->PressBack();
      },
      grant);
}

void FastEliminateManager::PressBack() { CloseFastEliminate(); }

Node* FastEliminateManager::BotTap() const {
  if (isGameOver) return backBtn.get();
  if (!endAnima) return nullptr;
  FastBufferManager* tray = FastBufferManager::Find();
  // PressItem refuses a tile while the tray is full, so the answer is to wait.
  if (!tray || static_cast<int>(tray->chessList.size()) >= FastBufferManager::maxCount) return nullptr;
  std::map<int32_t, int> inTray, open;
  for (const FastChessItem* c : tray->chessList) ++inTray[c->id];
  for (const FastChessItem* c : allChess)
    if (c->able) ++open[c->id];
  // The kind closest to a triple first, then the kind with the most open tiles.
  const FastChessItem* best = nullptr;
  int bestScore = -1;
  for (const FastChessItem* c : allChess) {
    if (!c->able) continue;
    // Two in the tray and one open score 201, while none in the tray and nine open score 9. The
    // design's 87 tiles cannot reach 100 open, so the tray count decides first. On a tie the
    // earlier tile in board order stays.
    int score = inTray[c->id] * 100 + open[c->id];
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best ? best->node() : nullptr;
}

// ---- FastBufferManager --------------------------------------------------------------------------

void FastBufferManager::Bind(Binder& b) { b("contentT", contentT); }

void FastBufferManager::Awake() { RegisterSingleton(); }

void FastBufferManager::AddChess(FastChessItem* chess) {
  if (!chess) return;
  int n = static_cast<int>(chessList.size());
  // n is the count before the insert: at 6, this tile takes the seventh slot, and the game is lost
  // unless CheckBreak finds a triple and clears the flag.
  if (n > maxCount - 2) isWillFaile = true;
  int index = n;
  // Searching from the right puts the tile behind the last of its kind. In a tray of A B B C, a
  // new B goes to index 3; an unknown kind goes to the end.
  for (int k = n - 1; k >= 0; --k)
    if (chessList[static_cast<size_t>(k)]->id == chess->id) {
      index = k + 1;
      break;
    }
  SendChessToIndex(chess, index);
}

void FastBufferManager::SendChessToIndex(FastChessItem* chess, int index) {
  chessList.insert(chessList.begin() + index, chess);
  if (Node* content = contentT.get()) chess->node()->SetParentAnchored(content, content->pivot);
  chess->SetButtonDisable();
  RefreshListPosition(index, true);
}

// Comparing neighbours is enough because AddChess keeps equal ids side by side.
bool FastBufferManager::HasTriple() const {
  for (size_t i = 0; i + 2 < chessList.size(); ++i)
    if (chessList[i]->id == chessList[i + 1]->id && chessList[i]->id == chessList[i + 2]->id) return true;
  return false;
}

void FastBufferManager::RefreshListPosition(int index, bool callBack) {
  const int size = static_cast<int>(chessList.size());
  for (int i = std::max(index, 0); i < size; ++i) {
    FastChessItem* c = chessList[static_cast<size_t>(i)];
    Node* n = c->node();
    n->SetAsLastSibling();
    // Only the tile just inserted can come to owe a check, and only when the tray holds a triple
    // or is full. Other landings need none, as nothing can be cleared or lost.
    if (callBack && i == index && ((size > 2 && HasTriple()) || size > maxCount - 1)) pending_.insert(c);
    // A tile still on its way takes the new slot as its end; its owed check moves with it.
    if (auto it = moves_.find(c); it != moves_.end())
      if (auto old = it->second.lock()) old->Kill();
    // Slot 0 is centred at 10 + 71 = 81 and slot 6 at 81 + 6 * 142 = 933.
    Tween& t = Tweens::LocalMove(n, {SlotX(i), 0.f}, 0.4f);
    moves_[c] = t.shared_from_this();
    t.OnComplete([this, c] {
      // The finished move is forgotten first, because CheckBreak can call RefreshListPosition,
      // which looks in moves_ for tweens to kill.
      moves_.erase(c);
      if (pending_.erase(c)) CheckBreak(c->id);
    });
  }
}

// Settles one landing: clears the leftmost three tiles of this id if there are that many, then
// tests the endings. A fourth tile of the kind would stay.
void FastBufferManager::CheckBreak(int32_t id) {
  FastEliminateManager* game = FastEliminateManager::Find();
  if (!game || game->isGameOver) return;
  if (chessList.size() < 3) return;
  std::vector<FastChessItem*> triple;
  for (FastChessItem* c : chessList)
    if (c->id == id && triple.size() < 3) triple.push_back(c);
  bool found = triple.size() == 3;
  if (found) {
    game->Break();
    PlayClip(&AudioManager::clearChess);
    for (FastChessItem* c : triple) {
      // The tile leaves the list now, not when it has shrunk, so its slot is free at once. It is
      // later deactivated rather than destroyed, so pointers to it in originChess stay usable.
      std::erase(chessList, c);
      NodeRef ref = c->nodeRef();
      Tweens::Scale(c->node(), 0.f, 0.2f).OnComplete([ref] {
        if (Node* m = ref.get()) m->SetActive(false);
      });
    }
  }
  // The board is tested before the tray: if the last board tile fills the tray without a triple,
  // the ending is BoardEmpty, since OnGameOver keeps the first one.
  game->CheckWin();
  if (!found && isWillFaile) {
    Log::Info("Game Over");
    game->OnGameOver(FastEliminateManager::Ending::TrayFull);
  }
  if (found) {
    isWillFaile = false;
    // Closes the gap from slot 0 without adding checks; those already in pending_ stay owed.
    RefreshListPosition(0, false);
  }
}

// ---- Pop-ups ------------------------------------------------------------------------------------

void ShowFastEliminate() { PopUpManager::Show<FastEliminate>(); }
void CloseFastEliminate() { PopUpManager::Close<FastEliminate>(); }

}  // namespace tw
