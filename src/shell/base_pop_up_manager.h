// The pop-up mechanism: instances from templates on the pop-up layer, card and fade animations, the one
// dimming cover, closing by template name and the hold-back list.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_singleton.h"
#include "platform/math.h"
#include "platform/scene.h"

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
  std::vector<NodeRef> currentPopList;
  std::vector<NodeRef> currentCardPopList;
  static inline float halfScreenH = 640.f;
  std::vector<PopListStruct> structs;

  // Where instances come from: the data/ui template of that name unless set (tests use their own trees).
  std::function<Node*(const std::string& view, Node* parent)> instantiate;

  // Both return the new instance, or nullptr (one error line, nothing shown) when it cannot be made.
  Node* ShowCard(const std::string& view);
  Node* ShowFade(const std::string& view);
  void CloseCard(const std::string& view) { CloseCardNoCover(view, false); }
  void CloseCardNoCover(const std::string& view, bool noCover);
  void CloseFade(const std::string& view);
  void ShowToast(const std::string& toastStr);
  void CollectCoins(Vec2 fromPos, Node* targetT, int32_t count,
                    CollectAnimaType animaType = CollectAnimaType::Batch);

  ToastManager* toastManager() const;
  // The open instance of that name opened first, or nullptr.
  Node* FindOpen(const std::string& view) const;

  void Awake() override;
  void Update(float dt) override;
  void OnDestroy() override;

 protected:
  void AddPopToList(const PopListStruct& showStruct);
  void ShowStruct(const PopListStruct& showStruct);
  void ShowFadeAnim(Node* view);
  void ShowCardAnim(Node* view);
  void ClosePopFormList(const PopListStruct& showStruct);

 private:
  struct PopState {
    NodeRef view;
    Vec2 rest;
    bool restKnown = false;
    bool closing = false;
    std::weak_ptr<Tween> anim;
  };
  Node* Create(const std::string& view);
  void UpdateHalfScreenH();
  PopState& StateOf(Node* view);
  void ForgetState(Node* view);
  void StartAnim(PopState& s, Tween& t);
  void PlaceCoverBelow(Node* card);
  void FadeCoverOut();
  // After a card left: the cover goes beneath the newest open card, or fades out when none is left.
  void RefreshCover();
  void Prune();
  void KillCoverTween();

  std::vector<PopState> states_;
  std::weak_ptr<Tween> coverTween_;
  bool coverFadingOut_ = false;
};

}  // namespace tw
