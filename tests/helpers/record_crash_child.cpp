// Crash-test child: starts like the game, then changes props, tickets and coins until it is killed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/resources.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: record_crash_child DATA_DIR\n");
    return 2;
  }
  tw::Resources::SetPersistentDataPath(argv[1]);
  auto& user = tw::GameUserData::instance();
  user.Init();
  auto& coins = tw::QORVCoinsManager::instance();
  // One byte on stdout after every round, so the parent can pick its moment.
  auto tick = [] {
    char c = '.';
    return ::write(1, &c, 1) == 1;
  };
  // Round n brings props, then tickets, then coins up to n. The first round finishes whatever
  // round the last run was killed in, so no value ever runs more than one round ahead of another.
  const auto& d = user.data;
  int n = std::max({d.recallCount - 6, d.battleInfo.battleTicket - 2, coins.currentCoins});
  for (int i = 0; i < 1000000; ++i, ++n) {
    user.AddFreeCount(6 + n - d.recallCount, 6 + n - d.autoTipCount, 6 + n - d.exchangeCount, 0);
    user.AddTicket(2 + n - d.battleInfo.battleTicket);
    if (n > coins.currentCoins) coins.AddCoins(n - coins.currentCoins);
    if (!tick()) return 1;
  }
  return 0;
}
