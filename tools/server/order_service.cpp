// Receipt checks and order acceptance. The receipt, the token and the key never reach a log line.
#include "order_service.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

namespace tw::server {
namespace {

using nlohmann::json;

// HMAC-SHA256 of the message as 64 lowercase hex digits, or an empty string when OpenSSL fails.
// CheckReceiptToken treats the empty result as a bad signature, so a failure here can't let a
// receipt through.
std::string HmacHex(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
    return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half of the byte first: 0xa7 becomes "a7". The signature in a token is compared as
    // text, so it has to use the same order and lowercase letters.
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// Strict decoder for padded base64 on one line. It returns false, leaving *out alone, for empty
// text, a length that isn't a multiple of four, or a foreign character.
bool Base64Decode(std::string_view text, std::string* out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  // EVP_DecodeBlock skips whitespace at the ends of its input, which would upset the length
  // computed below, so such characters are refused first.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  std::string bytes(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts three bytes for each four characters, padding included, so one byte is
  // taken off for each trailing "=". "QQ==" gives n = 3, then len = 1, the single byte "A".
  size_t len = static_cast<size_t>(n);
  if (text.back() == '=') --len;
  if (text[text.size() - 2] == '=') --len;
  bytes.resize(len);
  *out = std::move(bytes);
  return true;
}

// Request values in log lines: short and printable.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 64))
    out += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') ? '?' : c;
  if (text.size() > 64) out += "...";
  return out;
}

// The reply being built by a route. The defaults describe an accepted order, so the success path
// leaves it unchanged and every other path assigns a Refuse() result.
struct Outcome {
  int status = 200;
  int code = kOrderAccepted;
  std::string msg;
};

Outcome Refuse(int status, int code, std::string msg) { return {status, code, std::move(msg)}; }

}  // namespace

// Nothing is thrown for bad input: text that isn't base64 leaves j null, and text that isn't JSON
// makes it a discarded value. Neither is an object, so both end as kOrderBadReceipt, like a
// missing or wrongly typed field. The signature is checked only after the fields are known to be
// usable.
std::optional<ReceiptToken> CheckReceiptToken(std::string_view token, const std::string& key, int* code) {
  std::string bytes;
  json j;
  if (Base64Decode(token, &bytes)) j = json::parse(bytes, nullptr, false);
  // Returns a pointer into j, or null when the field is absent or not a string. The pointers stay
  // valid because j isn't changed afterwards.
  auto text = [&](const char* k) -> const std::string* {
    auto it = j.is_object() ? j.find(k) : j.end();
    return j.is_object() && it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string *product = text("product_id"), *txn = text("transaction_id"), *sig = text("signature");
  auto time = j.is_object() ? j.find("purchase_time") : j.end();
  if (!product || !txn || !sig || product->empty() || txn->empty() || !j.is_object() || time == j.end() ||
      !time->is_number_integer()) {
    *code = kOrderBadReceipt;
    return std::nullopt;
  }
  ReceiptToken t{*product, *txn, time->get<int64_t>()};
  // The signed message is the product, transaction and time joined by newlines, for example
  // "gems\nT1\n1700000000". The signer must build exactly the same bytes, so a change to the order
  // or separator invalidates existing receipts.
  const std::string expected =
      HmacHex(key, t.productId + "\n" + t.transactionId + "\n" + std::to_string(t.purchaseTime));
  // The empty key is refused explicitly, because HMAC works with one and anybody could compute
  // that signature. Sizes are compared first since CRYPTO_memcmp reads expected.size() bytes from
  // both sides. It takes the same time wherever the bytes differ, so timing doesn't show how much
  // of a guess was right.
  if (key.empty() || expected.empty() || sig->size() != expected.size() ||
      CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0) {
    *code = kOrderBadSignature;
    return std::nullopt;
  }
  *code = kOrderAccepted;
  return t;
}

void RegisterOrderRoutes(httplib::Server& http, const ServerOptions& options,
                         std::function<void(const std::string&)> log) {
  // The store and key are copied into the handlers, which therefore don't depend on `options`
  // outliving this call, and the shared pointer keeps the store alive as long as the routes. `log`
  // must be callable, as it is used without a test.
  auto store = options.orders;
  const std::string key = options.storeKey;

  // platform: "ios" (receipt_data + transaction_identifier) or "android" (token + order_id + product_id).
  auto handle = [store, key, log](const std::string& platform, const httplib::Request& req,
                                  httplib::Response& res) {
    const bool ios = platform == "ios";
    // An absent field and an empty one both come back as "", so the checks below treat them alike.
    auto field = [&](const char* name) {
      return req.has_param(name) ? req.get_param_value(name) : std::string();
    };
    const std::string txn = field(ios ? "transaction_identifier" : "order_id");
    const std::string product = ios ? std::string() : field("product_id");
    const std::string device = field("device_id");
    Outcome out;
    ReceiptToken token;
    if (!store) {
      out = Refuse(503, kOrderNotConfigured, "order service not configured");
    } else if (const char* missing = field(ios ? "receipt_data" : "token").empty()
                                         ? (ios ? "receipt_data" : "token")
                                     : txn.empty() ? (ios ? "transaction_identifier" : "order_id")
                                     : (!ios && product.empty()) ? "product_id"
                                                                 : nullptr) {
      out = Refuse(400, kOrderMissingField, std::string("missing field ") + missing);
    } else {
      int code = 0;
      auto checked = CheckReceiptToken(field(ios ? "receipt_data" : "token"), key, &code);
      if (!checked) {
        out = code == kOrderBadSignature ? Refuse(403, code, "bad signature")
                                         : Refuse(400, code, "receipt unreadable");
      } else if (checked->transactionId != txn || (!ios && checked->productId != product)) {
        // A valid signature only proves that the receipt is genuine. This ties it to the purchase
        // named in the form. The iOS form has no product field, so there the product is taken from
        // the receipt alone.
        out = Refuse(403, kOrderMismatch, "receipt is for another purchase");
      } else {
        // Set only once every receipt check has passed. Until then the token is empty, so a
        // refused iOS request is logged with an empty product.
        token = *checked;
        std::string error;
        // There is no lookup beforehand: the insert itself decides. Of two simultaneous requests
        // for one transaction, one gets Accepted and the other Duplicate, which becomes a 409.
        switch (store->Insert({token.transactionId, platform, token.productId, device, token.purchaseTime},
                              &error)) {
          case InsertResult::Accepted:
            break;
          case InsertResult::Duplicate:
            out = Refuse(409, kOrderAlreadyUsed, "transaction already used");
            break;
          case InsertResult::Failed:
            out = Refuse(503, kOrderStorageError, "order store unavailable");
            break;
        }
        if (out.code == kOrderStorageError) log("order store error: " + error);
      }
    }
    json body = {{"code", out.code}};
    // The client gets "data" on success and "msg" otherwise. Database error text goes only to the
    // log, and the reply says just "order store unavailable".
    if (out.code == kOrderAccepted)
      body["data"] = {{"transaction_id", token.transactionId}};
    else
      body["msg"] = out.msg;
    res.status = out.status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
    log("POST " + req.path + " transaction=\"" + Printable(txn) + "\" product=\"" +
        Printable(ios ? token.productId : product) + "\" -> " + std::to_string(out.status) + " code " +
        std::to_string(out.code));
  };
  http.Post("/v1/iap-orders",
            [handle](const httplib::Request& req, httplib::Response& res) { handle("ios", req, res); });
  http.Post("/v1/android-orders",
            [handle](const httplib::Request& req, httplib::Response& res) { handle("android", req, res); });
}

}  // namespace tw::server
