// App settings: shipped file, player-side override file, command-line override.
#include "platform/app_settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/engine_state.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tw {
namespace {

// The same file name serves both layers: the shipped copy in data/ and the override in the
// persistent data folder.
constexpr const char* kFileName = "app_settings.json";

// Only the two files are merged into `values`; the flag's address and the test values stay in
// members of their own, so clearing `values` for a re-read cannot lose them. `std::less<>` lets a
// string_view be looked up without building a string.
struct State {
  bool loaded = false;
  std::map<std::string, std::string, std::less<>> values;
  std::optional<std::string> apiUrl;
  std::map<std::string, std::string, std::less<>> testValues;
};

State& S() { return EngineState::Current().Get<State>(); }

// A case-sensitive test of the prefix alone; what follows the scheme is not examined.
bool IsHttpUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Merges one file's string members; names the file and the key on faults, never the value.
void MergeFile(const std::string& path, std::string_view label) {
  std::string why;
  auto text = ReadFileText(path, &why);
  if (!text) {
    // A missing file is passed over in silence here, as the override is optional; EnsureLoaded
    // reports a missing shipped one.
    if (why != "missing")
      Log::Error(std::string("app settings: ") + std::string(label) + " " + why + "; ignored");
    return;
  }
  auto json = ParseJson(*text, &why);
  if (!json || !json->is_object()) {
    Log::Error(std::string("app settings: ") + std::string(label) +
               (json ? " is not a JSON object" : ": " + why) + "; ignored");
    return;
  }
  for (auto it = json->begin(); it != json->end(); ++it) {
    // Skipping the member keeps what an earlier layer gave: with "MailURL" a string in the shipped
    // file and 5 in the override, the shipped string stays.
    if (!it.value().is_string()) {
      Log::Error(std::string("app settings: ") + std::string(label) + " key " + it.key() +
                 " is not a string; ignored");
      continue;
    }
    S().values[it.key()] = it.value().get<std::string>();
  }
}

// An unreadable file or a wrong root yields a single line, otherwise one line per faulty key.
// EnsureLoaded picks lines by their endings ": missing" and ": unknown key", so those texts must
// change in both places.
std::vector<std::string> ShippedProblems(const std::string& path) {
  constexpr const char* kTable = "app settings data/app_settings.json: ";
  std::string why;
  auto text = ReadFileText(path, &why);
  if (!text) return {std::string(kTable) + why};
  auto json = ParseJson(*text, &why);
  if (!json) return {std::string(kTable) + why};
  if (!json->is_object()) return {std::string(kTable) + "not a JSON object"};
  std::vector<std::string> out;
  const auto& known = AppSettings::KnownKeys();
  for (const auto& key : known) {
    auto it = json->find(key);
    if (it == json->end())
      out.push_back(kTable + key + ": missing");
    else if (!it->is_string())
      out.push_back(kTable + key + ": not a string");
  }
  // The reverse pass finds keys nobody declared; a misspelt key therefore gives two lines, one
  // missing and one unknown.
  for (auto it = json->begin(); it != json->end(); ++it)
    if (std::find(known.begin(), known.end(), it.key()) == known.end())
      out.push_back(kTable + it.key() + ": unknown key");
  return out;
}

void EnsureLoaded() {
  State& s = S();
  if (s.loaded) return;
  // Set before reading, so a failed load is not retried, nor its errors logged again, on every
  // lookup; Reload clears it.
  s.loaded = true;
  // Without this, a key removed from the files would survive a Reload with its old value.
  s.values.clear();
  std::string shipped = Resources::PathOf(kFileName);
  if (shipped.empty())
    Log::Error("app settings: data/app_settings.json is missing");
  else {
    // A shipped file with a fault is a broken build; say so (MergeFile names the wrongly typed
    // keys), and take what can be taken.
    for (const auto& p : ShippedProblems(shipped))
      if (p.ends_with(": missing") || p.ends_with(": unknown key")) Log::Error(p);
    // The shipped file must be merged first, because MergeFile overwrites keys already present.
    MergeFile(shipped, "data/app_settings.json");
  }
  // With an error code the file test does not throw; a path that cannot be examined counts as no
  // override.
  std::error_code ec;
  std::filesystem::path local = std::filesystem::path(Resources::PersistentDataPath()) / kFileName;
  if (std::filesystem::is_regular_file(local, ec))
    MergeFile(local.string(), "the data folder's app_settings.json");
}

}  // namespace

