// Digests of byte strings.
#pragma once
#include <string>
#include <string_view>

namespace tw {

// MD5 of the bytes, as 32 upper-case hexadecimal digits.
std::string Md5HexUpper(std::string_view bytes);

}  // namespace tw
