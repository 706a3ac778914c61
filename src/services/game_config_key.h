// The game's fixed constants; the deployment-specific ones are read from the app settings.
#pragma once
#include <string>

#include "platform/app_settings.h"

namespace tw {

// Puts the game's settings and constants under one name, with static members so that no object is
// needed. The functions ask AppSettings on each call and keep nothing here, while the rest are
// fixed at compile time: numbers, file paths, settings keys and event names.
struct GameConfigKey {
  // When false, only errors reach the log.
  static constexpr bool isLog = false;

  // Settings, never compiled in (see data/app_settings.json).
  static std::string kAppId() { return AppSettings::AppId(); }
  // Like its neighbours it returns a fresh string, so keep the result in a variable before holding
  // on to its c_str(); the temporary is gone after the statement.
  static std::string kAppBundleId() { return AppSettings::AppBundleId(); }
  static std::string kAPIURL() { return AppSettings::ApiUrl(); }
  static std::string PrivacyURL() { return AppSettings::PrivacyUrl(); }
  static std::string TermsURL() { return AppSettings::TermsUrl(); }
  static std::string MailURL() { return AppSettings::MailUrl(); }
  static std::string kAppsFlyerDevKey() { return AppSettings::AppsFlyerDevKey(); }
  static std::string MaxRewardedAdUnitId() { return AppSettings::MaxRewardedAdUnitId(); }
  static std::string MaxInterstitialAdUnitId() { return AppSettings::MaxInterstitialAdUnitId(); }
  static std::string MaxBannerAdUnitId() { return AppSettings::MaxBannerAdUnitId(); }
  static std::string MaxMrecAdUnitId() { return AppSettings::MaxMrecAdUnitId(); }
  static std::string MaxSdkKey() { return AppSettings::MaxSdkKey(); }

  static constexpr int kTimeOut = 10;  // request time-out, seconds

  static constexpr int PiggyBankCanPurchase = 1000;
  static constexpr int PiggyBankMaxCoins = 1500;
  static constexpr int PropPrice = 100;
  static constexpr int mapCount = 21;
  static constexpr float ChessAnimaTime = 0.4f;
  static constexpr float BoardNormalWidth = 916.0f;
  static constexpr int AvatarCount = 13;
  static constexpr int FrameCount = 13;

  // The leading slash belongs to each value, so a directory put in front should not end in one.
  static constexpr const char* GlobalConfigPath = "/GlobalConfig.dat";
  static constexpr const char* PlayInfoPath = "/userInfo.dat";
  static constexpr const char* TaskCachePath = "/TaskCache.dat";
  static constexpr const char* MapCachePath = "/MapCache.dat";
  static constexpr const char* AvatarCachePath = "/AvatarCache.dat";
  static constexpr const char* BattlePassCachePath = "/BattlePassCache.dat";
  static constexpr const char* LeaderboardCachePath = "/LeaderboardCache.dat";

  // This key and the next two are read back on later launches. Renaming one orphans the value
  // already stored: without the flag the first-view report goes out again, and without the status
  // the attribution wait starts over.
  static constexpr const char* kAppsflyerFirstLogFlag = "kUDKAppsflyerFirstLogFlag";
  static constexpr const char* kAppsflyerStatus = "kUDKAppsflyerStatus";
  static constexpr const char* kAppsflyerMedia = "kUDKAppsflyerMedia";
  // From here to kEventFirstViewParams the values are event names handed to EventManager::Track,
  // not storage keys.
  static constexpr const char* kEventAppsflyerTrackGlobalParamsTime = "appsflyer_track_params_time";
  static constexpr const char* kEventAppsflyerTrackStatus = "appsflyer_track_status";
  static constexpr const char* kEventAppsflyerTrackTime = "appsflyer_track_time";
  static constexpr const char* kEventFirstViewParams = "first_view_params";
  static constexpr const char* kNewSeasonAlertTime = "kNewSeasonAlertTime";
  static constexpr const char* kLeaderboardRefreshTime = "kLeaderboardRefreshTime";
  static constexpr const char* kFirstTreasure = "kFirstTreasure";
};

}  // namespace tw
