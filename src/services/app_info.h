// The app's identity as the maker's server sees it: names, device hash, advertising id, User-Agent.
#pragma once
#include <memory>
#include <string>

#include "platform/singleton.h"

namespace tw {

class AppInfo : public Singleton<AppInfo> {
 public:
  AppInfo();

  std::string kAppName;     // product name without spaces
  std::string kAppVersion;  // app version without spaces
  std::string kDeviceMd5;   // MD5 of the device id, 32 upper-case hex digits
  std::string kIDFA;        // advertising id; empty until the platform answered

  // The HTTP layer's own agent + " ios/" or " android/" + name/app id/version/device hash.
  std::string kUserAgent() const;

 private:
  // Lets the late advertising-id answer see whether this object still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tw
