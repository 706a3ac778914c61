// The pop-up mechanism: instances from templates on the pop-up layer, card and fade animations, the one
// dimming cover, closing by template name and the hold-back list.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/scene_singleton.h"

namespace tw {

class PopUpManager;
class ToastManager;
class Tween;

enum class PopShowType : int32_t { Fade = 0, Card = 1 };

struct PopListStruct {
  NodeRef popView;
  PopShowType showType = PopShowType::Fade;
  bool operator==(const PopListStruct& o) const {
    return popView.lock() == o.popView.lock() && showType == o.showType;
  }
};

// How the coin burst is played; every caller asks for a batch.
enum class CollectAnimaType : int32_t { Batch = 0 };

class BasePopUpManager : public SceneSingleton<PopUpManager> {
 public:
  NodeRef cover;
  NodeRef popCanvas;
  std::string toastManagerPrefab = "ToastManager";
  NodeRef toastManagerNode;
  std::string collectAnimaPrefab = "CollectCoinAnima";
  NodeRef collectAnima;
  std::string coverPrefab = "PopCover";
  float coverOriginAlpha = 0.7f;
  static inline float halfScreenH = 640.f;

  // Views of the records of open pop-ups, oldest first: every open one; the cards among them; the
  // held-back ones waiting their turn (the first is the one on screen).
  std::vector<NodeRef> currentPopList() const;
  std::vector<NodeRef> currentCardPopList() const;
  std::vector<PopListStruct> structs() const;

  // Where instances come from: the data/ui template of that name unless set (tests use their own trees).
  std::function<Node*(const std::string& view, Node* parent)> instantiate;

  // Both return the new instance, or nullptr (one error line, nothing shown) when it cannot be made.
  Node* ShowCard(const std::string& view);
  Node* ShowFade(const std::string& view);
  // The same, answering the pop-up's controller T (null when it cannot be made or has none).
  template <typename T>
  T* ShowCardOf(const std::string& view) {
    Node* n = ShowCard(view);
    return n ? n->template GetBehaviour<T>() : nullptr;
  }
  template <typename T>
  T* ShowFadeOf(const std::string& view) {
    Node* n = ShowFade(view);
    return n ? n->template GetBehaviour<T>() : nullptr;
  }
  void CloseCard(const std::string& view) { CloseCardNoCover(view, false); }
  void CloseCardNoCover(const std::string& view, bool noCover);
  void CloseFade(const std::string& view);
  void ShowToast(const std::string& toastStr);
  void CollectCoins(Vec2 fromPos, Node* targetT, int32_t count,
                    CollectAnimaType animaType = CollectAnimaType::Batch);

  ToastManager* toastManager() const;
  // The open instance of that name opened first, or nullptr.
  Node* FindOpen(const std::string& view) const;
  // True while the node is an open pop-up (listed, not yet closed).
  bool IsOpen(const Node* view) const;

  void Awake() override;
  void Update(float dt) override;
  void OnDestroy() override;

 private:
  // One record per pop-up from its show until it is gone.
  struct PopRecord {
    std::string name;
    PopShowType kind = PopShowType::Fade;
    NodeRef view;
    bool listed = true;     // open: a card leaves the lists when its close starts, a fade when it ends
    bool heldBack = false;  // waiting in (or heading) the hold-back queue
    bool closing = false;
    Vec2 rest;
    bool restKnown = false;
    std::weak_ptr<Tween> anim;
  };
  Node* Create(const std::string& view);
  Node* Show(const std::string& view, PopShowType kind);
  void ShowRecord(PopRecord& r);
  void ShowFadeAnim(PopRecord& r);
  void ShowCardAnim(PopRecord& r);
  // After a pop-up finished closing: drops it and its queued duplicates, then shows the next held back.
  void Closed(Node* view);
  void UpdateHalfScreenH();
  PopRecord* RecordOf(const Node* view);
  const PopRecord* RecordOf(const Node* view) const;
  PopRecord* FirstOpenNamed(const std::string& name);
  void Forget(const Node* view);
  void StartAnim(PopRecord& r, Tween& t);
  void PlaceCoverBelow(Node* card);
  void FadeCoverOut();
  Node* NewestOpenCard() const;
  // After a card left: the cover goes beneath the newest open card, or fades out when none is left.
  void RefreshCover();
  void Prune();
  void KillCoverTween();

  std::vector<PopRecord> pops_;
  std::weak_ptr<Tween> coverTween_;
  bool coverFadingOut_ = false;
};

}  // namespace tw
