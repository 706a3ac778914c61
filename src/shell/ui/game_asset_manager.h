// Shared pictures and templates that many screens hand out (reward lists, wait indicator, lock).
#pragma once
#include <string>

#include "platform/scene_singleton.h"

namespace tw {

class GameAssetManager : public SceneSingleton<GameAssetManager> {
 public:
  static constexpr const char* kTypeName = "GameAssetManager";
  std::string loadingPrefab = "LoadingIndicator";
  std::string collectAnimaPrefab = "CollectAnima";
  std::string coinsSprite = "emoji/1FA99";
  std::string ticketSprite = "emoji/1F3AB";
  std::string recallSprite = "emoji/21A9";
  std::string tipSprite = "emoji/1F4A1";
  std::string exchangeSprite = "emoji/1F500";
  std::string breakLock = "emoji/1F513";

  void Awake() override { RegisterSingleton(); }
  void OnDestroy() override { UnregisterSingleton(); }
};

}  // namespace tw
