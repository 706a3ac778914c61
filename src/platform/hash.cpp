// MD5, HMAC-SHA256 and base64 through OpenSSL.
#include "platform/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>

#include "platform/log.h"

namespace tw {
namespace {

// `digits` holds the sixteen digit characters and their terminating zero, hence 17. The high half
// of a byte goes first: 0xA7 gives digits[10], then digits[7], so "A7" or "a7" by the table passed
// in.
std::string Hex(const unsigned char* digest, unsigned int length, const char (&digits)[17]) {
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(digits[digest[i] >> 4]);
    out.push_back(digits[digest[i] & 15]);
  }
  return out;
}

}  // namespace

std::string Md5HexUpper(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    Log::Error("MD5 is not available");
    // The empty string marks failure: a real digest is 32 digits long, even for empty input.
    return {};
  }
  return Hex(digest, length, "0123456789ABCDEF");
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length)) {
    Log::Error("HMAC-SHA256 is not available");
    return {};
  }
  return Hex(digest, length, "0123456789abcdef");
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a zero after them, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

bool Base64Decode(std::string_view text, std::string* bytes) {
  // Padded base64 comes in whole groups of four; the empty text passes and decodes to nothing.
  if (text.size() % 4 != 0) return false;
  // EVP_DecodeBlock would skip white space at the ends of the text, so characters outside the
  // alphabet are refused first.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t len = static_cast<size_t>(n);
  // "TQ==" decodes to n = 3; each '=' takes one off, which leaves the single byte "M". `bytes` is
  // written on success only.
  if (!text.empty() && text.back() == '=') --len;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
  out.resize(len);
  *bytes = std::move(out);
  return true;
}

}  // namespace tw
