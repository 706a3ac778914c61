// The shipped level content as the game reads it: the table "Level" and the layouts "Levels/N".
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/deal.h"
#include "core/rules/level_layout.h"
#include "generator.h"

namespace tw::levels {

// Every shipped skin must have at least kMaxDifficulty pictures, so that `Difficulty` is the number
// of kinds everywhere.
inline constexpr int kMaxDifficulty = 16;

// Pictures of the game's current tile skin. The count caps the kinds (KindCount) and, through the
// picture shuffle, takes part in the random draws of a deal, so the tools deal with the same count.
int GameSkinPictureCount();

// The board budget: every tile's square lies within these half-extents around the board's centre.
inline constexpr int kBoardHalfWidth = 458;   // 916 units wide
inline constexpr int kBoardHalfHeight = 500;  // 1000 units tall, the room above the tray

struct LevelSet {
  std::string dataDir;
  std::vector<LevelRow> table;
  std::map<int, GamePlayData> layouts;  // parsed "Levels/N", by N; unparsable ones are absent
};

// Reads the table and every layout file named by it or present in the folder. Faults are left to
// Validate; what cannot be read is missing here.
LevelSet LoadLevelSet(const std::string& dataDir);

// The layout of a level after the game's preparation (level 1 unsorted), or nullopt.
std::optional<GamePlayData> PreparedLayoutOf(const LevelSet& set, int level);

// The guide's progress value a player has on a first play of the level after winning the ones
// before: levels below 6 set it to the last one won.
int GuideProgressBefore(int level);

struct DealOptions {
  int pictureCount = 0;              // 0: GameSkinPictureCount()
  std::optional<int> guideProgress;  // default: GuideProgressBefore(level)
};

// The kinds the game deals on the level: its row's Difficulty capped by the skin, or every
// picture on the last level (pictureCount 0: the game's skin).
int KindsDealt(const LevelSet& set, int level, int pictureCount = 0);

// What the game's deal of a level needs besides the random stream: the board's places and the
// request. Like the game, only a level below the table's row count takes its row's Difficulty: the
// last level is dealt every picture of the skin. Nullopt without a usable layout.
struct LevelDeal {
  std::vector<rules::TilePlace> places;
  rules::DealRequest request;
  int layers = 0;
};
// Reads the game's skin only when options.pictureCount is 0; with a count given it touches nothing
// shared, so workers may prepare levels side by side.
std::optional<LevelDeal> PrepareDeal(const LevelSet& set, int level, const DealOptions& options = {});

// The level's board as the game deals it when its game stream was seeded with `seed` just before
// the level starts (picture selection, kinds in triples, keep, shuffle); drawn from a stream of its
// own, so any thread may deal.
rules::DealResult DealWithSeed(const LevelDeal& deal, uint64_t seed);
std::optional<rules::DealResult> DealLevel(const LevelSet& set, int level, uint64_t seed,
                                           const DealOptions& options = {});

}  // namespace tw::levels
