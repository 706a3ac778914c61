// Test bot.
#include "core/auto_player.h"

#include <cctype>
#include <vector>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/guide_manager.h"
#include "core/rules/bot.h"
#include "platform/ads_sandbox.h"
#include "platform/engine.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

void AutoPlayer::Awake() {
  // A bot that fails to register as the singleton stops here without subscribing, so it neither
  // counts nor reports levels.
  if (!RegisterSingleton()) return;
  Listen(BaseGamePlay::OnLevelEnded, [this](bool won) {
    ++finished_;
    if (report) report("level " + std::to_string(BaseGamePlay::endedLevel) + (won ? " won" : " lost"));
    if (quitWhenDone)
      if (Engine* e = Engine::Current()) e->RequestQuit();
  });
}

int AutoPlayer::ChooseTile() {
  GameBoardBuilder* b = GameBoardBuilder::Find();
  GameBufferManager* t = GameBufferManager::Find();
  // Off the board one of the two is absent, and -1 tells PlayBoard not to tap.
  if (!b || !t) return -1;
  rules::PlayState state(b->board, t->tray);
  return rules::ChooseTap(state);
}

// True means that a press and a release were queued, not that anything reacted to them. A null or
// inactive node gives false, so callers may pass on whatever a lookup returned.
bool AutoPlayer::TapNodeCentre(Node* node) {
  Engine* e = Engine::Current();
  if (!e || !node || !node->activeInHierarchy()) return false;
  Vec2 mn = node->RectMin(), sz = node->RectSize();
  // The centre is the rect's minimum plus half its size: a minimum of (-50, -20) with a size of
  // (100, 40) gives (0, 0) in the node's own space, which is then mapped to world and to screen.
  Vec2 screen = e->input().WorldToScreen(node->LocalToWorld(mn + sz * 0.5f));
  e->PushEvent({InputEvent::Type::PointerDown, screen});
  e->PushEvent({InputEvent::Type::PointerUp, screen});
  return true;
}

Node* AutoPlayer::TopPopUp() {
  if (!GameManager::HasInstance()) return nullptr;
  PopUpManager* pm = PopUpManager::instance();
  if (!pm) return nullptr;
  Node* layer = pm->popCanvas.get();
  if (!layer) return nullptr;
  // Cards and fades share the pop-up layer, where drawing order is what the finger meets first.
  auto open = [pm](const Node* n) { return pm->IsOpen(n); };
  const auto& kids = layer->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Node* n = it->get(); n->activeInHierarchy() && !n->destroyed() && open(n)) return n;
  return nullptr;
}

