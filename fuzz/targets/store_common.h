// What the two store sandbox targets share: a listener that finishes what it is given, the game's
// products, and one run of the store from start to a purchase.
#pragma once
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/app_settings.h"
#include "platform/main_queue.h"
#include "platform/sandbox/store_sandbox.h"

namespace tw::fuzz {

struct StoreRun : StoreListener {
  std::vector<StoreProduct> delivered;
  bool initialized = false;
  void OnInitialized() override { initialized = true; }
  void OnInitializeFailed(InitializationFailureReason) override {}
  PurchaseProcessingResult ProcessPurchase(const StoreProduct& p) override {
    delivered.push_back(p);
    // Every other one is finished later, the way the game does after its receipt check.
    return delivered.size() % 2 ? PurchaseProcessingResult::Complete : PurchaseProcessingResult::Pending;
  }
  void OnPurchaseFailed(const StoreProduct&, PurchaseFailureReason) override {}

  // Starts the store (open and deferred purchases are delivered), buys a pack and finishes what is
  // still open.
  void Run() {
    StoreSandbox store;
    store.Initialize(this, {{"com.tilewright.pack1", ProductType::Consumable},
                            {"com.tilewright.noads", ProductType::NonConsumable}});
    MainQueue::Drain();
    for (const char* id : {"com.tilewright.pack1", "com.tilewright.noads"})
      if (const StoreProduct* p = store.WithID(id))
        TW_FUZZ_CHECK(p->title.size() <= 256 && p->priceString.size() <= 256);
    store.InitiatePurchase("com.tilewright.pack1");
    MainQueue::Drain();
    for (const StoreProduct& p : delivered) {
      TW_FUZZ_CHECK(!p.transactionID.empty() && p.transactionID.size() <= 256 + 1 + 19);
      store.ConfirmPendingPurchase(p.transactionID);
    }
    store.Detach(this);
  }
};

inline void StoreSetUp() { AppSettings::SetForTests(StoreSandbox::kSigningKeySetting, "fuzz-signing-key"); }

}  // namespace tw::fuzz
