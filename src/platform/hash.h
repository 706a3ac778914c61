// Digests of byte strings.
#pragma once
#include <string>
#include <string_view>

namespace tw {

// MD5 of the bytes, as 32 upper-case hexadecimal digits.
std::string Md5HexUpper(std::string_view bytes);

}  // namespace tw

namespace tw {

// HMAC-SHA256 of `message` under `key`, as 64 lower-case hexadecimal digits.
std::string HmacSha256Hex(std::string_view key, std::string_view message);
// Standard base64 with padding, and back; Base64Decode answers false on anything else.
std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string* bytes);

}  // namespace tw
