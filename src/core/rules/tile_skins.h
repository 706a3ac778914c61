// The nine tile skins: the pictures ("emoji/<code point>") each deals its kinds from, in kind order.
// Shared by the game's skins and the level tool, which draws and deals with the same pictures.
#pragma once
#include <string>
#include <vector>

namespace tw::rules {

const std::vector<std::vector<std::string>>& TileSkinSprites();

}  // namespace tw::rules
