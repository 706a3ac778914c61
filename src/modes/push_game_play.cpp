/*
 * Runs a chain of tiles that travel along a path of corner points, and removes them in threes.
 * Each frame Update refills the pool, adds a tile once the newest has moved far enough, starts a
 * player's match, sets the speed of every tile's tween and moves a waiting removal on. A tap goes
 * from PushChess to the game's selectChess, and both player and automatic matches then pass
 * through StartRemoval, AdvanceRemoval, GrowAndLeave and FinishRemoval, with chechking held so
 * that only one runs at a time. allChess and allTween are parallel lists, oldest tile first, and
 * must grow and shrink together. Reset empties everything, and the next Update builds the chain
 * again from poolList.
 */
#include "modes/push_game_play.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/theme_manager.h"

namespace tw {

// Tile kinds in the order they enter the chain, counted from 1. CreatPool takes one off each, so
// the leading 5 becomes id 4.
const std::vector<int32_t> PushGamePlay::poolList1 = {5, 6, 7, 5, 4, 6, 3, 7, 1,  2,  6,  2, 1,
                                                      7, 1, 3, 3, 2, 4, 4, 5, 10, 11, 12, 13};
const std::vector<int32_t> PushGamePlay::poolList2 = {5, 6, 8, 7, 5, 4, 6, 3, 7, 1, 2,  6,  2,  8,
                                                      1, 7, 1, 3, 8, 3, 2, 4, 4, 5, 10, 11, 12, 13};
const std::vector<int32_t> PushGamePlay::poolList3 = {7, 11, 1,  7,  15, 11, 21, 1, 10, 2,  11, 2, 10,
                                                      1, 10, 21, 21, 2,  15, 15, 7, 10, 23, 12, 13};
const std::vector<int32_t> PushGamePlay::poolList4 = {7,  11, 2,  1,  7, 15, 11, 21, 1,  10, 22, 11, 22, 2,
                                                      10, 1,  10, 21, 2, 21, 22, 15, 15, 7,  10, 23, 12, 13};

// ---- PushChess ----------------------------------------------------------------------------------

void PushChess::Bind(Binder& b) {
  b("img", img);
  b("selectImg", selectImg);
}

void PushChess::Awake() {
  if (Node* n = node(); n->button) n->button->AddListener([this] { PressChess(); });
}

void PushChess::SetSelected(bool on) { ui::SetActive(selectImg, on); }

void PushChess::PressChess() {
  PushGamePlay* game = PushGamePlay::Find();
  // A picked tile, or one the chain cannot take as a pick now, ignores the tap.
  if (!game || !game->CanPick(this)) return;
  // Set before the game learns of the pick: AdvanceRemoval holds a player's removal back while any
  // of its tiles is Showing, so the third tile finishes its 0.35 seconds of animation before it
  // grows and leaves.
  Showing = true;
  Node* n = node();
  Vec2 base = n->scale;
  NodeRef self(n);
  Sequence& s = Tweens::NewSequence(n);
  s.Append(Tweens::Scale(n, base * 0.8f, 0.2f));
  s.Append(Tweens::Scale(n, base, 0.15f));
  // The tile can be destroyed while the animation is pending, by Reset or at the end of the path,
  // so the flag is touched only if its node still exists.
  s.AppendCallback([this, self] {
    if (self) Showing = false;
  });
  SetSelected(true);
  game->PressChess(this);
}

// ---- PushGamePlay -------------------------------------------------------------------------------

Node* PushGamePlay::Open(Node* parent) { return Templates::Instantiate(kTemplate, parent); }

void PushGamePlay::Bind(Binder& b) {
  b("targets", targetsRoot);
  b("content", content);
  b("line", line);
  b("backgraound", backgraound);
  b("resetBtn", resetBtn);
  b("changeBtn", changeBtn);
  b.Optional("closeBtn", closeBtn);
  b("message", message);
  b.Behaviour("stepInput", stepInput);
  b.Behaviour("colorInput", colorInput);
}

void PushGamePlay::Awake() {
  if (!RegisterSingleton()) return;
  ui::OnClick(resetBtn, [this] { Reset(); });
  ui::OnClick(changeBtn, [this] { ChangeList(); });
  // Opened over the game (debug builds' settings card), it can be left again; the whole screen goes.
  ui::OnClick(closeBtn, [this] {
    // Climbs until the parent has no parent itself, so it destroys the whole branch directly under
    // the root and not just this node.
    Node* top = node();
    while (top->parent() && top->parent()->parent()) top = top->parent();
    top->Destroy();
  });
  // Enter in a tester field applies it at once.
  if (stepInput) Listen(stepInput->Submitted, [this](const std::string&) { Reset(); });
  if (colorInput) Listen(colorInput->Submitted, [this](const std::string&) { Reset(); });
}

void PushGamePlay::OnDestroy() {
  // The pending removal steps capture this object, so they are ended before it goes.
  removalLife_.Reset();
  UnregisterSingleton();
}

void PushGamePlay::Start() {
  targetPos.clear();
  if (Node* t = targetsRoot.get())
    for (size_t i = 0; i < t->childCount(); ++i) targetPos.push_back(t->child(i)->position);
  // The number of sprites also sets the highest kind that Reset accepts from the step field.
  wattingSprite = ThemeManager::instance().CurrentChessSkin();
  SetLine();
}

void PushGamePlay::Update(float dt) {
  CreatPool();
  CheckCreatNewChess();
  ChessMatch();
  CheckReverse();
  ChangeLine(dt);
  AdvanceRemoval();
  if (Node* last = lastChess.get()) lastPos_ = last->position;
}

// Draws one piece per path segment, so 6 corners give 5 pieces. The bound line serves as the first
// piece and as the model for the clones; a repeated call therefore destroys the earlier clones but
// keeps that one.
void PushGamePlay::SetLine() {
  Node* first = line.get();
  if (!first || targetPos.size() < 2) return;
  for (auto& piece : allLine)
    if (piece && piece != line) piece->Destroy();
  allLine.clear();
  auto setPiece = [](Node* n, Vec2 a, Vec2 b) {
    if (!n->line) n->line = Line{};
    n->line->points = {a, b};
    n->line->width = lineWidth * kLineUnits;
  };
  setPiece(first, targetPos[0], targetPos[1]);
  allLine.push_back(line);
  for (size_t j = 2; j < targetPos.size(); ++j) {
    Vec2 shift = j == 2 ? Vec2{4, 4} : j == 4 ? Vec2{-4, 4} : Vec2{0, 8};
    Node* piece = first->Clone(first->parent());
    piece->name = "Line" + std::to_string(j);
    setPiece(piece, targetPos[j - 1] + shift, targetPos[j] + shift);
    allLine.push_back(NodeRef(piece));
  }
}

void PushGamePlay::ChangeLine(float dt) {
  lineTime_ += dt;
  // The offset comes from the total time, so all pieces scroll in step; after 2 seconds it is -3.
  for (auto& piece : allLine)
    if (Node* n = piece.get(); n && n->line) n->line->textureOffset = lineTime_ * lineSpeed;
}

void PushGamePlay::CreatPool() {
  // Refills only an empty pool, so a new poolList takes effect once Reset has cleared the old one.
  if (!chessPool.empty()) return;
  for (int32_t k : poolList) chessPool.push_back(k - 1);
}

void PushGamePlay::CheckCreatNewChess() {
  if (chessPool.empty() || targetPos.size() < 2) return;
  // Measured in a straight line from the first corner. An empty chain starts at once; otherwise
  // the newest tile must be more than 180 units away.
  if (allChess.empty() || (lastPos_ - targetPos[0]).Length() > chessDistance) CreatChess();
}

PushChess* PushGamePlay::ChessAt(size_t i) const {
  if (i >= allChess.size()) return nullptr;
  Node* n = allChess[i].get();
  return n ? n->GetBehaviour<PushChess>() : nullptr;
}

void PushGamePlay::CreatChess() {
  Node* parent = content.get();
  if (!parent) return;
  Node* n = Templates::Instantiate(pushChessPrefab, parent);
  auto* chess = n ? n->GetBehaviour<PushChess>() : nullptr;
  if (!chess) return;
  if (poolIndex >= static_cast<int32_t>(chessPool.size())) poolIndex = 0;
  chess->id = chessPool[static_cast<size_t>(poolIndex)];
  // Wraps to the start after the last entry, so the list repeats without end: with 25 entries,
  // index 24 is followed by 0.
  poolIndex = (poolIndex + 1) % static_cast<int32_t>(chessPool.size());
  // The remainder keeps the index in range when the skin has fewer sprites than there are kinds;
  // with 20 sprites, id 22 would show sprite 2.
  if (Node* img = chess->img.get(); img && img->picture && !wattingSprite.empty())
    img->picture->sprite = wattingSprite[static_cast<size_t>(chess->id) % wattingSprite.size()];
  chess->SetSelected(false);
  n->name = "Chess" + std::to_string(chess->id + 1);
  NodeRef ref(n);
  PathTween& t = Tweens::LocalPath(n, targetPos, animaTime);
  t.SetEase(Ease::Linear).OnComplete([this, ref] {
    // At the end of the path the tile leaves: this tile, whichever position it holds by then.
    if (Node* tile = ref.get()) LeaveChain(tile);
  });
  lastChess = ref;
  lastPos_ = n->position;
  // These two pushes belong together: LeaveChain and AdvanceRemoval find a tile's tween by its
  // position in allChess.
  allChess.push_back(ref);
  allTween.push_back(std::static_pointer_cast<PathTween>(t.shared_from_this()));
  // Worked out once, with the first tile, as the share of the path between two neighbours. On a
  // path 3600 long it is 180 / 3600 = 0.05, which CheckReverse turns into 0.05 * 15 = 0.75
  // seconds.
  if (eachPosition < 0) {
    // The path runs alternately across and down: odd segments count in x, even ones in y.
    float length = 0;
    for (size_t i = 1; i < targetPos.size(); ++i)
      length += (i % 2 == 1) ? std::fabs(targetPos[i].x - targetPos[i - 1].x)
                             : std::fabs(targetPos[i].y - targetPos[i - 1].y);
    eachPosition = length > 0 ? chessDistance / length : 1.f;
  }
}

bool PushGamePlay::CanPick(const PushChess* chess) const {
  if (!chess || selectChess.size() >= 3) return false;
  Node* n = chess->node();
  if (std::find(allChess.begin(), allChess.end(), NodeRef(n)) == allChess.end()) return false;
  if (std::find(selectChess.begin(), selectChess.end(), NodeRef(n)) != selectChess.end()) return false;
  // A tile already on its way out is no pick.
  if (removal_ &&
      std::find(removal_->tiles.begin(), removal_->tiles.end(), NodeRef(n)) != removal_->tiles.end())
    return false;
  return true;
}

void PushGamePlay::PressChess(PushChess* chess) {
  if (!chess || selectChess.size() >= 3) return;
  NodeRef ref(chess->node());
  if (std::find(selectChess.begin(), selectChess.end(), ref) != selectChess.end()) return;
  selectChess.push_back(ref);
}

// Acts on exactly three picks of one kind. Three mixed picks block further taps, since CanPick
// refuses a fourth, until Reset clears them or one of the tiles leaves at the end of the path.
void PushGamePlay::ChessMatch() {
  if (chechking || selectChess.size() < 3) return;
  int32_t kind = -1;
  for (auto& ref : selectChess) {
    Node* n = ref.get();
    auto* c = n ? n->GetBehaviour<PushChess>() : nullptr;
    if (!c) return;
    if (kind >= 0 && c->id != kind) return;  // mixed kinds stay picked
    kind = c->id;
  }
  StartRemoval(selectChess, true);
}

// Closes gaps by comparing each tile's path time with that of the next younger one. The newest
// tile always runs forward at normal speed; a tile too far ahead of its neighbour gets a negative
// time scale and rolls back, faster the wider the gap. With a normal spacing of 0.75 seconds, a
// gap of 1.5 gives 2 * -4 = -8. The 0.05 seconds of slack keep tiny differences from reversing a
// tile.
void PushGamePlay::CheckReverse() {
  if (allTween.size() < 2 || eachPosition <= 0) return;
  float e = eachPosition * animaTime;  // path seconds between two neighbours
  allTween.back()->SetTimeScale(1);
  for (size_t i = allTween.size() - 1; i-- > 0;) {
    float g = allTween[i]->Elapsed() - allTween[i + 1]->Elapsed();
    allTween[i]->SetTimeScale(g > e + 0.05f ? (g / e) * chessBackSpeed : 1.f);
  }
}

// Looks for the first three tiles in a row of one kind, going from the oldest, and removes them. A
// change of kind restarts the count: ids 3, 3, 5, 5, 5 drop both 3s and match on the last 5.
// FinishRemoval calls it after every removal, which is how one match can set off another.
void PushGamePlay::ChessAutoMatch() {
  if (chechking) return;
  cache.clear();
  int32_t kind = -1;
  for (size_t i = 0; i < allChess.size(); ++i) {
    PushChess* c = ChessAt(i);
    if (!c) continue;
    if (c->id != kind) {
      cache.clear();
      kind = c->id;
    }
    cache.push_back(allChess[i]);
    if (cache.size() == 3) {
      StartRemoval(cache, false);
      return;
    }
  }
  cache.clear();
}

void PushGamePlay::StartRemoval(std::vector<NodeRef> tiles, bool byPlayer) {
  chechking = true;
  removal_ = Removal{std::move(tiles), byPlayer, false};
  // Tried at once; if a tile is not ready, Update tries again every frame.
  AdvanceRemoval();
}

// Starts the removal when its tiles are ready: a player's tiles must have ended their tap
// animation, automatic ones must not be rolling back. The started flag then keeps later frames
// from starting it twice.
void PushGamePlay::AdvanceRemoval() {
  if (!removal_ || removal_->started) return;
  for (auto& ref : removal_->tiles) {
    Node* n = ref.get();
    if (!n) continue;
    if (removal_->byPlayer) {
      if (auto* c = n->GetBehaviour<PushChess>(); c && c->Showing) return;
    } else {
      auto it = std::find(allChess.begin(), allChess.end(), ref);
      if (it != allChess.end() && allTween[static_cast<size_t>(it - allChess.begin())]->timeScale() < 1.f)
        return;
    }
  }
  removal_->started = true;
  if (removal_->byPlayer)
    GrowAndLeave();
  else
    Scheduler::Delay(removalLife_, 0.1f, [this] { GrowAndLeave(); });
}

void PushGamePlay::GrowAndLeave() {
  if (!removal_) return;
  for (auto& ref : removal_->tiles)
    if (Node* n = ref.get()) Tweens::Scale(n, n->scale * 1.1f, bigTime);
  Scheduler::Delay(removalLife_, bigTime, [this] { FinishRemoval(); });
}

void PushGamePlay::FinishRemoval() {
  if (!removal_) return;
  // Moved out first, because LeaveChain erases each tile from removal_ and would otherwise change
  // the list this loop walks.
  Removal r = std::move(*removal_);
  removal_.reset();
  int32_t kind = -1;
  // The kind is read before the tiles are destroyed; if none is left it stays -1 and no event is
  // raised.
  for (auto& ref : r.tiles)
    if (Node* n = ref.get())
      if (auto* c = n->GetBehaviour<PushChess>()) kind = c->id;
  for (auto& ref : r.tiles)
    if (Node* n = ref.get()) LeaveChain(n);
  NodeRef self(node());
  if (kind >= 0) OnRemoved.Raise(kind, r.byPlayer);
  // A listener of OnRemoved may have destroyed this screen, so no member is touched until that is
  // ruled out.
  if (!self) return;
  if (r.byPlayer)
    selectChess.clear();
  else
    cache.clear();
  // Must come before ChessAutoMatch, which returns at once while the flag is set.
  chechking = false;
  ChessAutoMatch();
}

// The one way a single tile leaves, whether matched or at the end of its path. It is taken out of
// every list that may hold it, so a pick slot becomes free and a removal under way goes on with
// the remaining tiles.
void PushGamePlay::LeaveChain(Node* tile) {
  NodeRef ref(tile);
  auto it = std::find(allChess.begin(), allChess.end(), ref);
  if (it != allChess.end()) {
    size_t i = static_cast<size_t>(it - allChess.begin());
    allTween[i]->Kill();
    allTween.erase(allTween.begin() + static_cast<std::ptrdiff_t>(i));
    allChess.erase(it);
  }
  std::erase(selectChess, ref);
  std::erase(cache, ref);
  if (removal_) std::erase(removal_->tiles, ref);
  tile->SetActive(false);
  tile->Destroy();
}

std::optional<std::vector<int32_t>> PushGamePlay::ParseSequence(const std::string& text, int kinds) {
  std::vector<int32_t> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    if (a == std::string::npos) return std::nullopt;
    item = item.substr(a, b - a + 1);
    // At most four digits, so std::stoi cannot overflow. "3, 5 ,5" gives 3, 5, 5, while "1,,2",
    // "0" and "2 3" are refused.
    if (item.size() > 4 ||
        !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int v = std::stoi(item);
    if (v < 1 || v > kinds) return std::nullopt;
    out.push_back(v);
  }
  // std::getline yields no empty item after a final comma, so "1,2," has to be caught here.
  if (out.empty() || text.back() == ',') return std::nullopt;
  return out;
}

Node* PushGamePlay::BotTap() const {
  if (chechking) return nullptr;
  Scene* scene = node()->scene();
  auto onScreen = [scene](Node* n) {
    if (!scene) return false;
    // A tile counts only if its centre is over 50 units inside the screen and a hit there lands on
    // this very tile, not on something covering it.
    Vec2 w = n->WorldPosition(), size = scene->screenSize();
    return w.x > 50 && w.x < size.x - 50 && w.y > 50 && w.y < size.y - 50 && scene->HitTest(w) &&
           scene->HitTest(w)->GetBehaviourInParent<PushChess>() == n->GetBehaviour<PushChess>();
  };
  int32_t want = -1;
  for (auto& ref : selectChess)
    if (Node* n = ref.get())
      if (auto* c = n->GetBehaviour<PushChess>()) {
        if (want >= 0 && c->id != want) return resetBtn.get();  // a mixed pick: start again
        want = c->id;
      }
  std::vector<std::vector<Node*>> byKind;
  for (size_t i = 0; i < allChess.size(); ++i) {
    PushChess* c = ChessAt(i);
    if (!c || c->selected() || c->Showing || !onScreen(c->node())) continue;
    if (byKind.size() <= static_cast<size_t>(c->id)) byKind.resize(static_cast<size_t>(c->id) + 1);
    byKind[static_cast<size_t>(c->id)].push_back(c->node());
  }
  if (want >= 0) {
    if (static_cast<size_t>(want) < byKind.size() && !byKind[static_cast<size_t>(want)].empty())
      return byKind[static_cast<size_t>(want)].front();
    return nullptr;  // the rest of the kind is still to come
  }
  // With nothing picked yet, the lowest kind with three reachable tiles wins, and its oldest tile
  // is tapped first.
  for (auto& tiles : byKind)
    if (tiles.size() >= 3) return tiles.front();
  return nullptr;
}

void PushGamePlay::ShowMessage(const std::string& text) {
  ui::SetText(message, text);
  ui::SetActive(message, !text.empty());
}

void PushGamePlay::ChangeList() {
  int32_t old = SettingsStore::GetInt(key, 0);
  SettingsStore::SetInt(key, old + 1);
  // The parity of the stored count picks the list: 0 gives poolList4, 1 gives poolList3. A valid
  // sequence in the step field replaces this choice in Reset.
  poolList = (old % 2 != 0) ? poolList3 : poolList4;
  Reset();
}

// Applies the tester fields, then drops the chain. A refused field changes nothing but the
// message, and the chain restarts all the same.
void PushGamePlay::Reset() {
  std::string refused;
  if (stepInput && !stepInput->text().empty()) {
    int kinds = static_cast<int>(wattingSprite.size());
    if (auto seq = ParseSequence(stepInput->text(), kinds))
      poolList = std::move(*seq);
    else
      refused = Localization::Format("Use kinds 1 to {0}, separated by commas", {std::to_string(kinds)});
  }
  if (colorInput && !colorInput->text().empty()) {
    if (auto c = ParseHtmlColor(colorInput->text())) {
      if (Node* bg = backgraound.get(); bg && bg->picture) bg->picture->color = *c;
    } else {
      if (!refused.empty()) refused += "\n";
      refused += Localization::Get("Colours look like #RRGGBB");
    }
  }
  ShowMessage(refused);
  // Whatever was under way goes with the chain: no step of it may touch a destroyed tile.
  removalLife_.Reset();
  removal_.reset();
  chechking = false;
  cache.clear();
  for (auto& t : allTween) t->Kill();
  for (auto& ref : allChess)
    if (Node* n = ref.get()) n->Destroy();
  chessPool.clear();
  allChess.clear();
  allTween.clear();
  selectChess.clear();
  lastChess.reset();
  poolIndex = 0;
}

}  // namespace tw
