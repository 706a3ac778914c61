// The platform store: products, purchases, receipts, restore and finishing a transaction.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {

enum class ProductType : int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ProductDefinition {
  std::string id;
  ProductType type = ProductType::Consumable;
};

// A product as the store knows it; for a delivered purchase also its transaction and receipt.
struct StoreProduct {
  ProductDefinition definition;
  bool availableToPurchase = false;
  std::string title;        // the store's own text
  std::string priceString;  // as the store shows it, currency included
  std::string transactionID;
  // JSON text {"Store": ..., "TransactionID": ..., "Payload": ...}; empty when none. Never logged.
  std::string receipt;
  bool hasReceipt() const { return !receipt.empty(); }
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  DuplicateTransaction,
  Unknown
};
const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);
// The reason named by `text` (as ToString writes it), Unknown otherwise.
PurchaseFailureReason PurchaseFailureReasonFrom(const std::string& text);

// What the listener answers for a delivered purchase: Complete lets the store finish the
// transaction at once; Pending keeps it open until ConfirmPendingPurchase. An open transaction is
// delivered again at the next start.
enum class PurchaseProcessingResult { Complete, Pending };

// Every call arrives on the main thread, later than the store call that caused it.
class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  virtual PurchaseProcessingResult ProcessPurchase(const StoreProduct& product) = 0;
  virtual void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Starts the store for these products; the listener hears OnInitialized or OnInitializeFailed,
  // then the purchases left open by earlier runs.
  virtual void Initialize(StoreListener* listener, std::vector<ProductDefinition> products) = 0;
  // The listener hears nothing more (it is going away).
  virtual void Detach(StoreListener* listener) = 0;
  virtual bool IsReady() const = 0;
  // The product by id, nullptr when the store does not know it.
  virtual const StoreProduct* WithID(const std::string& id) const = 0;
  virtual void InitiatePurchase(const std::string& id) = 0;
  // Finishes an open transaction: a consumable is used up, an owned product stays owned.
  virtual void ConfirmPendingPurchase(const std::string& transactionID) = 0;
  // Delivers the owned non-consumables and subscriptions again through ProcessPurchase, then
  // `done(success)`.
  virtual void RestoreTransactions(std::function<void(bool success)> done) = 0;

  // The store of this run: the sandbox unless tests installed another. Reset with the managers.
  static Store& instance();
  static bool HasInstance();
  static void Install(std::unique_ptr<Store> store);
};

}  // namespace tw
