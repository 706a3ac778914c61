// The running app's version string.
#pragma once
#include <string>

namespace tw {

// The version the game reports and stamps into new player records (e.g. "1.5.6"), taken from the
// project version at build time.
std::string AppVersion();

}  // namespace tw