namespace {

bool Pressable(const Node* n) {
  return n->button && n->button->interactable && n->activeInHierarchy() && n->inputEnabled;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A node that takes no input takes none for its whole subtree (a row of buttons still fading in).
void CollectButtons(Node* n, std::vector<Node*>& out) {
  if (!n->activeSelf() || !n->inputEnabled) return;
  if (Pressable(n)) out.push_back(n);
  for (const auto& c : n->children()) CollectButtons(c.get(), out);
}

}  // namespace

Node* AutoPlayer::AdvanceButton(Node* popUp) {
  if (!popUp) return nullptr;
  std::vector<Node*> buttons;
  CollectButtons(popUp, buttons);
  // By button name, in the order a player who wants the next level would choose.
  static const char* const kPreference[] = {"next",    "continue", "restart", "retry",  "again", "claim",
                                            "collect", "ok",       "confirm", "resume", "close", "back"};
  // The words form the outer loop, so preference beats position in the tree: with "CloseBtn"
  // listed before "NextBtn", "next" is tried first and wins. A word may stand anywhere in the
  // name, in any case.
  for (const char* want : kPreference)
    for (Node* b : buttons)
      if (Lower(b->name).find(want) != std::string::npos) return b;
  return nullptr;
}

Node* AutoPlayer::VideoButton(Node* popUp) {
  if (!popUp) return nullptr;
  std::vector<Node*> buttons;
  CollectButtons(popUp, buttons);
  for (const char* want : {"revive", "double"})
    for (Node* b : buttons)
      if (Lower(b->name).find(want) != std::string::npos) return b;
  return nullptr;
}

bool AutoPlayer::ErrandDue() const {
  for (const Errand& e : errands)
    if (e.due && e.due()) return true;
  return false;
}

// Stops at the first errand that acted, so the ones after it get their turn at a later look.
bool AutoPlayer::RunErrands() {
  for (const Errand& e : errands)
    if (e.step && e.step()) return true;
  return false;
}

Node* AutoPlayer::ChooseOnPopUp(Node* popUp) {
  // An errand waits at home: a result screen's way home comes first.
  if (ErrandDue()) {
    std::vector<Node*> buttons;
    CollectButtons(popUp, buttons);
    // The whole name must be "home" here, unlike the substring matches elsewhere. If no such
    // button is pressable, the usual choice below applies.
    for (Node* b : buttons)
      if (Lower(b->name) == "home") return b;
  }
  Node* video = VideoButton(popUp);
  if (video) {
    bool tried = false;
    for (const NodeRef& r : offersTried_) tried = tried || r.get() == popUp;
    Node* level = GameManager::HasInstance() ? GameManager::instance()->gameUI.get() : nullptr;
    bool revive = Lower(video->name).find("revive") != std::string::npos;
    // An offer is taken once per pop-up, and a revive also once per level screen. A second loss on
    // the same level may bring a new pop-up, but revivedOn_ still matches and the bot goes on to
    // AdvanceButton.
    if (!tried && !(revive && level && revivedOn_.get() == level)) {
      // References to destroyed pop-ups are dropped first, so the list doesn't grow over a long
      // run.
      std::erase_if(offersTried_, [](const NodeRef& r) { return !r; });
      offersTried_.push_back(NodeRef(popUp));
      if (revive) revivedOn_ = NodeRef(level);
      return video;  // without a video it only says "Loading ads"; the next look takes the usual way
    }
  }
  return AdvanceButton(popUp);
}

// Answers true for as long as an ad is up, even with nothing tapped, which keeps Update from
// reaching for the screens behind it. tapped is written only once the countdown is over.
bool AutoPlayer::WatchTestAd(bool& tapped) {
  AdsSandbox* ads = AdsSandbox::Current();
  if (!ads || !ads->FullScreenAd()) return false;
  // Like a player: the countdown runs out, then the close control.
  if (ads->SecondsLeft() <= 0) tapped = TapNodeCentre(ads->CloseButton());
  return true;
}

bool AutoPlayer::PlayBoard() {
  BaseGamePlay* play = BaseGamePlay::Find();
  GameBoardBuilder* b = GameBoardBuilder::Find();
  // While the tiles are still arriving the bot holds back and looks again at the next update.
  if (!play || !play->isPlaying || !b || b->arriving()) return false;
  int tile = ChooseTile();
  if (tile < 0) return false;
  ChessItem* c = b->Item(tile);
  return c && TapNodeCentre(c->node());
}

Node* AutoPlayer::HomeTarget() const {
  for (const auto& choose : homeTargets)
    if (Node* n = choose()) return n;
  return nullptr;
}

// Takes the first branch that applies, from what covers the screen down to the home page, and
// makes at most one move per look. The pause starts only after a tap or an errand's step;
// otherwise the bot looks again at the next update. wait_ is assigned, not added to, so time spent
// idle below zero never shortens the next pause.
void AutoPlayer::Update(float dt) {
  wait_ -= dt;
  if (wait_ > 0) return;
  bool tapped = false;
  // A lesson (on the board or the home page) lets only its target take the tap.
  // What a running lesson wants tapped (a highlighted tile, control or home-page entry).
  Node* target = GuideManager::AnyLessonTarget();
  // Once set, this hook owns the whole look: even a nullptr answer skips the branches below.
  if (screenTarget) {
    if (Node* n = screenTarget()) tapped = TapNodeCentre(n);
  } else if (WatchTestAd(tapped)) {
    // a test ad covers everything
  } else if (target && target->activeInHierarchy()) {
    tapped = TapNodeCentre(target);
  } else if (RunErrands()) {
    tapped = true;
  } else if (Node* pop = TopPopUp()) {
    std::optional<Node*> own;
    // The test is whether the optional holds a value, not whether the pointer is set. A held
    // nullptr ends the search and taps nothing, so the bot waits; nullopt asks the next chooser,
    // and if all decline, ChooseOnPopUp decides.
    for (auto& choose : popUpTargets)
      if ((own = choose(pop))) break;
    tapped = TapNodeCentre(own ? *own : ChooseOnPopUp(pop));
  } else if (GameManager::HasInstance() && GameManager::instance()->gameUI) {
    tapped = PlayBoard();
  } else if (Node* other = HomeTarget()) {
    tapped = TapNodeCentre(other);
  } else if (HomePage* home = HomePage::Find()) {
    Node* play = home->playBtn.get();
    if (play && play->activeInHierarchy()) tapped = TapNodeCentre(play);
  }
  if (tapped) wait_ = tapInterval;
}

namespace {
// The list is static and shared by every bot, and is built on first use, so modules can register
// before any bot exists.
std::vector<std::pair<std::string, AutoPlayer::Setup>>& Setups() {
  static std::vector<std::pair<std::string, AutoPlayer::Setup>> setups;
  return setups;
}
}  // namespace

void AutoPlayer::AddSetup(const std::string& name, Setup setup) {
  auto& all = Setups();
  for (auto& [n, s] : all)
    if (n == name) {
      // Replaced in place, so the setup keeps its original turn in the order and registering the
      // modules again adds no duplicates.
      s = std::move(setup);
      return;
    }
  all.emplace_back(name, std::move(setup));
}

void AutoPlayer::RunSetups() {
  // What a setup returns is held in kept_, so subscriptions in it last as long as the bot; an
  // empty answer is not stored.
  for (auto& [name, setup] : Setups())
    if (auto kept = setup(*this)) kept_.push_back(std::move(kept));
}

}  // namespace tw
