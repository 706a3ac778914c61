// The level content generator: layouts drawn from outlines and the difficulty table along a curve.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tw::levels {

struct DesignTile {
  int x = 0, y = 0;
};

// One layout as it is written to "Levels/N": board offset, then layers bottom first.
struct Design {
  std::string name;
  std::vector<std::vector<DesignTile>> layers;
  int TileCount() const;
};

// One row of the difficulty table "Level"; keys equal the field names.
struct LevelRow {
  int ID = 0, MapID = 0, LevelID = 0, Map = 0, Difficulty = 3;
  int BaseGold = 0, StarGold1 = 0, StarGold2 = 0, StarGold3 = 0;
};

struct Content {
  std::vector<Design> layouts;  // layouts[i] is "Levels/" + (i + 1)
  std::vector<LevelRow> table;
};

// Levels per map: map 1 has 10, maps 2 to 21 have 20.
inline constexpr int kMapCount = 21;
int LevelsInMap(int mapId);
int TotalLevels();

// The most kinds the generator deals (the table's largest Difficulty).
inline constexpr int kMaxKinds = 16;

struct GenerateOptions {
  int threads = 0;            // 0: all cores; the result does not depend on it
  int calibrationDeals = 24;  // deals per (layout, kinds) for the bot's share
  int searchDeals = 64;       // deals per chosen (layout, kinds) for the search's share
  int searchMisses = 0;       // of those, how many the search may fail to win
  int64_t searchBudget = 60'000;
  std::ostream* log = nullptr;  // one line per decision
};

// Deterministic: the same program always makes the same content. Measures the candidate layouts
// with the rule code's bot and the exact search (on seeds the report does not use) to place them.
Content Generate(const GenerateOptions& options = {});

// Writes data/Level.json and data/Levels/N.json (removing stale Levels/N beyond the count) and a
// catalogue of layout names for the docs. Returns an error text, empty on success.
std::string WriteContent(const Content& content, const std::string& dataDir, const std::string& catalogPath);

// The JSON texts, as written.
std::string LayoutJson(const Design& design);
std::string TableJson(const std::vector<LevelRow>& table);

}  // namespace tw::levels
