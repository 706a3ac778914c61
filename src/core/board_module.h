// The level screen's module: the game controller, the board, the tray, the guide and the bot.
#pragma once

namespace tw {

void RegisterBoardModule();

}  // namespace tw
