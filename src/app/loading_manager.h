// The loading screen: lets the player in once its bar has filled and the configuration has answered.
#pragma once
#include "platform/scene.h"

namespace tw {

class LoadingManager : public Behaviour {
 public:
  NodeRef canvasGroup;  // the loading screen's root: its opacity and input switch
  NodeRef progress;     // the bar, a filled picture
  bool configFinish = false;
  bool progressFinish = false;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnEnable() override;

 private:
  void ConfigFinish();
  void AllLoadFinish();
  bool finished_ = false;
};

}  // namespace tw
