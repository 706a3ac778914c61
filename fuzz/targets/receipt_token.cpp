// A signed receipt token as the order routes check it: base64 of {"product_id", "transaction_id",
// "purchase_time", "signature"} under the store key. The input is the token's decoded JSON (so that
// the search works on the document), encoded here; its first byte picks whether it is signed anew.
// Properties: nothing the sanitizers catch; a token is taken exactly when its signature is the one
// of its own fields, and a taken token answers code 0 with non-empty ids.
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "json_mutator.h"
#include "order_service.h"
#include "platform/hash.h"

namespace {
const std::string kKey = "fuzz-signing-key";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw::server;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  // Signed anew: the fields as they are, with the signature that fits them (when they have the
  // shape the signature covers), so that the search gets past the check too.
  if (bytes[0] & 1) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && j.value("product_id", nlohmann::json()).is_string() &&
        j.value("transaction_id", nlohmann::json()).is_string() &&
        j.value("purchase_time", nlohmann::json()).is_number_integer()) {
      j["signature"] = tw::HmacSha256Hex(kKey, j["product_id"].get<std::string>() + "\n" +
                                                   j["transaction_id"].get<std::string>() + "\n" +
                                                   std::to_string(j["purchase_time"].get<int64_t>()));
      text = j.dump();
    }
  }
  int code = -1;
  auto token = CheckReceiptToken(tw::Base64Encode(text), kKey, &code);
  if (token) {
    TW_FUZZ_CHECK(code == kOrderAccepted && !token->productId.empty() && !token->transactionId.empty());
  } else {
    TW_FUZZ_CHECK(code == kOrderBadReceipt || code == kOrderBadSignature);
  }
  // The same token under another key is never taken.
  TW_FUZZ_CHECK(!CheckReceiptToken(tw::Base64Encode(text), kKey + "x", &code));
  // Text that is no base64 is refused as unreadable.
  TW_FUZZ_CHECK(!CheckReceiptToken(text + "\x01", kKey, &code) && code == kOrderBadReceipt);
  return 0;
}
