// Pop-up mechanism.
#include "shell/base_pop_up_manager.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "shell/pop_up_manager.h"
#include "shell/toast_manager.h"
#include "shell/ui_util.h"

namespace tw {
namespace {

// Pop-ups that queue up and appear one at a time.
constexpr std::array<std::string_view, 3> kHeldBack{"ActivityNotice", "DailyRewardUI", "TangramUnlock"};

// The match is on the exact template name, which Create copies into the node's name.
bool IsHeldBack(const std::string& name) {
  return std::find(kHeldBack.begin(), kHeldBack.end(), name) != kHeldBack.end();
}

void EraseRef(std::vector<NodeRef>& list, Node* n) {
  list.erase(std::remove_if(list.begin(), list.end(), [n](const NodeRef& r) { return r.get() == n; }),
             list.end());
}

void EraseDead(std::vector<NodeRef>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const NodeRef& r) { return !r; }), list.end());
}

bool Contains(const std::vector<NodeRef>& list, const Node* n) {
  return std::any_of(list.begin(), list.end(), [n](const NodeRef& r) { return r.get() == n; });
}

// New instances are appended, so with two open under one name this finds the older one, and a
// close by name acts on that one first.
Node* FirstNamed(const std::vector<NodeRef>& list, const std::string& name) {
  for (auto& r : list)
    if (Node* n = r.get(); n && n->name == name) return n;
  return nullptr;
}

}  // namespace

void BasePopUpManager::Awake() {
  // A second manager stops here and gets no layer, cover or toast stack of its own.
  if (!RegisterSingleton()) return;
  Node* layer = nullptr;
  // The nearest ancestor with a canvas becomes the pop-up layer; without one it is the direct
  // parent, and for a root node the node itself.
  for (Node* p = node()->parent(); p && !layer; p = p->parent())
    if (p->canvas) layer = p;
  if (!layer) layer = node()->parent() ? node()->parent() : node();
  popCanvas = NodeRef(layer);

  UpdateHalfScreenH();

  if (Node* c = Templates::Instantiate(coverPrefab, layer)) {
    cover = NodeRef(c);
    // Noted before any fade changes it, because every later fade-in aims at this value.
    if (c->picture) coverOriginAlpha = c->picture->color.a;
    c->SetActive(false);
  }
  if (Node* t = Templates::Instantiate(toastManagerPrefab, layer)) {
    toastManagerNode = NodeRef(t);
    // Toasts go on the layer itself, so each one is drawn above the pop-ups open when it appears.
    if (ToastManager* tm = t->GetBehaviour<ToastManager>()) tm->SetUpParent(layer);
  }
  // The coin burst lands with its own screen; until then a burst is silently skipped.
  if (!Resources::PathOf("ui/" + collectAnimaPrefab).empty())
    collectAnima = NodeRef(Templates::Instantiate(collectAnimaPrefab, layer));
}

void BasePopUpManager::OnDestroy() { UnregisterSingleton(); }

void BasePopUpManager::UpdateHalfScreenH() {
  // Canvas units, not pixels: a card must start and end fully off the screen at every scale factor.
  float scale = UIUtil::GetScaleFactor("PopCanvas");
  // A screen 1920 pixels high at scale 1.5 is 1280 canvas units, so the half is 640. A scale of
  // zero or less counts as 1, which avoids dividing by zero.
  if (Scene* s = node()->scene()) halfScreenH = s->screenSize().y / (scale > 0 ? scale : 1.f) * 0.5f;
}

ToastManager* BasePopUpManager::toastManager() const {
  Node* n = toastManagerNode.get();
  return n ? n->GetBehaviour<ToastManager>() : nullptr;
}

Node* BasePopUpManager::FindOpen(const std::string& view) const { return FirstNamed(currentPopList, view); }

