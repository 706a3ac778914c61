// The desktop's store: a sandbox that acts like a phone store, with its own ledger and a store sheet.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace tw {

// Behaviour comes from "store_sandbox.json": the shipped one in data/, then the one in the persistent
// data folder, member by member (README.md lists the members). Both are read again at every call, so
// an edit takes effect at once.
//
// The ledger, "/StoreSandboxLedger.json" in the persistent data folder, is this account's history:
// every purchase that was paid for, with its transaction id, product, time and whether the game has
// finished it. It is rewritten atomically before any callback that depends on it.
//
// Receipts are signed with HMAC-SHA256 over "product id\ntransaction id\ntime" under the app
// setting "StoreSandboxSigningKey"; the key is never logged.
class StoreSandbox : public Store {
 public:
  static constexpr const char* kSettingsFile = "store_sandbox.json";
  static constexpr const char* kLedgerFile = "/StoreSandboxLedger.json";
  static constexpr const char* kSigningKeySetting = "StoreSandboxSigningKey";

  // One paid-for purchase in the ledger.
  struct LedgerEntry {
    std::string transactionID;
    std::string productID;
    ProductType type = ProductType::Consumable;
    int64_t time = 0;  // Unix seconds when it was paid for
    // "open" (delivered, not yet finished), "finished", or "deferred" (approval still to come: it
    // becomes open at the next start).
    std::string state = "open";
  };

  StoreSandbox();
  ~StoreSandbox() override;

  void Initialize(StoreListener* listener, std::vector<ProductDefinition> products) override;
  void Detach(StoreListener* listener) override;
  bool IsReady() const override { return ready_; }
  const StoreProduct* WithID(const std::string& id) const override;
  void InitiatePurchase(const std::string& id) override;
  void ConfirmPendingPurchase(const std::string& transactionID) override;
  void RestoreTransactions(std::function<void(bool success)> done) override;

  // The merged settings.
  static Json Settings();
  // The ledger on disk (empty when there is none or it cannot be read).
  static std::vector<LedgerEntry> ReadLedger();
  // The receipt the sandbox hands out for a purchase, in the iPhone or the Google Play form.
  static std::string MakeReceipt(const LedgerEntry& entry, bool appleForm, const std::string& key);
  // The signed token both forms carry: base64 of {"product_id", "transaction_id", "purchase_time",
  // "signature"}.
  static std::string MakeSignedToken(const LedgerEntry& entry, const std::string& key);
  // The message the signature covers.
  static std::string SignedMessage(const std::string& productID, const std::string& transactionID,
                                   int64_t time);

  // The sheet's node while it is shown (tests tap "StoreSheetCanvas/Sheet/Buy" and ".../Cancel").
  Node* sheet() const { return sheet_.get(); }

 private:
  struct Ledger {
    std::string account;
    int64_t next = 1;
    std::vector<LedgerEntry> entries;
  };
  bool LoadLedger();
  bool SaveLedger();
  LedgerEntry* FindEntry(const std::string& transactionID);
  void Approve(const std::string& id, const std::string& mode);
  void Deliver(const std::string& transactionID);
  void Fail(const std::string& id, PurchaseFailureReason reason);
  void ShowSheet(const StoreProduct& product);
  void CloseSheet();
  StoreProduct* Product(const std::string& id);

  StoreListener* listener_ = nullptr;
  bool ready_ = false;
  bool initializing_ = false;
  std::vector<StoreProduct> products_;
  Ledger ledger_;
  std::optional<std::string> inFlight_;  // product being bought: sheet shown or approval deferred
  NodeRef sheet_;
  NodeRef canvas_;
  // Posted callbacks that land after this object is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
