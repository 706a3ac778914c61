// The star bar: the pace of play as 0 to 3 stars, full at the first triple and emptying over time.
#pragma once
#include "platform/scene.h"
#include "platform/scheduler.h"

namespace tw {

class ScoreProgress : public Behaviour {
 public:
  NodeRef star1, star2, star3;
  NodeRef progressImg;
  float progress = 1.0f;
  bool isBegin = false;

  static constexpr float kRefill = 0.05f;  // per triple after the first
  static constexpr float kDrain = 0.005f;  // per second

  void Bind(Binder& b) override;
  // One triple cleared: the first starts the bar, every later one refills it a little.
  void AddScore();
  void SubScore();
  void RefreshUI();
  // The number of stars shown.
  int GetSocre() const;

 private:
  TimerHandle drain_;
};

}  // namespace tw