Node* BasePopUpManager::Create(const std::string& view) {
  Node* layer = popCanvas ? popCanvas.get() : node();
  // A template that is missing or broken reports itself in one error line.
  Node* inst = instantiate ? instantiate(view, layer) : Templates::Instantiate(view, layer);
  if (!inst) return nullptr;
  // Closing, FindOpen and the hold-back check all search by this name, so it must equal the
  // requested view. The instance stays hidden until ShowStruct, because a held-back one may have
  // to wait.
  inst->name = view;
  inst->SetAsLastSibling();
  inst->SetActive(false);
  return inst;
}

Node* BasePopUpManager::ShowCard(const std::string& view) {
  Node* inst = Create(view);
  if (!inst) return nullptr;
  NodeRef ref(inst);
  // Listed before it is shown, so a pop-up still waiting in the queue can already be found and
  // closed by name.
  currentPopList.push_back(ref);
  currentCardPopList.push_back(ref);
  AddPopToList({ref, PopShowType::Card});
  return ref.get();
}

Node* BasePopUpManager::ShowFade(const std::string& view) {
  Node* inst = Create(view);
  if (!inst) return nullptr;
  NodeRef ref(inst);
  currentPopList.push_back(ref);
  AddPopToList({ref, PopShowType::Fade});
  return ref.get();
}

// Ordinary pop-ups show at once and never enter structs. For the held-back ones, structs is a
// queue whose front is the one on screen: with DailyRewardUI showing, TangramUnlock is added
// behind it and stays hidden until ClosePopFormList reaches it.
void BasePopUpManager::AddPopToList(const PopListStruct& showStruct) {
  Node* n = showStruct.popView.get();
  if (!n) return;
  if (!IsHeldBack(n->name)) {
    ShowStruct(showStruct);
    return;
  }
  // Tested before the push, since only an empty queue lets the newcomer appear straight away.
  if (structs.empty()) ShowStruct(showStruct);
  structs.push_back(showStruct);
}

void BasePopUpManager::ShowStruct(const PopListStruct& showStruct) {
  Node* n = showStruct.popView.get();
  // The front of the queue may already be on its way out when another pop-up's close asks for it
  // again; showing it then would cancel its closing animation and its removal.
  if (!n || StateOf(n).closing) return;
  n->SetActive(true);
  if (showStruct.showType == PopShowType::Fade)
    ShowFadeAnim(n);
  else
    ShowCardAnim(n);
}

void BasePopUpManager::ShowFadeAnim(Node* view) {
  PopState& s = StateOf(view);
  view->opacity = 0.f;
  StartAnim(s, Tweens::FadeGroup(view, 1.f, 0.2f));
}

void BasePopUpManager::ShowCardAnim(Node* view) {
  if (Node* c = cover.get()) {
    c->SetActive(true);
    // A fade-out may still be running from the previous card, and its completion would hide the
    // cover beneath this one.
    KillCoverTween();
    coverTween_ = Tweens::Fade(c, coverOriginAlpha, 0.2f).shared_from_this();
    PlaceCoverBelow(view);
  }
  UpdateHalfScreenH();  // the window may have changed size since
  PopState& s = StateOf(view);
  // A replayed show keeps the place noted the first time, even when it interrupts a slide.
  if (!s.restKnown) {
    // ClosePopFormList shows the front of the queue after any close, so this can run for a card in
    // mid-slide. Reading the position again then would make a point halfway down its resting
    // place.
    s.rest = view->position;
    s.restKnown = true;
  }
  // With a centred pivot the lower edge starts exactly at the top of the screen: half height 640
  // and a card 400 high give y = 840, so the edge is at 640.
  view->position = {0.f, halfScreenH + view->RectSize().y * 0.5f};
  StartAnim(s, Tweens::LocalMove(view, s.rest, 0.35f).SetEase(Ease::OutCubic));
}

