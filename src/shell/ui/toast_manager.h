// Short self-dismissing text toasts that stack upward, newest at the bottom.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace tw {

class Tween;

class ToastManager : public Behaviour {
 public:
  static constexpr float kStep = 110.f;      // rise of each earlier toast per newer one
  static constexpr float kSlide = 0.3f;      // "OutQuart"
  static constexpr float kFadeDelay = 0.8f;  // then it fades for kFade and is gone
  static constexpr float kFade = 1.5f;

  std::string toastPrefab = "Toast";  // one toast: a child "Text" and the overall opacity
  NodeRef toastParent;
  std::vector<NodeRef> toasts;  // every toast made, oldest first (gone ones are dropped from the front)

  void Awake() override;
  // Keeps the live toasts above whatever opened after them.
  void Update(float dt) override;
  void SetUpParent(Node* parent);
  void ShowToast(const std::string& text);

 private:
  std::vector<std::weak_ptr<Tween>> moves_;  // the running move of each entry of `toasts`
  float restY_ = 0;
};

}  // namespace tw
