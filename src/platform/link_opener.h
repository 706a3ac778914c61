// Hands a checked link (http, https or mailto) to whatever shows it outside the game.
#pragma once
#include <string>

namespace tw {

// False (with an error line) when nothing could be started.
bool OpenWithSystem(const std::string& link);

}  // namespace tw