void BasePopUpManager::CloseCardNoCover(const std::string& view, bool noCover) {
  Node* n = FirstNamed(currentPopList, view);
  Log::Info("CloseCard " + (n ? n->name : std::string()));
  if (!n) return;
  // The card leaves both lists before it slides out, so FindOpen no longer returns it and
  // RefreshCover already looks at the cards that remain. With noCover the cover is left for the
  // next card; if none comes, Update fades it.
  EraseRef(currentPopList, n);
  EraseRef(currentCardPopList, n);
  if (!noCover) RefreshCover();
  PopState& s = StateOf(n);
  s.closing = true;
  n->inputEnabled = false;  // a second tap while it leaves must not repeat the screen's action
  // The tween can outlive both the manager and the card. Through these references the completion
  // touches the manager's lists only while it exists, yet still destroys the card without it.
  NodeRef self = nodeRef(), ref(n);
  StartAnim(s,
            Tweens::LocalMove(n, {0.f, halfScreenH + n->RectSize().y}, 0.15f).OnComplete([this, self, ref] {
              Node* v = ref.get();
              if (!v) return;
              v->SetActive(false);
              if (self) {
                // Runs before Destroy because the queue clean-up needs the node's name and
                // address.
                ClosePopFormList({ref, PopShowType::Card});
                ForgetState(v);
              }
              v->Destroy();
            }));
}

void BasePopUpManager::CloseFade(const std::string& view) {
  Node* n = FirstNamed(currentPopList, view);
  if (!n) return;
  PopState& s = StateOf(n);
  // It stays listed while it fades; a second request for it is the same request.
  if (s.closing) return;
  s.closing = true;
  n->inputEnabled = false;
  NodeRef self = nodeRef(), ref(n);
  StartAnim(s, Tweens::FadeGroup(n, 0.f, 0.2f).OnComplete([this, self, ref] {
    Node* v = ref.get();
    if (!v) return;
    v->SetActive(false);
    if (self) {
      EraseRef(currentPopList, v);
      // A pop-up opened with ShowCard may be closed through here as well; it then has to leave the
      // card list and give up the cover.
      bool wasCard = Contains(currentCardPopList, v);
      EraseRef(currentCardPopList, v);
      if (wasCard) RefreshCover();
      ClosePopFormList({ref, PopShowType::Fade});
      ForgetState(v);
    }
    v->Destroy();
  }));
}

// Takes the closed pop-up out of the queue, with every entry of the same name and every dead one,
// then shows the new front. From DailyRewardUI, DailyRewardUI, TangramUnlock, closing the first
// also drops the second, and TangramUnlock appears. Matching by name also removes an entry whose
// show type differs from the way it was closed.
void BasePopUpManager::ClosePopFormList(const PopListStruct& showStruct) {
  structs.erase(std::remove(structs.begin(), structs.end(), showStruct), structs.end());
  Node* closed = showStruct.popView.get();
  if (closed) {
    const std::string name = closed->name;
    bool droppedCard = false;
    for (auto it = structs.begin(); it != structs.end();) {
      Node* v = it->popView.get();
      if (v && v->name != name) {
        ++it;
        continue;
      }
      // A queued duplicate that never came on screen would otherwise stay hidden for good, and a hidden
      // card would keep the cover up over a screen with nothing to close.
      if (v && v != closed && !v->activeSelf()) {
        droppedCard = droppedCard || Contains(currentCardPopList, v);
        EraseRef(currentPopList, v);
        EraseRef(currentCardPopList, v);
        ForgetState(v);
        v->Destroy();
      }
      it = structs.erase(it);
    }
    if (droppedCard) RefreshCover();
  }
  if (!structs.empty()) ShowStruct(structs.front());
}

void BasePopUpManager::ShowToast(const std::string& toastStr) {
  if (ToastManager* tm = toastManager())
    tm->ShowToast(toastStr);
  else
    Log::Info("toast: " + toastStr);
}

void BasePopUpManager::CollectCoins(Vec2 fromPos, Node* targetT, int32_t count, CollectAnimaType) {
  Node* anima = collectAnima.get();
  if (!anima || !targetT) return;
  // One burst node serves all bursts, so it is moved to the starting point before the hook plays
  // it.
  anima->SetWorldPosition(fromPos);
  if (PopUpHooks::CollectCoinAnimaPlayBatch)
    PopUpHooks::CollectCoinAnimaPlayBatch(anima, targetT, count, 0.6f, 0.6f);
}

