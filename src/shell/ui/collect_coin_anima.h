// The burst of coins that flies from where coins were earned to the wallet or pot that holds them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/scene.h"

namespace tw {

class CollectCoinAnima : public Behaviour {
 public:
  std::string coinPrefab = "CollectCoin";  // one flying coin (data/ui template), made under the burst's node

  static constexpr int32_t kMaxCoins = 15;
  static constexpr float kStagger = 0.03f;
  static constexpr float kGrow = 0.2f;
  static constexpr float kFlight = 1.f;
  static constexpr float kSoundAt = 0.927f;
  static constexpr float kSoundVolume = 0.8f;

  // Up to kMaxCoins coins start inside `range` of the node's own box and fly, one after another, to
  // the centre of targetObj; one sound plays as they begin to land.
  void PlayBatch(Node* targetObj, int32_t amount, float originScale, float range);
  // Coins of bursts still under way.
  size_t flying() const;
};

}  // namespace tw
