// Texts shown to the player, looked up by key in data/lang/<language>.json; a missing key shows the key.
#pragma once
#include <string>
#include <string_view>

namespace tw {

class Localization {
 public:
  static void SetLanguage(std::string language);  // "en" by default
  static std::string Get(std::string_view key);
  // "{0}" style formatting of a translated text.
  static std::string Format(std::string_view key, std::initializer_list<std::string> args);
  static void Reload();
};

// "{0}:{1}" style formatting of any text.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args);

}  // namespace tw