void BasePopUpManager::Update(float) {
  // Dead cards must go first, or the test below would count them as open and keep the cover up.
  Prune();
  // The cover may outlast its last card only within the frame that hands over to the next one.
  Node* c = cover.get();
  // Without the coverFadingOut_ test the fade would restart on each frame until it ended.
  if (c && c->activeSelf() && !coverFadingOut_ && currentCardPopList.empty()) FadeCoverOut();
}

// ---- helpers -----------------------------------------------------------------------------------------

BasePopUpManager::PopState& BasePopUpManager::StateOf(Node* view) {
  // The result refers into states_, so adding a state for another view or forgetting one can
  // invalidate it. Finish with it before doing either.
  for (auto& s : states_)
    if (s.view.get() == view) return s;
  PopState s;
  s.view = NodeRef(view);
  states_.push_back(s);
  return states_.back();
}

void BasePopUpManager::ForgetState(Node* view) {
  states_.erase(std::remove_if(states_.begin(), states_.end(),
                               [view](const PopState& s) { return !s.view || s.view.get() == view; }),
                states_.end());
}

void BasePopUpManager::StartAnim(PopState& s, Tween& t) {
  // One view has one running animation. A close during the opening slide has to stop that slide,
  // or both tweens would pull at the same position.
  if (auto old = s.anim.lock(); old && old.get() != &t) old->Kill();
  s.anim = t.shared_from_this();
}

void BasePopUpManager::Prune() {
  // The count before clean-up shows whether a card vanished; only then is the cover moved or
  // faded.
  size_t cards = currentCardPopList.size();
  EraseDead(currentPopList);
  EraseDead(currentCardPopList);
  structs.erase(
      std::remove_if(structs.begin(), structs.end(), [](const PopListStruct& s) { return !s.popView; }),
      structs.end());
  states_.erase(std::remove_if(states_.begin(), states_.end(), [](const PopState& s) { return !s.view; }),
                states_.end());
  // A card destroyed by its own screen, not through a close.
  if (currentCardPopList.size() != cards) RefreshCover();
}

void BasePopUpManager::PlaceCoverBelow(Node* card) {
  Node* c = cover.get();
  if (!c || !card || c->parent() != card->parent() || c == card) return;
  int at = card->siblingIndex();
  // Taking the cover out from before the card shifts the card down by one. Cover at 1 and card at
  // 4: the card slips to 3, the cover goes in at 3 and the card is back at 4. Cover at 5 and card
  // at 2: inserting at 2 pushes the card to 3.
  c->SetSiblingIndex(c->siblingIndex() < at ? at - 1 : at);
}

void BasePopUpManager::RefreshCover() {
  // Ensures that back() below is a living card.
  EraseDead(currentCardPopList);
  if (!cover) return;
  if (currentCardPopList.empty())
    FadeCoverOut();
  else
    PlaceCoverBelow(currentCardPopList.back().get());
}

void BasePopUpManager::KillCoverTween() {
  if (auto t = coverTween_.lock()) t->Kill();
  coverTween_.reset();
  // Cleared here as well as on completion, since a tween stopped early cannot be relied on to
  // clear it, and Update would then leave the cover up.
  coverFadingOut_ = false;
}

void BasePopUpManager::FadeCoverOut() {
  Node* c = cover.get();
  if (!c || !c->activeSelf()) return;
  KillCoverTween();
  // Must follow KillCoverTween, which clears this flag.
  coverFadingOut_ = true;
  NodeRef self = nodeRef(), ref(c);
  coverTween_ = Tweens::Fade(c, 0.f, 0.15f)
                    .OnComplete([this, self, ref] {
                      if (Node* n = ref.get()) n->SetActive(false);
                      if (self) coverFadingOut_ = false;
                    })
                    .shared_from_this();
}

}  // namespace tw
