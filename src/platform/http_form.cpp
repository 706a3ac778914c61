// The parts of HttpClient that are the same over every transport.
#include "platform/http.h"

namespace tw {

std::string HttpClient::Escape(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Unsigned, so that bytes from 0x80 up index the digit table properly: 0xC3 becomes "%C3". A
  // space becomes "%20", not '+'.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0f];
    }
  }
  return out;
}

std::string HttpClient::EncodeForm(const HttpFormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    // Escaping first keeps '&' and '=' inside a field from splitting it: name "a&b" with value "1
    // 2" gives "a%26b=1%202".
    out += Escape(name);
    out += '=';
    out += Escape(value);
  }
  return out;
}

}  // namespace tw
