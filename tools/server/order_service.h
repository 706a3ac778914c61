// The order service: POST /v1/iap-orders and /v1/android-orders check a store receipt and accept
// each transaction once (see README.md here).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config_server.h"
#include "order_store.h"

namespace httplib {
class Server;
}

namespace tw::server {

// Reply codes (`code` of the JSON reply); 0 is an accepted order.
enum OrderCode : int {
  kOrderAccepted = 0,
  kOrderMissingField = 1001,  // a form field the route needs is absent or empty (400)
  kOrderBadReceipt = 1002,    // the receipt or token does not decode (400)
  kOrderBadSignature = 1003,  // the signature does not match (403)
  kOrderMismatch = 1004,      // the receipt is for another product or transaction (403)
  kOrderAlreadyUsed = 1005,   // the transaction was accepted before, for another device (409)
  kOrderBadField = 1006,      // a transaction, product or device id with control characters or too long (400)
  kOrderStorageError = 1500,  // the database did not answer (503)
  kOrderNotConfigured = 1503,  // the server runs without an order store (503)
};

// What a signed receipt token says, once its signature has been checked.
struct ReceiptToken {
  std::string productId;
  std::string transactionId;
  int64_t purchaseTime = 0;
};

// Transaction, product and device ids are stored and logged: printable and at most this long.
constexpr size_t kMaxIdBytes = 256;
bool UsableId(std::string_view id);

// Decodes a token (base64 of {"product_id", "transaction_id", "purchase_time", "signature"}) and
// checks its HMAC-SHA256 under `key`. nullopt with the reply code in `code` otherwise.
std::optional<ReceiptToken> CheckReceiptToken(std::string_view token, const std::string& key, int* code);

void RegisterOrderRoutes(httplib::Server& http, const ServerOptions& options,
                         std::function<void(const std::string&)> log);

}  // namespace tw::server
