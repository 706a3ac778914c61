// Coin burst.
#include "shell/ui/collect_coin_anima.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/ui_util.h"

namespace tw {

// Makes min(amount, 15) coins: 40 flies 15, 3 flies 3. A null target or an amount of zero or less
// leaves before any coin or sound is set up.
void CollectCoinAnima::PlayBatch(Node* targetObj, int32_t amount, float originScale, float range) {
  Node* root = node();
  if (!targetObj || amount <= 0) return;
  const Vec2 target = UIUtil::GetCenterPosition(targetObj);
  const Vec2 box = root->RectSize();
  const int32_t n = std::min(amount, kMaxCoins);
  for (int32_t i = 0; i < n; ++i) {
    Node* coin = Templates::Instantiate(coinPrefab, root);
    if (!coin) return;  // the template reported itself
    coin->scale = {originScale, originScale};
    // Where a coin starts is a look, not a game draw: the effect stream keeps the game's own draws.
    coin->position = {EffectRandom::Range(-box.x * range / 2, box.x * range / 2),
                      EffectRandom::Range(-box.y * range / 2, box.y * range / 2)};
    // Coin i waits i * 0.03 s, so the fifteenth (i = 14) sets off at 0.42 s and lands at about
    // 1.42 s.
    const float delay = static_cast<float>(i) * kStagger;
    const Vec2 full = coin->scale;
    // The full size is read before this line shrinks the coin to nothing; in the other order the
    // grow tween would have zero as its goal.
    coin->scale = {0.f, 0.f};
    Tweens::Scale(coin, full, kGrow).SetDelay(delay);
    NodeRef ref(coin);
    Tweens::Move(coin, target, kFlight).SetEase(Ease::InBack).SetDelay(delay).OnComplete([ref] {
      if (Node* c = ref.get()) c->Destroy();
    });
  }
  // One sound per burst, at 0.927 s, just ahead of the first landing at 1 s. The audio manager is
  // looked up when the sound is due, not when the burst starts.
  Scheduler::Delay(node(), kSoundAt, [] {
    if (AudioManager::HasInstance())
      AudioManager::instance().PlaySound(AudioManager::instance().collectionCoinsSound, kSoundVolume);
  });
}

// Counts all children of the node, which works because coins are made under it and destroyed on
// landing.
size_t CollectCoinAnima::flying() const { return node()->childCount(); }

}  // namespace tw

namespace tw {

Node* PopUpManager::WalletTarget() const {
  Engine* e = Engine::Current();
  WalletHeader* header = e ? e->scene().root()->GetBehaviourInChildren<WalletHeader>() : nullptr;
  Node* coins = header ? header->coinsText.get() : nullptr;
  return coins && coins->activeInHierarchy() ? coins : nullptr;
}

// Moves no money: the caller pays the coins, and a hidden wallet only costs the flight.
void PopUpManager::CollectCoinsToWallet(Node* from, int32_t amount) {
  Node* target = WalletTarget();
  if (!from || !target || amount <= 0) return;
  CollectCoins(UIUtil::GetCenterPosition(from), target, amount);
}

}  // namespace tw
