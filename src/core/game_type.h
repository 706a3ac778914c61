// What kind of game the player is in.
#pragma once
#include <cstdint>

namespace tw {
enum class GameType : int32_t { normal = 0, battle = 1 };
}
