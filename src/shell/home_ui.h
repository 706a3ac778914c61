// The home page: the Play button with the current level and map.
#pragma once
#include "core/scene_singleton.h"

namespace tw {

class HomeUI : public SceneSingleton<HomeUI> {
 public:
  static constexpr const char* kTypeName = "HomeUI";
  NodeRef levelText;
  NodeRef mapText;
  NodeRef playBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnEnable() override { RefreshUI(); }
  void OnDestroy() override { UnregisterSingleton(); }
  void RefreshUI();
  void PressPlay();
};

}  // namespace tw
