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

// Turns a posted form into a checked receipt and at most one insert into the order store, then
// answers with JSON and writes a log line. Both routes share one handler, which reads the body,
// gathers the fields and walks down a chain of refusals where the first that applies sets status
// and code. CheckReceiptToken decodes the token and compares its signature with an HMAC computed
// here before the handler sees what it says. The handler owns copies of the store pointer, the key
// and the log callback, and keeps nothing between requests.
std::string HmacHex(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
    return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string* out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  // EVP_DecodeBlock trims white space at the ends by itself, which would upset the length
  // arithmetic below, so such text is refused first.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  std::string bytes(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  size_t len = static_cast<size_t>(n);
  // EVP_DecodeBlock counts padding as decoded bytes. "QQ==" gives n = 3, and the two steps bring
  // it down to the 1 real byte. The text has at least four characters here, so the index below is
  // in range.
  if (text.back() == '=') --len;
  if (text[text.size() - 2] == '=') --len;
  bytes.resize(len);
  *out = std::move(bytes);
  return true;
}

// Starts out as an acceptance; the handler replaces it only to refuse.
struct Outcome {
  int status = 200;
  int code = kOrderAccepted;
  std::string msg;
};

Outcome Refuse(int status, int code, std::string msg) { return {status, code, std::move(msg)}; }

}  // namespace

std::optional<ReceiptToken> CheckReceiptToken(std::string_view token, const std::string& key, int* code) {
  std::string bytes;
  json j;
  // Parsing without exceptions yields a discarded value on bad JSON, and a failed decode leaves
  // `j` null. Neither is an object, so both end as kOrderBadReceipt.
  if (Base64Decode(token, &bytes)) j = json::parse(bytes, nullptr, false);
  // Gives null for a field that is absent or not a string. The pointers lead into `j` and are good
  // only while it lives.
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
  // The signed message is rebuilt from the fields joined by newlines: product "gems", transaction
  // "t1" and time 5 are signed as "gems\nt1\n5". Whoever signs receipts must use the same order
  // and separators.
  ReceiptToken t{*product, *txn, time->get<int64_t>()};
  const std::string expected =
      HmacHex(key, t.productId + "\n" + t.transactionId + "\n" + std::to_string(t.purchaseTime));
  // The sizes must agree before the comparison, which reads expected.size() bytes from both sides.
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not show how much
  // of a guess was right. With an empty key no token passes.
  if (key.empty() || expected.empty() || sig->size() != expected.size() ||
      CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0) {
    *code = kOrderBadSignature;
    return std::nullopt;
  }
  *code = kOrderAccepted;
  return t;
}

// An empty id passes, which the iOS route relies on for its absent product; the handler's
// missing-field check deals with the others. Bytes are compared unsigned, so UTF-8 text is
// allowed, and the limit counts bytes rather than characters.
bool UsableId(std::string_view id) {
  if (id.size() > kMaxIdBytes) return false;
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

void RegisterOrderRoutes(httplib::Server& http, const ServerOptions& options,
                         std::function<void(const std::string&)> log) {
  auto store = options.orders;
  const std::string key = options.storeKey;

  // platform: "ios" or "android". Every field of the game's form must be there; the advertising
  // and attribution ids may be empty (not known yet on the device).
  auto handle = [store, key, log](const std::string& platform, const httplib::Request& req,
                                  httplib::Response& res, const httplib::ContentReader& reader) {
    const bool ios = platform == "ios";
    // Read here rather than by the library, whose own limit for forms is half of ours.
    // Only a URL-encoded form is read; the library's multipart reading is not set up for it here.
    httplib::Params form = req.params;
    std::string body;
    // For a multipart request the reader is not called at all, and `read` stays false.
    const bool read = !req.is_multipart_form_data() && reader([&](const char* data, size_t n) {
      body.append(data, n);
      return true;
    });
    // Matching the prefix lets "; charset=utf-8" follow. A body of another type is read but not
    // parsed, so its fields are reported as missing.
    if (read && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      httplib::detail::parse_query_text(body, form);
    // Tells an absent field (null) from an empty one, which `text` below does not.
    auto field = [&](const char* name) -> const std::string* {
      auto it = form.find(name);
      return it == form.end() ? nullptr : &it->second;
    };
    auto text = [&](const char* name) { return field(name) ? *field(name) : std::string(); };
    const char* receiptName = ios ? "receipt_data" : "token";
    const char* txnName = ios ? "transaction_identifier" : "order_id";
    const std::string txn = text(txnName);
    const std::string product = ios ? std::string() : text("product_id");
    const std::string device = text("device_id");
    const char* missing = nullptr;
    // These must be present and not empty. The first one lacking, in this order, is named in the
    // reply.
    for (const char* name : {receiptName, txnName, ios ? "" : "product_id", "device_id"})
      if (*name && text(name).empty() && !missing) missing = name;
    // These only need to be present, so `field` is tested and not the text.
    for (const char* name : {ios ? "idfa" : "advertising_id", "appsflyer_id"})
      if (!field(name) && !missing) missing = name;

    Outcome out;
    ReceiptToken token;
    bool again = false;
    if (!store) {
      out = Refuse(503, kOrderNotConfigured, "order service not configured");
    } else if (!read) {
      out = Refuse(400, kOrderMissingField, "the body is not a URL-encoded form");
    } else if (missing) {
      out = Refuse(400, kOrderMissingField, std::string("missing field ") + missing);
    } else if (!UsableId(txn) || !UsableId(product) || !UsableId(device)) {
      out = Refuse(400, kOrderBadField, "an id holds control characters or is too long");
    } else {
      int code = 0;
      auto checked = CheckReceiptToken(text(receiptName), key, &code);
      if (!checked) {
        out = code == kOrderBadSignature ? Refuse(403, code, "bad signature")
                                         : Refuse(400, code, "receipt unreadable");
      } else if (checked->transactionId != txn || (!ios && checked->productId != product)) {
        // A good signature proves the receipt but not that it belongs to this form, so the ids
        // must agree. On iOS the form has no product to compare.
        out = Refuse(403, kOrderMismatch, "receipt is for another purchase");
      } else if (!UsableId(checked->productId)) {
        // On iOS the product is known only from the token, so it was not covered by the check of
        // the form's ids.
        out = Refuse(400, kOrderBadField, "an id holds control characters or is too long");
      } else {
        // Filled only after every check, so the reply and the iOS product in the log never come
        // from an unproven receipt.
        token = *checked;
        std::string error;
        switch (store->Insert({token.transactionId, platform, token.productId, device, token.purchaseTime},
                              &error)) {
          case InsertResult::Accepted:
            break;
          case InsertResult::Repeated:
            again = true;  // its first reply was lost: the same acceptance again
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
    json reply = {{"code", out.code}};
    if (out.code == kOrderAccepted)
      reply["data"] = {{"transaction_id", token.transactionId}};
    else
      reply["msg"] = out.msg;
    res.status = out.status;
    res.set_content(reply.dump(), "application/json; charset=utf-8");
    // Written for refused requests too, when the form's ids may be missing or have failed
    // UsableId, so they go through LogText.
    log("POST " + req.path + " transaction=\"" + LogText(txn) + "\" product=\"" +
        LogText(ios ? token.productId : product) + "\" -> " + std::to_string(out.status) + " code " +
        std::to_string(out.code) + (again ? " (again)" : ""));
  };
  http.Post("/v1/iap-orders",
            [handle](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) { handle("ios", req, res, reader); });
  http.Post("/v1/android-orders",
            [handle](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) { handle("android", req, res, reader); });
}

}  // namespace tw::server
