// Purchases: the store listener, granting, restore, validation and analytics.
#include "services/qorv_purchaser.h"

#include "platform/attribution.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/log.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "player/qorv_coins_manager.h"
#include "services/app_info.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/iap_config.h"

namespace tw {
namespace {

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

std::optional<std::string> StringMember(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// ---- the reply ------------------------------------------------------------------------------------

std::optional<QORVResponse> QORVResponse::Parse(const std::string& body) {
  Json j = ParseJson(body).value_or(Json());
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto code = j.find("code");
  if (code == j.end() || !code->is_number_integer()) return std::nullopt;
  QORVResponse r;
  const int64_t c = code->get<int64_t>();
  if (c < INT32_MIN || c > INT32_MAX) return std::nullopt;
  r.code = static_cast<int>(c);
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
  if (Store::HasInstance()) Store::instance().Detach(this);
  m_StoreController = nullptr;
}

void QORVBasePurchaser::Init() {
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
  m_StoreController = &Store::instance();
}

void QORVBasePurchaser::OnInitializeFailed(InitializationFailureReason reason) {
  Log::Info(std::string("OnInitializeFailed InitializationFailureReason:") + ToString(reason));
}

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
  m_StoreController->RestoreTransactions([](bool success) {
    Log::Info(std::string("RestorePurchases continuing: ") + (success ? "True" : "False") +
              ". If no further messages, no purchases available to restore.");
    if (success) OnRestoreSucceed.Raise();
  });
}

PurchaseProcessingResult QORVBasePurchaser::ProcessPurchase(const StoreProduct& product) {
  BuyFinish(product);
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
QORVPurchaser::~QORVPurchaser() = default;

void QORVPurchaser::BuyProduct(int index) {
  const auto& all = IAPConfig::instance().allProducts;
  if (index < 0 || index >= static_cast<int>(all.size())) return;
  BuyProductID(all[static_cast<size_t>(index)].productID);
}

void QORVPurchaser::BuyVip(const std::string& productId) {
  if (productId.empty()) return;
  isWantBuy = true;
  BuyProductID(productId);
}

void QORVPurchaser::BuyFinish(const StoreProduct& product) {
  const std::string& id = product.definition.id;
  const std::string& txn = product.transactionID;
  Log::Info(std::string("ProcessPurchase: BuyFinish ") + TypeName(product.definition.type) + " " + id);
  auto& user = GameUserData::instance();
  // Delivered again (after a kill, or twice by the store): granted already, only finish it.
  if (user.IsTransactionFinished(txn)) {
    FinishTransaction(txn);
    return;
  }
  switch (product.definition.type) {
    case ProductType::Consumable: {
      const IAPItem* item = IAPConfig::instance().Find(id);
      if (!item) {
        user.GrantPurchase({.transactionId = txn});  // nothing to grant; remembered as done
        FinishTransaction(txn);
        return;
      }
      Log::Info("ProcessPurchase: PASS. Product: '" + id + "'");
      BuyConsumableSucess(*item, txn);
      FinishTransaction(txn);
      ReportEvent(id, ReslutType_Success, Error_None);
      ReportEvent(id, ReslutType_Appstore, Error_None);
      return;
    }
    case ProductType::NonConsumable:
      user.GrantPurchase({.transactionId = txn, .removeAds = true});
      FinishTransaction(txn);
      OnRemoveAdsPurchased.Raise();
      OnPurchaseSucceed.Raise();
      ReportEvent(id, ReslutType_Success, Error_None);
      ReportEvent(id, ReslutType_Appstore, Error_None);
      return;
    case ProductType::Subscription:
      // Nothing is granted on the device; the server decides.
      user.GrantPurchase({.transactionId = txn});
      FinishTransaction(txn);
      if (product.hasReceipt()) {
        ReportEvent(id, ReslutType_Appstore, Error_None);
        ValidateReceipt(product);
      }
      return;
  }
}

void QORVPurchaser::BuyConsumableSucess(const IAPItem& item, const std::string& transactionID) {
  auto& user = GameUserData::instance();
  if (EndsWith(item.productID, "piggybank")) {
    // The pot as it is now, not the catalogue's 1500.
    const int32_t pot = QORVCoinsManager::instance().piggyBankCount;
    user.GrantPurchase({.transactionId = transactionID, .coins = pot, .emptyPiggyBank = true});
    TaskManager::FinishTask(6, 1);
    OnPiggyBankPurchased.Raise();
    return;
  }
  const bool gift = EndsWith(item.productID, "gift");
  user.GrantPurchase({.transactionId = transactionID,
                      .recall = item.recallCount,
                      .tip = item.tipCount,
                      .exchange = item.exchangeCount,
                      .coins = item.value,
                      .giftPurchased = gift});
  if (gift) OnGiftPurchased.Raise();
  OnPurchaseSucceed.Raise();
}

void QORVPurchaser::FailedPurchase(const StoreProduct& product, PurchaseFailureReason reason) {
  const std::string& id = product.definition.id;
  ReportEvent(id, reason == PurchaseFailureReason::UserCancelled ? ReslutType_Cancel : ReslutType_Failed, -1);
  Log::Info("OnPurchaseFailed: FAIL. Product: '" + id + "', PurchaseFailureReason: " + ToString(reason));
}

// ---- validation -----------------------------------------------------------------------------------

void QORVPurchaser::ValidateReceipt(const StoreProduct& product) {
  const std::string& id = product.definition.id;
  Json receipt = ParseJson(product.receipt).value_or(Json());
  auto payload = StringMember(receipt, "Payload");
  if (!payload) return;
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
    Json outer = ParseJson(*payload).value_or(Json());
    auto inner = StringMember(outer, "json");
    Json innerJson = inner ? ParseJson(*inner).value_or(Json()) : Json();
    auto token = StringMember(innerJson, "purchaseToken");
    if (!token) {
      Log::Error("receipt of " + id + " cannot be read");
      ReportEvent(id, ReslutType_Failed, kReceiptUnreadable);
      return;
    }
    fields = {{"advertising_id", app.kIDFA}, {"order_id", product.transactionID}, {"product_id", id},
              {"device_id", app.kDeviceMd5}, {"appsflyer_id", attribution},       {"token", *token}};
  }
  HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", app.kUserAgent()}};
  request.timeoutSeconds = validationTimeout_;
  std::weak_ptr<int> alive = alive_;
  const std::string txn = product.transactionID;
  http_->PostForm(std::move(request), fields, [this, alive, url, id, txn, iPhone](const HttpResponse& r) {
    if (alive.expired()) return;
    OnValidationReply(r, url, id, txn, iPhone);
  });
}

void QORVPurchaser::OnValidationReply(const HttpResponse& response, const std::string& url,
                                      const std::string& productId, const std::string& transactionID,
                                      bool iPhone) {
  if (!response.Ok()) {
    Log::Info("RequestDone Error = " +
              (response.networkError ? response.error : "HTTP " + std::to_string(response.status)));
    Log::Info("Error URL = " + url);
    // A refusal with an error status still carries the server's code.
    auto parsed = response.networkError ? std::nullopt : QORVResponse::Parse(response.body);
    ReportEvent(productId, ReslutType_Failed, parsed && parsed->code != 0 ? parsed->code : kNoUsableReply);
    return;
  }
  Log::Info("RequestDone Success = " + url);
  RequestSuccess(response.body, transactionID, productId, iPhone);
}

void QORVPurchaser::RequestSuccess(const std::string& body, const std::string& transactionID,
                                   const std::string& productId, bool iPhone) {
  auto r = QORVResponse::Parse(body);
  if (!r) {
    ReportEvent(productId, ReslutType_Failed, kNoUsableReply);
    return;
  }
  if (r->code != 0) {
    ReportEvent(productId, ReslutType_Failed, r->code);
    return;
  }
  if (iPhone && (!r->data || r->data->transaction_id != transactionID)) {
    ReportEvent(productId, ReslutType_Failed, kOtherTransaction);
    return;
  }
  if (!iPhone) Log::Info("BuyVipSuccess");
  BuySubscriptionSuccess(productId);
}

void QORVPurchaser::BuySubscriptionSuccess(const std::string& productId) {
  Log::Info("Buy vip success");
  if (isWantBuy) {
    isWantBuy = false;
    ReportEvent(productId, ReslutType_Success, Error_None);
  }
  OnSubscriptionSucceed.Raise(productId);
}

// ---- analytics ------------------------------------------------------------------------------------

void QORVPurchaser::ReportEvent(const std::string& productId, int reslutType, int errorInt) {
  const auto dot = productId.rfind('.');
  const std::string tail = dot == std::string::npos ? productId : productId.substr(dot + 1);
  static const char* kCategories[] = {"vip",       "pack",       "coins",   "noads",
                                      "piggybank", "recallpack", "tippack", "exchangepack"};
  std::string category;
  for (const char* c : kCategories)
    if (tail.rfind(c, 0) == 0) {
      category = c;
      break;
    }
  if (category.empty()) {
    EventManager::Track("iap_error", Json{{"error", -1}});
    return;
  }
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
