// The store of this run and the names of its failure reasons.
#include "platform/store.h"

#include "platform/engine_state.h"
#include "platform/sandbox/store_sandbox.h"
#include "platform/singleton.h"

namespace tw {
namespace {
// A file-local type that serves as the key under which the engine state holds the slot, so each
// state has its own store.
struct Installed {
  std::unique_ptr<Store> store;
};
std::unique_ptr<Store>& Slot() { return EngineState::Current().Get<Installed>().store; }
void Register() {
  // Reset with the run's managers, so each test starts with a fresh store.
  Singletons::Register([] { Slot().reset(); });
}
}  // namespace

Store& Store::instance() {
  // Filling the empty slot also registers its reset. The reset run empties the slot and forgets
  // the registration together, so the next call here does both again.
  if (!Slot()) {
    Slot() = std::make_unique<StoreSandbox>();
    Register();
  }
  return *Slot();
}

bool Store::HasInstance() { return static_cast<bool>(Slot()); }

void Store::Install(std::unique_ptr<Store> store) {
  // Has to be read before the move, which fills the slot. A replaced store is destroyed by the
  // assignment, and the reset registered for it still serves, because it clears the slot and not a
  // particular object.
  bool had = static_cast<bool>(Slot());
  Slot() = std::move(store);
  if (!had) Register();
}

const char* ToString(InitializationFailureReason reason) {
  switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable:
      return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown:
      return "AppNotKnown";
  }
  // Reached only by a value outside the enum.
  return "Unknown";
}

const char* ToString(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending:
      return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable:
      return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid:
      return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled:
      return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined:
      return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction:
      return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

PurchaseFailureReason PurchaseFailureReasonFrom(const std::string& text) {
  // Relies on the enumerators running from 0 without gaps and on Unknown being the last:
  // "UserCancelled" matches at i = 4. A reason added after Unknown would not be found.
  for (int i = 0; i <= static_cast<int>(PurchaseFailureReason::Unknown); ++i) {
    auto r = static_cast<PurchaseFailureReason>(i);
    if (text == ToString(r)) return r;
  }
  return PurchaseFailureReason::Unknown;
}

}  // namespace tw
