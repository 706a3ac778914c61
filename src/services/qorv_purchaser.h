// Store purchases: buying catalogue entries and subscriptions, granting them once, restore, receipt
// validation by the maker's server, and the analytics of every outcome.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"
#include "platform/store.h"
#include "services/game_config_model.h"

namespace tw {

class HttpClient;
struct HttpResponse;

enum ReslutType {
  ReslutType_Success = 0,
  ReslutType_Failed = 1,
  ReslutType_Cancel = 2,
  ReslutType_Appstore = 3
};
enum ErrorCode { Error_None = 100 };

// The validation reply.
struct QORVResponseData {
  std::string transaction_id;
};
struct QORVResponse {
  int code = 0;
  std::optional<QORVResponseData> data;
  // nullopt unless `body` is a JSON object with an integer "code" (and, when present, a "data"
  // object whose "transaction_id" is text).
  static std::optional<QORVResponse> Parse(const std::string& body);
};

// The store listener: starts the store once and keeps it when it is ready.
class QORVBasePurchaser : public StoreListener {
 public:
  ~QORVBasePurchaser() override;

  static inline Store* m_StoreController = nullptr;  // set when the store is ready
  bool isPreprareing = false;

  // Starts the store once (when the loading screen lets the player in); no retry after a failure.
  void Init();
  void RestorePurchases();
  void BuyProductID(const std::string& productId);

  // Raised when a restore answered successfully (the shop shows "Restore succeed").
  static inline Event<> OnRestoreSucceed;

  void OnInitialized() override;
  void OnInitializeFailed(InitializationFailureReason reason) override;
  // Grants, saves and then finishes the transaction itself: the store keeps it open until then,
  // so a kill before the grant is on disk has the store deliver it again at the next start.
  PurchaseProcessingResult ProcessPurchase(const StoreProduct& product) override;
  void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) override;

 protected:
  virtual void BuyFinish(const StoreProduct& product) = 0;
  virtual void FailedPurchase(const StoreProduct& product, PurchaseFailureReason reason) = 0;
  void FinishTransaction(const std::string& transactionID);
};

class QORVPurchaser : public QORVBasePurchaser, public Singleton<QORVPurchaser> {
 public:
  QORVPurchaser();
  ~QORVPurchaser() override;

  // A subscription purchase was started by this run.
  bool isWantBuy = false;

  // Validation failures that have no code from the server.
  static constexpr int kNoUsableReply = -2;      // no reply, or one not of the reply shape
  static constexpr int kReceiptUnreadable = -1;  // the store's payload does not parse
  static constexpr int kOtherTransaction = -3;   // accepted, but for another transaction (iPhone)

  // Raised for the screens that sell (they sit above this layer): the shop's toast "Purchase
  // succeed", its ad-removal entry, the gift card and home page, the piggy-bank pop-up, a confirmed
  // subscription.
  static inline Event<> OnPurchaseSucceed;
  static inline Event<> OnRemoveAdsPurchased;
  static inline Event<> OnGiftPurchased;
  static inline Event<> OnPiggyBankPurchased;
  static inline Event<const std::string&> OnSubscriptionSucceed;

  // Catalogue index; at or past the end (or negative) does nothing.
  void BuyProduct(int index);
  void BuyGift() { BuyProduct(0); }
  void BuyRemoveAds() { BuyProduct(1); }
  void BuyPackage(int i) {
    if (i >= 0 && i <= 2) BuyProduct(2 + i);
  }
  void BuyRecall() { BuyProduct(5); }
  void BuyTip() { BuyProduct(6); }
  void BuyExchange() { BuyProduct(7); }
  void BuyCoinsProduct(int i) {
    if (i >= 0 && i <= 2) BuyProduct(8 + i);
  }
  void BuyPiggyBank() { BuyProduct(11); }
  // A product by id (a subscription from the remote configuration); an empty id does nothing.
  void BuyVip(const std::string& productId);

  // Analytics of an outcome.
  static void ReportEvent(const std::string& productId, int reslutType, int errorInt);

  // Tests shorten the validation wait for a silent server.
  void SetValidationTimeout(double seconds) { validationTimeout_ = seconds; }

  // A subscription stays open at the store until the server has answered its check. A check that got
  // no usable answer (no reply, a reply without a code) is sent again after kRetryFirstSeconds, then
  // twice as long each time up to kRetryMaxSeconds, and at every start, where the store delivers the
  // open transaction again.
  static constexpr float kRetryFirstSeconds = 30.f;
  static constexpr float kRetryMaxSeconds = 1800.f;
  // Settings key (followed by the transaction id) of a check under way: its store report went out.
  static constexpr const char* kCheckKeyPrefix = "ReceiptCheck.";
  // Settings key of the piggy bank's pot as it stood when the player last pressed buy: what the
  // purchase pays when it is delivered, also at a later start.
  static constexpr const char* kBoughtPotKey = "PiggyBankBoughtPot";
  // Subscription checks this run still waits for.
  size_t ChecksWaiting() const { return checks_.size(); }

 protected:
  void BuyFinish(const StoreProduct& product) override;
  void FailedPurchase(const StoreProduct& product, PurchaseFailureReason reason) override;

 private:
  // False when nothing was granted now (granted before, or not savable yet).
  bool BuyConsumableSucess(const IAPItem& item, const std::string& transactionID);
  // Finishes the store transaction once its grant is on disk; otherwise the store keeps it open and
  // delivers it again at the next start.
  bool FinishWhenSaved(const std::string& transactionID);
  void StartCheck(const StoreProduct& product);
  void RetryCheckLater(const std::string& transactionID);
  void EndCheck(const std::string& transactionID);
  // False when the receipt holds nothing to send.
  bool ValidateReceipt(const StoreProduct& product);
  void OnValidationReply(const HttpResponse& response, const std::string& url, const std::string& productId,
                         const std::string& transactionID, bool iPhone);
  // False when the body is no answer of the server (it is asked again).
  bool RequestSuccess(const std::string& body, const std::string& transactionID, const std::string& productId,
                      bool iPhone);
  void BuySubscriptionSuccess(const std::string& productId);

  struct Check {
    StoreProduct product;
    int attempts = 0;
    bool inFlight = false;
    TimerHandle retry;
  };
  std::map<std::string, Check> checks_;  // by transaction
  double validationTimeout_ = 15.0;
  std::unique_ptr<HttpClient> http_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
