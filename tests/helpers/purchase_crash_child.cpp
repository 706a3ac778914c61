// Crash-test child: starts like the game with the store sandbox answering at once, then buys packs
// until it is killed ("buy"), or only takes what the store still delivers and ends ("settle").
// "hold N" buys like "buy" but stops in the N-th purchase once it is granted, before the store
// finishes it (after its tick), and waits there to be killed: a kill in that window on any machine.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/resources.h"
#include "platform/singleton.h"
#include "player/game_user_data.h"
#include "services/iap_config.h"
#include "services/qorv_purchaser.h"

namespace {
void Drain() {
  while (tw::MainQueue::Drain() > 0) {
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: purchase_crash_child DATA_DIR SEED buy|settle|hold N\n");
    return 2;
  }
  // The managers end before the statics behind them, as in the game (the purchaser detaches from a
  // store that still exists).
  struct EndManagers {
    ~EndManagers() { tw::Singletons::ResetAll(); }
  } endManagers;
  tw::Log::SetMinLevel(tw::LogLevel::Error);  // stdout carries only the ticks
  tw::Resources::SetDataDir(TW_SOURCE_DATA_DIR);
  tw::Resources::SetPersistentDataPath(argv[1]);
  const std::string mode = argv[3];
  tw::IAPConfig::instance().Init();
  tw::GameUserData::instance().Init();
  auto& purchaser = tw::QORVPurchaser::instance();
  purchaser.Init();
  Drain();  // ready, and whatever an earlier run left open is granted and finished
  if (!tw::QORVBasePurchaser::m_StoreController) return 1;
  // One byte on stdout after every purchase granted, so the parent can pick its moment.
  auto tick = [] {
    char c = '.';
    return ::write(1, &c, 1) == 1;
  };
  if (mode == "settle") return tick() ? 0 : 1;
  int granted = 0;
  const int holdAt = mode == "hold" && argc > 4 ? std::atoi(argv[4]) : 0;
  auto sub = tw::QORVPurchaser::OnPurchaseSucceed.Add([&] {
    ++granted;
    if (granted != holdAt) return;
    tick();
    for (;;) pause();
  });
  // Every consumable that grants a fixed content (the piggy bank pays out whatever its pot holds).
  const int kProducts[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  for (int i = 0; i < 100000; ++i) {
    const int before = granted;
    purchaser.BuyProduct(kProducts[rng() % std::size(kProducts)]);
    Drain();
    if (granted != before + 1) return 3;
    if (!tick()) return 1;
  }
  return 0;
}
