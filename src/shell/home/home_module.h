// The home screen's module: its pages, header, settings, shops, profile and skins, the openers below it use,
// and the bot's Play.
#pragma once

namespace tw {

void RegisterHomeModule();

}  // namespace tw
