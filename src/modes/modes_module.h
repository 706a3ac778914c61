// The modes' module: battle, party, quick match, slot, push mode, leaderboard and pass, their start-up steps
// and bot errands.
#pragma once

namespace tw {

void RegisterModesModule();

}  // namespace tw
