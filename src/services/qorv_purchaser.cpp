// Purchases: the store listener, granting, restore, validation and analytics.
#include "services/qorv_purchaser.h"

#include <algorithm>

#include "platform/attribution.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/app_info.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/iap_config.h"

namespace tw {
namespace {

// True also when the two strings are equal. The length test comes first because `s.size() -
// suffix.size()` is unsigned and would wrap for a shorter `s`: a 4-letter id against the 9 letters
// of "piggybank" stops there.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const char* TypeName(ProductType t) {
  switch (t) {
    case ProductType::Consumable:
      return "Consumable";
    case ProductType::NonConsumable:
      return "NonConsumable";
    case ProductType::Subscription:
      return "Subscription";
  }
  return "Unknown";
}

// An absent key, a value that is not text and a `j` that is no object all give nullopt.
// ValidateReceipt relies on this to walk nested JSON and check only the last lookup.
std::optional<std::string> StringMember(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// ---- the reply ------------------------------------------------------------------------------------

std::optional<QORVResponse> QORVResponse::Parse(const std::string& body) {
  // A body that does not parse becomes a null Json here, which the object test on the next line
  // turns away.
  Json j = ParseJson(body).value_or(Json());
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto code = j.find("code");
  if (code == j.end() || !code->is_number_integer()) return std::nullopt;
  QORVResponse r;
  // Read as 64 bits so that the range is checked before narrowing. Cut to an int unchecked,
  // 4294967296 would become 0, the code RequestSuccess takes for acceptance.
  const int64_t c = code->get<int64_t>();
  if (c < INT32_MIN || c > INT32_MAX) return std::nullopt;
  r.code = static_cast<int>(c);
  // A missing or null "data" leaves `r.data` empty, and a missing or null "transaction_id" leaves
  // an empty string. Only a wrong type rejects the whole reply. So {"code":0} parses, and whether
  // it is enough is decided in RequestSuccess.
  if (auto d = j.find("data"); d != j.end() && !d->is_null()) {
    if (!d->is_object()) return std::nullopt;
    QORVResponseData data;
    if (auto t = d->find("transaction_id"); t != d->end() && !t->is_null()) {
      if (!t->is_string()) return std::nullopt;
      data.transaction_id = t->get<std::string>();
    }
    r.data = data;
  }
  return r;
}

// ---- the store listener ---------------------------------------------------------------------------

QORVBasePurchaser::~QORVBasePurchaser() {
  // The store may be gone first at shutdown, hence the test. The controller pointer is static and
  // outlives this object; left set, it would make the next purchaser's Init return at once without
  // registering itself as listener.
  if (Store::HasInstance()) Store::instance().Detach(this);
  m_StoreController = nullptr;
}

void QORVBasePurchaser::Init() {
  // `isPreprareing` covers the time between the request and the store's answer, and
  // OnInitializeFailed leaves it set, so a second call after a failed start ends here too.
  if (m_StoreController || isPreprareing) return;
  isPreprareing = true;
  auto products = IAPConfig::instance().GetAllProducts();
  // A subscription offered by the remote configuration must be known to the store to be bought.
  if (const auto& vip = GlobalConfig::instance().data.iapVipConfig.vip_product; vip && !vip->id.empty())
    if (!IAPConfig::instance().Find(vip->id)) products.push_back({vip->id, ProductType::Subscription});
  Store::instance().Initialize(this, std::move(products));
}

void QORVBasePurchaser::OnInitialized() {
  Log::Info("OnInitialized: PASS");
  // Until this pointer is set, BuyProductID and RestorePurchases only log and return.
  m_StoreController = &Store::instance();
}

void QORVBasePurchaser::OnInitializeFailed(InitializationFailureReason reason) {
  Log::Info(std::string("OnInitializeFailed InitializationFailureReason:") + ToString(reason));
}

// Starts a purchase and returns; the outcome comes later through ProcessPurchase or
// OnPurchaseFailed. The early returns only log: they reach neither callback and report no
// analytics.
void QORVBasePurchaser::BuyProductID(const std::string& productId) {
  Log::Info("BuyProductID: " + productId);
  if (!m_StoreController) {
    Log::Info("BuyProductID FAIL. Not initialized.");
    return;
  }
  const StoreProduct* product = m_StoreController->WithID(productId);
  if (!product || !product->availableToPurchase) {
    Log::Info(
        "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    return;
  }
  Log::Info("Purchasing product asychronously: '" + productId + "'");
  m_StoreController->InitiatePurchase(productId);
}

void QORVBasePurchaser::RestorePurchases() {
  if (!m_StoreController) {
    Log::Info("RestorePurchases FAIL. Not initialized.");
    return;
  }
  const std::string platform = Device::Platform();
  if (platform != "iPhone" && platform != "Mac") {
    Log::Info("RestorePurchases FAIL. Not supported on this platform. Current = " + platform);
    return;
  }
  Log::Info("RestorePurchases started ...");
  // The callback captures nothing and raises a static event, so it does not depend on this object
  // still being alive when the answer comes.
  m_StoreController->RestoreTransactions([](bool success) {
    Log::Info(std::string("RestorePurchases continuing: ") + (success ? "True" : "False") +
              ". If no further messages, no purchases available to restore.");
    if (success) OnRestoreSucceed.Raise();
  });
}

PurchaseProcessingResult QORVBasePurchaser::ProcessPurchase(const StoreProduct& product) {
  BuyFinish(product);
  // Pending whatever BuyFinish did: it may have confirmed the transaction already, or, for a
  // subscription, left that to EndCheck once the server has answered.
  return PurchaseProcessingResult::Pending;
}

void QORVBasePurchaser::OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) {
  FailedPurchase(product, reason);
}

void QORVBasePurchaser::FinishTransaction(const std::string& transactionID) {
  if (Store::HasInstance()) Store::instance().ConfirmPendingPurchase(transactionID);
}

// ---- the purchaser --------------------------------------------------------------------------------

QORVPurchaser::QORVPurchaser() : http_(std::make_unique<HttpClient>()) {}
// Defined here and not in the header, where HttpClient is only declared: destroying the unique_ptr
// needs the complete type.
QORVPurchaser::~QORVPurchaser() = default;

void QORVPurchaser::BuyProduct(int index) {
  const auto& all = IAPConfig::instance().allProducts;
  // Also covers a catalogue that is still empty, where no index is valid.
  if (index < 0 || index >= static_cast<int>(all.size())) return;
  const std::string& id = all[static_cast<size_t>(index)].productID;
  // The player buys the pot they see now, whatever happens to it before the store delivers.
  if (EndsWith(id, "piggybank"))
    SettingsStore::SetInt(kBoughtPotKey, QORVCoinsManager::instance().piggyBankCount);
  BuyProductID(id);
}

void QORVPurchaser::BuyVip(const std::string& productId) {
  if (productId.empty()) return;
  // Set before the purchase starts, so that BuySubscriptionSuccess can tell a subscription asked
  // for in this run from one the store merely delivers again at start-up. Only the former is
  // reported as a success.
  isWantBuy = true;
  BuyProductID(productId);
}

// The result tells callers whether they may drop the settings key that belongs to the transaction.
// On false the key must stay, since the next delivery needs it.
bool QORVPurchaser::FinishWhenSaved(const std::string& transactionID) {
  if (!GameUserData::instance().IsTransactionSaved(transactionID)) {
    Log::Error("a purchase is not saved yet; the store delivers it again at the next start");
    return false;
  }
  FinishTransaction(transactionID);
  return true;
}

// Sorts a delivery by product type. Consumables and ad removal are granted at once; a subscription
// with a receipt goes to StartCheck. Each path that closes a transaction first records its id
// through GrantPurchase, which is how a repeated delivery is recognised.
void QORVPurchaser::BuyFinish(const StoreProduct& product) {
  const std::string& id = product.definition.id;
  const std::string& txn = product.transactionID;
  Log::Info(std::string("ProcessPurchase: BuyFinish ") + TypeName(product.definition.type) + " " + id);
  auto& user = GameUserData::instance();
  // Delivered again (after a kill, or twice by the store): granted already, only finish it.
  if (user.IsTransactionFinished(txn)) {
    // Finished and saved are separate questions: a transaction granted earlier may still be
    // waiting for the disk, so this goes through the same test as a fresh one. No event is raised
    // or reported again.
    FinishWhenSaved(txn);
    return;
  }
  switch (product.definition.type) {
    case ProductType::Consumable: {
      const IAPItem* item = IAPConfig::instance().Find(id);
      if (!item) {
        user.GrantPurchase({.transactionId = txn});  // nothing to grant; remembered as done
        FinishWhenSaved(txn);
        return;
      }
      Log::Info("ProcessPurchase: PASS. Product: '" + id + "'");
      // False means nothing was granted now, so the two reports below are skipped and a repeated
      // delivery is not counted twice.
      if (!BuyConsumableSucess(*item, txn)) return;
      ReportEvent(id, ReslutType_Success, Error_None);
      ReportEvent(id, ReslutType_Appstore, Error_None);
      return;
    }
    case ProductType::NonConsumable: {
      // The result is kept because the transaction must be closed even when this call granted
      // nothing, while the events below belong to a new grant only.
      const bool granted = user.GrantPurchase({.transactionId = txn, .removeAds = true});
      FinishWhenSaved(txn);
      if (!granted) return;
      OnRemoveAdsPurchased.Raise();
      OnPurchaseSucceed.Raise();
      ReportEvent(id, ReslutType_Success, Error_None);
      ReportEvent(id, ReslutType_Appstore, Error_None);
      return;
    }
    case ProductType::Subscription: {
      // Nothing is granted on the device; the server decides.
      if (!product.hasReceipt()) {
        // Without a receipt there is nothing the server could check, so the transaction is
        // recorded and closed, and OnSubscriptionSucceed is not raised.
        user.GrantPurchase({.transactionId = txn});
        FinishWhenSaved(txn);
        return;
      }
      // Reported once, although a check that has not been answered brings it back at every start.
      const std::string key = kCheckKeyPrefix + txn;
      // Only the presence of the key counts, not its value. It lasts across starts until EndCheck
      // removes it.
      if (!SettingsStore::HasKey(key)) {
        SettingsStore::SetInt(key, 1);
        ReportEvent(id, ReslutType_Appstore, Error_None);
      }
      StartCheck(product);
      return;
    }
  }
}

// Grants first, raises the events next and closes at the store last. The result says whether this
// call granted something, not whether the transaction was closed.
bool QORVPurchaser::BuyConsumableSucess(const IAPItem& item, const std::string& transactionID) {
  auto& user = GameUserData::instance();
  if (EndsWith(item.productID, "piggybank")) {
    // The pot as the player bought it (not the catalogue's 1500); the pot of now when that is unknown.
    auto& wallet = QORVCoinsManager::instance();
    // If the pot held 900 when the player pressed buy and 950 at delivery, 900 is paid. The key is
    // deleted below only after the transaction is closed, so a repeated delivery still finds the
    // same amount.
    const int32_t pot = SettingsStore::GetInt(kBoughtPotKey, wallet.piggyBankCount);
    const bool granted =
        user.GrantPurchase({.transactionId = transactionID, .coins = pot, .fromPiggyBank = true});
    if (granted) {
      TaskManager::FinishTask(6, 1);
      OnPiggyBankPurchased.Raise();
    }
    // The store hears of it last, once the grant is on disk, as every purchase.
    if (FinishWhenSaved(transactionID)) SettingsStore::DeleteKey(kBoughtPotKey);
    return granted;
  }
  const bool gift = EndsWith(item.productID, "gift");
  const bool granted = user.GrantPurchase({.transactionId = transactionID,
                                           .recall = item.recallCount,
                                           .tip = item.tipCount,
                                           .exchange = item.exchangeCount,
                                           .coins = item.value,
                                           .giftPurchased = gift});
  // A gift raises both events, its own first; other consumables outside the piggy bank raise only
  // OnPurchaseSucceed.
  if (granted) {
    if (gift) OnGiftPurchased.Raise();
    OnPurchaseSucceed.Raise();
  }
  FinishWhenSaved(transactionID);
  return granted;
}

void QORVPurchaser::FailedPurchase(const StoreProduct& product, PurchaseFailureReason reason) {
  const std::string& id = product.definition.id;
  // A pot bought by nothing is forgotten; one still awaited by an earlier purchase is not.
  if (EndsWith(id, "piggybank") && reason != PurchaseFailureReason::ExistingPurchasePending)
    SettingsStore::DeleteKey(kBoughtPotKey);
  // The -1 goes out only with ReslutType_Failed; ReportEvent ignores the error number for a
  // cancelled purchase.
  ReportEvent(id, reason == PurchaseFailureReason::UserCancelled ? ReslutType_Cancel : ReslutType_Failed, -1);
  Log::Info("OnPurchaseFailed: FAIL. Product: '" + id + "', PurchaseFailureReason: " + ToString(reason));
}

// ---- validation -----------------------------------------------------------------------------------

void QORVPurchaser::StartCheck(const StoreProduct& product) {
  const std::string txn = product.transactionID;
  // Creates the entry on first delivery. An existing one keeps its `attempts`, so being delivered
  // again does not put the waiting time back to the start.
  Check& c = checks_[txn];
  if (c.inFlight) return;  // delivered again while its request is out
  // On a retry `product` is the stored copy itself, and there is nothing to assign.
  if (&c.product != &product) c.product = product;
  // A delivery can arrive while a retry is waiting; without this the old timer would fire as well.
  c.retry.Cancel();
  c.inFlight = true;
  // False means no request went out, so no reply would ever close the check. EndCheck erases the
  // entry `c` refers to, so `c` must not be used after this line.
  if (!ValidateReceipt(c.product)) EndCheck(txn);  // a receipt with nothing to send never will have
}

void QORVPurchaser::RetryCheckLater(const std::string& transactionID) {
  auto it = checks_.find(transactionID);
  if (it == checks_.end()) return;
  Check& c = it->second;
  c.inFlight = false;
  // The wait doubles from 30 s: attempts 0, 1 and 2 give 30, 60 and 120 s, attempt 5 gives 960 s,
  // and attempt 6 would give 1920 s and is held at 1800. Capping the shift at 16 keeps `1 << n`
  // within an int however long the server stays silent.
  const float delay =
      std::min(kRetryMaxSeconds, kRetryFirstSeconds * static_cast<float>(1 << std::min(c.attempts, 16)));
  ++c.attempts;
  std::weak_ptr<int> alive = alive_;
  c.retry = Scheduler::Delay(nullptr, delay, [this, alive, transactionID] {
    if (alive.expired()) return;
    // Looked up again by id, not through a kept reference, because the check may have ended and
    // its entry been erased while the timer ran.
    auto again = checks_.find(transactionID);
    if (again != checks_.end()) StartCheck(again->second.product);
  });
}

void QORVPurchaser::EndCheck(const std::string& transactionID) {
  // The server has answered: remembered as done, then closed at the store.
  GameUserData::instance().GrantPurchase({.transactionId = transactionID});
  // If the record is not on disk yet, the key stays, but the entry below is erased all the same:
  // this run stops waiting for the check.
  if (FinishWhenSaved(transactionID)) SettingsStore::DeleteKey(kCheckKeyPrefix + transactionID);
  if (auto it = checks_.find(transactionID); it != checks_.end()) {
    it->second.retry.Cancel();
    checks_.erase(it);
  }
}

// Builds the order request for the platform and sends it. True means only that a request is on its
// way; its result arrives in OnValidationReply. False means StartCheck has to end the check
// itself.
bool QORVPurchaser::ValidateReceipt(const StoreProduct& product) {
  const std::string& id = product.definition.id;
  Json receipt = ParseJson(product.receipt).value_or(Json());
  auto payload = StringMember(receipt, "Payload");
  if (!payload) return false;
  const bool iPhone = Device::IsIPhone();
  const AppInfo& app = AppInfo::instance();
  const std::string attribution = Attribution::Sdk().InstallId();
  HttpFormFields fields;
  std::string url = GameConfigKey::kAPIURL();
  if (iPhone) {
    url += "/v1/iap-orders";
    fields = {{"receipt_data", *payload},
              {"transaction_identifier", product.transactionID},
              {"idfa", app.kIDFA},
              {"device_id", app.kDeviceMd5},
              {"appsflyer_id", attribution}};
  } else {
    url += "/v1/android-orders";
    // On this branch the payload is JSON whose "json" member is text holding JSON again, with the
    // token inside. A break at any layer leaves `token` empty, so one test covers them all.
    Json outer = ParseJson(*payload).value_or(Json());
    auto inner = StringMember(outer, "json");
    Json innerJson = inner ? ParseJson(*inner).value_or(Json()) : Json();
    auto token = StringMember(innerJson, "purchaseToken");
    if (!token) {
      Log::Error("receipt of " + id + " cannot be read");
      ReportEvent(id, ReslutType_Failed, kReceiptUnreadable);
      return false;
    }
    fields = {{"advertising_id", app.kIDFA}, {"order_id", product.transactionID}, {"product_id", id},
              {"device_id", app.kDeviceMd5}, {"appsflyer_id", attribution},       {"token", *token}};
  }
  HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", app.kUserAgent()}};
  request.timeoutSeconds = validationTimeout_;
  std::weak_ptr<int> alive = alive_;
  // The callback holds its own copies of the id and the transaction, since the entry in `checks_`
  // that `product` belongs to may be gone when the reply comes.
  const std::string txn = product.transactionID;
  http_->PostForm(std::move(request), fields, [this, alive, url, id, txn, iPhone](const HttpResponse& r) {
    if (alive.expired()) return;
    OnValidationReply(r, url, id, txn, iPhone);
  });
  return true;
}

// Each path ends in EndCheck or RetryCheckLater. One of them must run, because `inFlight` stays
// set until then and StartCheck would ignore every further delivery of the transaction.
void QORVPurchaser::OnValidationReply(const HttpResponse& response, const std::string& url,
                                      const std::string& productId, const std::string& transactionID,
                                      bool iPhone) {
  if (!response.Ok()) {
    Log::Info("RequestDone Error = " +
              (response.networkError ? response.error : "HTTP " + std::to_string(response.status)));
    Log::Info("Error URL = " + url);
    // A refusal with an error status still carries the server's code; without one the server has
    // not answered, and is asked again.
    auto parsed = response.networkError ? std::nullopt : QORVResponse::Parse(response.body);
    // A code of 0 under an error status is no refusal, so it counts as unanswered. HTTP 400 with
    // {"code":7} reports 7 and closes the check; HTTP 500 with {"code":0} reports kNoUsableReply
    // and tries again.
    const bool answered = parsed && parsed->code != 0;
    ReportEvent(productId, ReslutType_Failed, answered ? parsed->code : kNoUsableReply);
    if (answered)
      EndCheck(transactionID);
    else
      RetryCheckLater(transactionID);
    return;
  }
  Log::Info("RequestDone Success = " + url);
  if (RequestSuccess(response.body, transactionID, productId, iPhone))
    EndCheck(transactionID);
  else
    RetryCheckLater(transactionID);
}

// The result says whether the server answered, not whether it accepted: a refusal returns true as
// well, because asking again would not change it.
bool QORVPurchaser::RequestSuccess(const std::string& body, const std::string& transactionID,
                                   const std::string& productId, bool iPhone) {
  auto r = QORVResponse::Parse(body);
  if (!r) {
    ReportEvent(productId, ReslutType_Failed, kNoUsableReply);
    return false;
  }
  if (r->code != 0) {
    ReportEvent(productId, ReslutType_Failed, r->code);
    return true;
  }
  // On iPhone acceptance must name the transaction that was sent, so a reply without "data" fails
  // here too. On the other platform code 0 alone is enough.
  if (iPhone && (!r->data || r->data->transaction_id != transactionID)) {
    ReportEvent(productId, ReslutType_Failed, kOtherTransaction);
    return true;
  }
  if (!iPhone) Log::Info("BuyVipSuccess");
  BuySubscriptionSuccess(productId);
  return true;
}

void QORVPurchaser::BuySubscriptionSuccess(const std::string& productId) {
  Log::Info("Buy vip success");
  if (isWantBuy) {
    isWantBuy = false;
    ReportEvent(productId, ReslutType_Success, Error_None);
  }
  // Raised for every confirmed subscription, also one delivered again at start-up. EndCheck runs
  // only afterwards, so handlers see the check still counted in ChecksWaiting.
  OnSubscriptionSucceed.Raise(productId);
}

// ---- analytics ------------------------------------------------------------------------------------

void QORVPurchaser::ReportEvent(const std::string& productId, int reslutType, int errorInt) {
  // The category comes from what follows the last dot, or from the whole id when it has none: an
  // id ending in ".coins1" has the tail "coins1" and falls under "coins".
  const auto dot = productId.rfind('.');
  const std::string tail = dot == std::string::npos ? productId : productId.substr(dot + 1);
  static const char* kCategories[] = {"vip",       "pack",       "coins",   "noads",
                                      "piggybank", "recallpack", "tippack", "exchangepack"};
  std::string category;
  // `rfind(c, 0) == 0` tests for a prefix, so "recallpack" does not match "pack". No entry is a
  // prefix of another, so their order does not matter; a new one should keep it that way.
  for (const char* c : kCategories)
    if (tail.rfind(c, 0) == 0) {
      category = c;
      break;
    }
  if (category.empty()) {
    // A product outside the categories sends this single event whatever its outcome was.
    EventManager::Track("iap_error", Json{{"error", -1}});
    return;
  }
  // Each outcome sends the result event, and all but a cancellation add a second one with details.
  // A store report for "coins" gives purchase_coins_result with 3, then purchase_coins_store with
  // the product id.
  EventManager::Track("purchase_" + category + "_result", Json{{"result", reslutType}});
  switch (reslutType) {
    case ReslutType_Appstore:
      EventManager::Track("purchase_" + category + "_store", Json{{"productId", productId}});
      break;
    case ReslutType_Failed:
      EventManager::Track("purchase_" + category + "_failed", Json{{"error", errorInt}});
      break;
    case ReslutType_Success:
      EventManager::Track("purchase_" + category, Json{{"productId", productId}});
      break;
    default:
      break;
  }
}

}  // namespace tw
