// AppInfo: filled once from the device facts; the advertising id arrives later.
#include "services/app_info.h"

#include <algorithm>

#include "platform/device.h"
#include "platform/hash.h"
#include "platform/http.h"
#include "platform/log.h"
#include "services/game_config_key.h"

namespace tw {
namespace {
// Gathers the app's name, version and device hash once at construction and joins them into a
// User-Agent string each time one is asked for.
std::string WithoutSpaces(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}
}  // namespace

AppInfo::AppInfo() {
  kAppName = WithoutSpaces(Device::ProductName());
  kAppVersion = WithoutSpaces(Device::Version());
  kDeviceMd5 = Md5HexUpper(Device::UniqueDeviceId());
  // The callback holds only a weak reference, because a shared copy would keep the token alive and
  // the expiry check could not notice that the object is gone.
  std::weak_ptr<int> alive = alive_;
  Device::RequestAdvertisingId([this, alive](const AdvertisingIdResult& r) {
    if (alive.expired()) return;
    Log::Info("advertisingId: " + r.id + "  trackingEnabled:" + (r.trackingEnabled ? "true" : "false") +
              " error:" + r.error);
    if (!r.id.empty()) kIDFA = r.id;
  });
}

std::string AppInfo::kUserAgent() const {
  return HttpClient::DefaultUserAgent() + (Device::IsIPhone() ? " ios/" : " android/") + kAppName + "/" +
         GameConfigKey::kAppId() + "/" + kAppVersion + "/" + kDeviceMd5;
}

}  // namespace tw
