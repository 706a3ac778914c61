// The chest bar of a win and the chest it fills, stored with the win and kept until the chest is
// collected: a quit on the win or chest screen loses neither the stars' progress nor the chest.
#pragma once
#include <cstdint>
#include <optional>

#include "progression/treasure.h"

namespace tw {

class LevelChest {
 public:
  // Settings key of the win under way: the bar after it and, when it filled the bar, the chest.
  static constexpr const char* kKey = "LevelChestPending";
  static constexpr const char* kCountKey = "LevelChestCount";
  static constexpr int32_t kStarsPerChest = 20;

  struct Stored {
    int32_t bar = 0;                        // the chest bar's stars after the win, 0..19
    std::optional<TreasureContents> chest;  // drawn when the win filled the bar
    int32_t number = 0;                     // names the chest's grant so that it is paid once
  };

  // The win screen, with the stars just won: stores the new bar and, every 20 stars, draws the chest
  // and keeps it until it is collected, all in the settings store (inside the win's own commit when
  // the caller has one open). Answers what was stored. ApplyBar must follow once that is committed.
  static Stored StoreWin(int32_t stars);
  // Brings the player record's bar to the stored win's; a win without a chest is then done with.
  // Never inside an open commit: the record must not run ahead of a win that may yet be lost.
  static void ApplyBar();
  static std::optional<Stored> Read();
  // Pays the stored chest `times` over and forgets it; false when none is stored.
  static bool Collect(int32_t times);
  // At start-up: a win whose screens a quit interrupted is completed; a chest not collected is paid.
  static void SettleStoredWin();
  // The stars on the bar as stored, clamped into it.
  static int32_t StoredBar();
};

}  // namespace tw