// The first layer that holds the key wins, even with an empty string, so an empty test value hides
// a filled one in the files.
std::string AppSettings::Get(std::string_view key) {
  EnsureLoaded();
  State& s = S();
  if (auto t = s.testValues.find(key); t != s.testValues.end()) return t->second;
  if (key == "kAPIURL" && s.apiUrl) return *s.apiUrl;
  if (auto v = s.values.find(key); v != s.values.end()) return v->second;
  return {};
}

// Tells a key set to an empty string from an absent one, which Get answers alike.
bool AppSettings::Has(std::string_view key) {
  EnsureLoaded();
  State& s = S();
  return s.testValues.contains(key) || (key == "kAPIURL" && s.apiUrl) || s.values.contains(key);
}

std::string AppSettings::AppId() { return Get("kAppId"); }
std::string AppSettings::AppBundleId() { return Get("kAppBundleId"); }
std::string AppSettings::ApiUrl() {
  std::string url = Get("kAPIURL");
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}
std::string AppSettings::PrivacyUrl() { return Get("PrivacyURL"); }
std::string AppSettings::TermsUrl() { return Get("TermsURL"); }
std::string AppSettings::MailUrl() { return Get("MailURL"); }
std::string AppSettings::StoreUrl() { return Get("StoreURL"); }
std::string AppSettings::AppsFlyerDevKey() { return Get("kAppsFlyerDevKey"); }
std::string AppSettings::MaxRewardedAdUnitId() { return Get("MaxRewardedAdUnitId"); }
std::string AppSettings::MaxInterstitialAdUnitId() { return Get("MaxInterstitialAdUnitId"); }
std::string AppSettings::MaxBannerAdUnitId() { return Get("MaxBannerAdUnitId"); }
std::string AppSettings::MaxMrecAdUnitId() { return Get("MaxMrecAdUnitId"); }
std::string AppSettings::MaxSdkKey() { return Get("MaxSdkKey"); }

// A key added here must also go into the shipped file, or CheckShipped lists it as missing.
const std::vector<std::string>& AppSettings::KnownKeys() {
  static const std::vector<std::string> keys = {"kAppId",
                                                "kAppBundleId",
                                                "kAPIURL",
                                                "PrivacyURL",
                                                "TermsURL",
                                                "MailURL",
                                                "StoreURL",
                                                "kAppsFlyerDevKey",
                                                "MaxRewardedAdUnitId",
                                                "MaxInterstitialAdUnitId",
                                                "MaxBannerAdUnitId",
                                                "MaxMrecAdUnitId",
                                                "MaxSdkKey",
                                                "StoreSandboxSigningKey"};
  return keys;
}

// Reads the file afresh and leaves the loaded values alone, so it can run before or after the
// first lookup.
std::vector<std::string> AppSettings::CheckShipped() {
  std::string shipped = Resources::PathOf(kFileName);
  if (shipped.empty()) return {"app settings data/app_settings.json: missing"};
  return ShippedProblems(shipped);
}

bool AppSettings::OverrideApiUrl(std::string_view url) {
  if (!IsHttpUrl(url)) {
    Log::Error("--api-url takes an http:// or https:// address");
    return false;
  }
  // Works before the first load too, since loading clears only `values`.
  S().apiUrl = std::string(url);
  return true;
}

// Nothing is read here; the old values stay until the next Get or Has. Test values are kept as
// well.
void AppSettings::Reload() { S().loaded = false; }

void AppSettings::SetForTests(std::string_view key, std::string_view value) {
  S().testValues[std::string(key)] = std::string(value);
}

void AppSettings::ResetForTests() {
  State& s = S();
  s.loaded = false;
  s.values.clear();
  s.apiUrl.reset();
  s.testValues.clear();
}

}  // namespace tw
