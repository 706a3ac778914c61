// Pop-up mechanism.
#include "shell/ui/base_pop_up_manager.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "shell/ui/collect_coin_anima.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "shell/ui/ui_util.h"

namespace tw {
namespace {

// Pop-ups that queue up and appear one at a time.
constexpr std::array<std::string_view, 3> kHeldBack{"ActivityNotice", "DailyRewardUI", "TangramUnlock"};

bool IsHeldBack(const std::string& name) {
  return std::find(kHeldBack.begin(), kHeldBack.end(), name) != kHeldBack.end();
}

}  // namespace

void BasePopUpManager::Awake() {
  if (!RegisterSingleton()) return;
  Node* layer = nullptr;
  for (Node* p = node()->parent(); p && !layer; p = p->parent())
    if (p->canvas) layer = p;
  if (!layer) layer = node()->parent() ? node()->parent() : node();
  popCanvas = NodeRef(layer);

  UpdateHalfScreenH();

  if (Node* c = Templates::Instantiate(coverPrefab, layer)) {
    cover = NodeRef(c);
    if (c->picture) coverOriginAlpha = c->picture->color.a;
    c->SetActive(false);
  }
  if (Node* t = Templates::Instantiate(toastManagerPrefab, layer)) {
    toastManagerNode = NodeRef(t);
    // Toasts go on the layer itself, so each one is drawn above the pop-ups open when it appears.
    if (ToastManager* tm = t->GetBehaviour<ToastManager>()) tm->SetUpParent(layer);
  }
  // One burst node for the whole run; a data folder without its template plays no bursts.
  if (!Resources::PathOf("ui/" + collectAnimaPrefab).empty())
    collectAnima = NodeRef(Templates::Instantiate(collectAnimaPrefab, layer));
}

void BasePopUpManager::OnDestroy() { UnregisterSingleton(); }

void BasePopUpManager::UpdateHalfScreenH() {
  // Canvas units, not pixels: a card must start and end fully off the screen at every scale factor.
  float scale = UIUtil::GetScaleFactor("PopCanvas");
  if (Scene* s = node()->scene()) halfScreenH = s->screenSize().y / (scale > 0 ? scale : 1.f) * 0.5f;
}

ToastManager* BasePopUpManager::toastManager() const {
  Node* n = toastManagerNode.get();
  return n ? n->GetBehaviour<ToastManager>() : nullptr;
}

Node* BasePopUpManager::FindOpen(const std::string& view) const {
  for (auto& r : pops_)
    if (Node* n = r.view.get(); n && r.listed && r.name == view) return n;
  return nullptr;
}

bool BasePopUpManager::IsOpen(const Node* view) const {
  const PopRecord* r = RecordOf(view);
  return r && r->listed;
}

std::vector<NodeRef> BasePopUpManager::currentPopList() const {
  std::vector<NodeRef> out;
  for (auto& r : pops_)
    if (r.listed && r.view) out.push_back(r.view);
  return out;
}

std::vector<NodeRef> BasePopUpManager::currentCardPopList() const {
  std::vector<NodeRef> out;
  for (auto& r : pops_)
    if (r.listed && r.kind == PopShowType::Card && r.view) out.push_back(r.view);
  return out;
}

std::vector<PopListStruct> BasePopUpManager::structs() const {
  std::vector<PopListStruct> out;
  for (auto& r : pops_)
    if (r.heldBack && r.view) out.push_back({r.view, r.kind});
  return out;
}

Node* BasePopUpManager::Create(const std::string& view) {
  Node* layer = popCanvas ? popCanvas.get() : node();
  // A template that is missing or broken reports itself in one error line.
  Node* inst = instantiate ? instantiate(view, layer) : Templates::Instantiate(view, layer);
  if (!inst) return nullptr;
  inst->name = view;
  inst->SetAsLastSibling();
  inst->SetActive(false);
  return inst;
}

Node* BasePopUpManager::ShowCard(const std::string& view) { return Show(view, PopShowType::Card); }
Node* BasePopUpManager::ShowFade(const std::string& view) { return Show(view, PopShowType::Fade); }

Node* BasePopUpManager::Show(const std::string& view, PopShowType kind) {
  Node* inst = Create(view);
  if (!inst) return nullptr;
  NodeRef ref(inst);
  PopRecord rec;
  rec.name = view;
  rec.kind = kind;
  rec.view = ref;
  if (IsHeldBack(view)) {
    // Held back: it comes on screen now only when nothing else waits.
    bool first =
        std::none_of(pops_.begin(), pops_.end(), [](const PopRecord& r) { return r.heldBack && r.view; });
    rec.heldBack = true;
    pops_.push_back(std::move(rec));
    if (first) ShowRecord(pops_.back());
  } else {
    pops_.push_back(std::move(rec));
    ShowRecord(pops_.back());
  }
  return ref.get();
}

void BasePopUpManager::ShowRecord(PopRecord& r) {
  Node* n = r.view.get();
  if (!n || r.closing) return;
  n->SetActive(true);
  if (r.kind == PopShowType::Fade)
    ShowFadeAnim(r);
  else
    ShowCardAnim(r);
}

void BasePopUpManager::ShowFadeAnim(PopRecord& r) {
  Node* view = r.view.get();
  view->opacity = 0.f;
  StartAnim(r, Tweens::FadeGroup(view, 1.f, 0.2f));
}

void BasePopUpManager::ShowCardAnim(PopRecord& r) {
  Node* view = r.view.get();
  if (Node* c = cover.get()) {
    c->SetActive(true);
    KillCoverTween();
    coverTween_ = Tweens::Fade(c, coverOriginAlpha, 0.2f).shared_from_this();
    PlaceCoverBelow(view);
  }
  UpdateHalfScreenH();  // the window may have changed size since
  // A replayed show keeps the place noted the first time, even when it interrupts a slide.
  if (!r.restKnown) {
    r.rest = view->position;
    r.restKnown = true;
  }
  view->position = {0.f, halfScreenH + view->RectSize().y * 0.5f};
  StartAnim(r, Tweens::LocalMove(view, r.rest, 0.35f).SetEase(Ease::OutCubic));
}

void BasePopUpManager::CloseCardNoCover(const std::string& view, bool noCover) {
  PopRecord* r = FirstOpenNamed(view);
  Node* n = r ? r->view.get() : nullptr;
  Log::Info("CloseCard " + (n ? n->name : std::string()));
  if (!n) return;
  r->listed = false;
  r->closing = true;
  if (!noCover) RefreshCover();
  n->inputEnabled = false;  // a second tap while it leaves must not repeat the screen's action
  NodeRef self = nodeRef(), ref(n);
  StartAnim(*r,
            Tweens::LocalMove(n, {0.f, halfScreenH + n->RectSize().y}, 0.15f).OnComplete([this, self, ref] {
              Node* v = ref.get();
              if (!v) return;
              v->SetActive(false);
              if (self) Closed(v);
              v->Destroy();
            }));
}

void BasePopUpManager::CloseFade(const std::string& view) {
  PopRecord* r = FirstOpenNamed(view);
  Node* n = r ? r->view.get() : nullptr;
  if (!n) return;
  // It stays listed while it fades; a second request for it is the same request.
  if (r->closing) return;
  r->closing = true;
  n->inputEnabled = false;
  NodeRef self = nodeRef(), ref(n);
  StartAnim(*r, Tweens::FadeGroup(n, 0.f, 0.2f).OnComplete([this, self, ref] {
    Node* v = ref.get();
    if (!v) return;
    v->SetActive(false);
    if (self) {
      PopRecord* rec = RecordOf(v);
      bool wasCard = rec && rec->listed && rec->kind == PopShowType::Card;
      if (rec) rec->listed = false;
      if (wasCard) RefreshCover();
      Closed(v);
    }
    v->Destroy();
  }));
}

void BasePopUpManager::Closed(Node* closed) {
  const std::string name = closed->name;
  bool droppedCard = false;
  // A queued duplicate that never came on screen would otherwise stay hidden for good, and a hidden
  // card would keep the cover up over a screen with nothing to close.
  std::vector<NodeRef> dropped;
  for (auto& r : pops_) {
    Node* v = r.view.get();
    if (!r.heldBack || !v || v == closed || v->name != name || v->activeSelf()) continue;
    droppedCard = droppedCard || (r.listed && r.kind == PopShowType::Card);
    dropped.push_back(r.view);
  }
  Forget(closed);
  for (auto& d : dropped) {
    Forget(d.get());
    if (Node* v = d.get()) v->Destroy();
  }
  // Held-back entries of the same name that are still on screen leave the queue too.
  for (auto& r : pops_)
    if (r.heldBack && r.view && r.view->name == name) r.heldBack = false;
  if (droppedCard) RefreshCover();
  for (auto& r : pops_)
    if (r.heldBack && r.view) {
      ShowRecord(r);
      break;
    }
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
  anima->SetWorldPosition(fromPos);
  // Above every pop-up open now, so the coins fly over the screen that paid them.
  anima->SetAsLastSibling();
  if (auto* burst = anima->GetBehaviour<CollectCoinAnima>()) burst->PlayBatch(targetT, count, 0.6f, 0.6f);
}

void BasePopUpManager::Update(float) {
  Prune();
  // The cover may outlast its last card only within the frame that hands over to the next one.
  Node* c = cover.get();
  if (c && c->activeSelf() && !coverFadingOut_ && !NewestOpenCard()) FadeCoverOut();
}

// ---- helpers -----------------------------------------------------------------------------------------

BasePopUpManager::PopRecord* BasePopUpManager::RecordOf(const Node* view) {
  for (auto& r : pops_)
    if (r.view.get() == view) return &r;
  return nullptr;
}

const BasePopUpManager::PopRecord* BasePopUpManager::RecordOf(const Node* view) const {
  for (auto& r : pops_)
    if (r.view.get() == view) return &r;
  return nullptr;
}

BasePopUpManager::PopRecord* BasePopUpManager::FirstOpenNamed(const std::string& name) {
  for (auto& r : pops_)
    if (r.listed && r.view && r.name == name) return &r;
  return nullptr;
}

void BasePopUpManager::Forget(const Node* view) {
  std::erase_if(pops_, [view](const PopRecord& r) { return !r.view || r.view.get() == view; });
}

void BasePopUpManager::StartAnim(PopRecord& r, Tween& t) {
  if (auto old = r.anim.lock(); old && old.get() != &t) old->Kill();
  r.anim = t.shared_from_this();
}

Node* BasePopUpManager::NewestOpenCard() const {
  for (auto it = pops_.rbegin(); it != pops_.rend(); ++it)
    if (Node* n = it->view.get(); n && it->listed && it->kind == PopShowType::Card) return n;
  return nullptr;
}

void BasePopUpManager::Prune() {
  // A card destroyed by its own screen, not through a close.
  bool cardGone = std::any_of(pops_.begin(), pops_.end(), [](const PopRecord& r) {
    return !r.view && r.listed && r.kind == PopShowType::Card;
  });
  std::erase_if(pops_, [](const PopRecord& r) { return !r.view; });
  if (cardGone) RefreshCover();
}

void BasePopUpManager::PlaceCoverBelow(Node* card) {
  Node* c = cover.get();
  if (!c || !card || c->parent() != card->parent() || c == card) return;
  int at = card->siblingIndex();
  c->SetSiblingIndex(c->siblingIndex() < at ? at - 1 : at);
}

void BasePopUpManager::RefreshCover() {
  if (!cover) return;
  if (Node* card = NewestOpenCard())
    PlaceCoverBelow(card);
  else
    FadeCoverOut();
}

void BasePopUpManager::KillCoverTween() {
  if (auto t = coverTween_.lock()) t->Kill();
  coverTween_.reset();
  coverFadingOut_ = false;
}

void BasePopUpManager::FadeCoverOut() {
  Node* c = cover.get();
  if (!c || !c->activeSelf()) return;
  KillCoverTween();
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
