// MD5 through OpenSSL's EVP interface.
#include "platform/hash.h"

#include <openssl/evp.h>

#include "platform/log.h"

namespace tw {

std::string Md5HexUpper(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    Log::Error("MD5 is not available");
    return {};
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace tw
