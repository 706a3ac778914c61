// The app version, from the build's project version.
#include "platform/app_version.h"

#ifndef TW_APP_VERSION
#define TW_APP_VERSION "1.5.0"
#endif

namespace tw {

std::string AppVersion() { return TW_APP_VERSION; }

}  // namespace tw
