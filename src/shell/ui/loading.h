// The spinning wait indicator, one per front-most canvas.
#pragma once
#include <functional>
#include <memory>

#include "platform/scene.h"

namespace tw {

class Tween;

class Loading : public Behaviour {
 public:
  NodeRef indicator;  // the part that spins

  // The indicator on the front-most canvas, made from the shared template when there is none.
  static Loading* GetOrCreateLoading();
  // The indicator on the front-most canvas, or nullptr.
  static Loading* GetLoading();

  void Bind(Binder& b) override;
  // Spins once a second, whole turns only (at least one), then Hide() and `completion`.
  void Show(float duration, std::function<void()> completion = {});
  void Hide();

 private:
  std::weak_ptr<Tween> spin_;
};

}  // namespace tw
