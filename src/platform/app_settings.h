// Values that differ per build or deployment (server address, ids, keys), read from data files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Layers, later wins: the shipped "app_settings.json" in data/, then "app_settings.json" in the
// persistent data folder, then OverrideApiUrl (the --api-url flag). Values are never logged: some
// are keys.
class AppSettings {
 public:
  // The value for `key`, empty when no layer has it.
  static std::string Get(std::string_view key);
  static bool Has(std::string_view key);

  static std::string AppId();                    // "kAppId"
  static std::string AppBundleId();              // "kAppBundleId"
  static std::string ApiUrl();                   // "kAPIURL", without a trailing "/"
  static std::string PrivacyUrl();               // "PrivacyURL"
  static std::string TermsUrl();                 // "TermsURL"
  static std::string MailUrl();                  // "MailURL": the support address
  static std::string StoreUrl();                 // "StoreURL": the store page, "{0}" = the package id
  static std::string AppsFlyerDevKey();          // "kAppsFlyerDevKey"
  static std::string MaxRewardedAdUnitId();      // "MaxRewardedAdUnitId"
  static std::string MaxInterstitialAdUnitId();  // "MaxInterstitialAdUnitId"
  static std::string MaxBannerAdUnitId();        // "MaxBannerAdUnitId"
  static std::string MaxMrecAdUnitId();          // "MaxMrecAdUnitId"
  static std::string MaxSdkKey();                // "MaxSdkKey"

  // The keys the game reads; the shipped file defines each of them.
  static const std::vector<std::string>& KnownKeys();
  // The faults of the shipped file (not JSON, a known key missing or not a string, a key the game
  // does not read), one line each naming the key; each is also logged when the file is read.
  static std::vector<std::string> CheckShipped();

  // Replaces the server base address for this run. Only http:// and https:// addresses are taken;
  // answers false (and changes nothing) otherwise.
  static bool OverrideApiUrl(std::string_view url);

  // Reads the files again on next use (after the data folders changed). Keeps OverrideApiUrl.
  static void Reload();
  // Tests: a value above every layer for this run; Reset drops these and OverrideApiUrl as well.
  static void SetForTests(std::string_view key, std::string_view value);
  static void ResetForTests();
};

}  // namespace tw
