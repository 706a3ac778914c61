// MD5, HMAC-SHA256 and base64 through Nettle, where the desktop's OpenSSL has no browser build.
#include "platform/hash.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>

#include <cctype>
#include <cstdint>

namespace tw {
namespace {

// Writes two digits a byte, high half first, so the byte 0xAF with the upper-case table gives
// "AF". The table parameter has 17 places because a literal of sixteen digits also holds its
// closing null.
std::string Hex(const uint8_t* digest, size_t length, const char (&digits)[17]) {
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(digits[digest[i] >> 4]);
    out.push_back(digits[digest[i] & 15]);
  }
  return out;
}

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::string Md5HexUpper(std::string_view bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), Bytes(bytes));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  return Hex(digest, sizeof digest, "0123456789ABCDEF");
}

// The key must be set before any message bytes go in, as it starts both inner hashes.
std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), Bytes(key));
  hmac_sha256_update(&ctx, message.size(), Bytes(message));
  uint8_t digest[SHA256_DIGEST_SIZE];
  hmac_sha256_digest(&ctx, sizeof digest, digest);
  return Hex(digest, sizeof digest, "0123456789abcdef");
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters for every three bytes begun, padding included: one byte gives 4, four bytes
  // give 8.
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), Bytes(bytes));
  return out;
}

// Writes *bytes only on success; a refused text leaves it as it was. An empty text passes and
// gives empty bytes.
bool Base64Decode(std::string_view text, std::string* bytes) {
  // The same strict form as the desktop's: whole groups of four, the standard alphabet, padding
  // only at the end.
  if (text.size() % 4 != 0) return false;
  // Nettle's decoder skips white space, so without this check a text with line breaks could pass.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  // Counts two at most: for "A===" pad stops at 2, and the "=" left in "A=" refuses the text.
  size_t pad = 0;
  while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  if (text.substr(0, text.size() - pad).find('=') != std::string_view::npos) return false;
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  size_t length = out.size();
  if (!base64_decode_update(&ctx, &length, reinterpret_cast<uint8_t*>(out.data()), text.size(),
                            text.data()) ||
      !base64_decode_final(&ctx))
    return false;
  // The buffer was sized as if there were no padding: "QQ==" gets 3 bytes, and the decoder's
  // length cuts it to 1.
  out.resize(length);
  *bytes = std::move(out);
  return true;
}

}  // namespace tw
