// Localisation tables.
#include "platform/localization.h"

#include <unordered_map>

#include "platform/engine_state.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tw {
namespace {
struct Table {
  std::string language = "en";
  bool loaded = false;
  std::unordered_map<std::string, std::string> texts;
};
Table& T() { return EngineState::Current().Get<Table>(); }

void Load() {
  auto& t = T();
  // Set before anything can fail, so a missing or malformed file is logged once, not on each Get;
  // lookups then return their keys until SetLanguage or Reload tries again.
  t.loaded = true;
  // Emptied before reading, so a failed load leaves no texts of the previous language behind.
  t.texts.clear();
  auto text = Resources::LoadText("lang/" + t.language);
  if (!text) {
    Log::Error("missing language table lang/" + t.language);
    return;
  }
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) {
    Log::Error("language table lang/" + t.language + " is not a JSON object");
    return;
  }
  // An entry whose value is not a string is skipped, so its key reads as missing.
  for (auto& [k, v] : j->items())
    if (v.is_string()) t.texts[k] = v.get<std::string>();
}
}  // namespace

void Localization::SetLanguage(std::string language) {
  T().language = std::move(language);
  Load();
}

std::string Localization::Get(std::string_view key) {
  if (!T().loaded) Load();
  auto it = T().texts.find(std::string(key));
  return it == T().texts.end() ? std::string(key) : it->second;
}

std::string Localization::Format(std::string_view key, std::initializer_list<std::string> args) {
  return FormatText(Get(key), args);
}

void Localization::Reload() { Load(); }

// Goes through the pattern once and never rescans inserted text, so an argument containing "{1}"
// appears as it is. A placeholder without a matching argument is copied unchanged: "{0}/{1}" with
// the single argument "5" gives "5/{1}".
std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      size_t close = pattern.find('}', i);
      if (close != std::string_view::npos && close > i + 1) {
        bool digits = true;
        size_t idx = 0;
        for (size_t k = i + 1; k < close; ++k) {
          if (pattern[k] < '0' || pattern[k] > '9')
            digits = false;
          else
            idx = idx * 10 + static_cast<size_t>(pattern[k] - '0');
        }
        if (digits && idx < args.size()) {
          out += *(args.begin() + idx);
          // Leaves i on the closing brace; the loop's ++i then steps past it.
          i = close;
          continue;
        }
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace tw
