// The one-time initialisation of all managers, in a fixed order.
#pragma once
#include "platform/scene_singleton.h"

namespace tw {

class InitManager : public SceneSingleton<InitManager> {
 public:
  static constexpr const char* kTypeName = "InitManager";
  bool isInited = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Init();
};

}  // namespace tw
