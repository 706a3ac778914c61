// Level layout records and their preparation: tile count to a multiple of three, snapping, sorting.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace tw {

// One layer of a layout file: its offset "p" and its tiles "t" (x, y, and a third integer per tile).
struct GamePlayLayoutData {
  std::vector<int32_t> p;
  std::vector<std::vector<int32_t>> t;
};
TW_JSON_RECORD(GamePlayLayoutData, p, t)
TW_JSON_STRICT_RECORD(GamePlayLayoutData, p, t)

// A layout file "Levels/N": the board offset "p" and the layers "l", bottom layer first.
struct GamePlayData {
  std::vector<int32_t> p;
  std::vector<GamePlayLayoutData> l;
};
TW_JSON_RECORD(GamePlayData, p, l)
TW_JSON_STRICT_RECORD(GamePlayData, p, l)

namespace rules {

// Board geometry shared by every rule: a tile is a square of this many board units.
inline constexpr int32_t kTileSize = 100;
// Layout coordinates beyond this are refused by LayoutProblems; it keeps every sum far from overflow.
inline constexpr int32_t kMaxCoordinate = 1'000'000;

// Where a tile lies: its centre on the board (x right, y up, board units) and its layer (0 = bottom).
struct TilePlace {
  int32_t x = 0;
  int32_t y = 0;
  int32_t layer = 0;
  friend bool operator==(const TilePlace&, const TilePlace&) = default;
};

// Drops (total tiles mod 3) entries from the front of the bottom layer, moving on to the next layer
// when one runs empty; a layer emptied this way is removed, so the layers above move down a number.
// A layer that was empty in the file is passed over and kept.
void Fix3Multiple(GamePlayData& gameData);

// Per layer: sorts the entries by raw x ascending, equal x by raw y descending (stable), then snaps
// every integer of every entry with Fix50. Entries shorter than three integers are sorted with 0 for
// the missing values and snapped as far as they go.
void ReSort(GamePlayData& gameData);

// Nearest multiple of 50; an exact half goes towards zero (25 -> 0, -75 -> -50).
int32_t Fix50(int32_t num);

// The preparation of a freshly read layout: Fix3Multiple, then ReSort unless this is level 1, whose
// tutorial needs the file order and the exact values.
GamePlayData PrepareLayout(GamePlayData data, bool isFirstLevel);

// What makes a layout unusable, one readable line per fault ("layer 2 entry 5: fewer than 3
// integers"); empty when the layout can be played. Checks the offsets, entry lengths, coordinate
// range and that a tile is left once the count is made a multiple of three (1 or 2 tiles are not).
std::vector<std::string> LayoutProblems(const GamePlayData& data);

// Reads a layout file strictly (every field present, integers within 32 bits, no other keys) and
// checks it with LayoutProblems; nullopt with one line per fault, each starting with `name`.
std::optional<GamePlayData> ReadLayout(std::string_view text, const std::string& name,
                                       std::vector<std::string>& errors);

// Every tile in board order (layers bottom first, entries in order): board p + layer p + entry,
// x and y only. Missing offset or entry values count as 0.
std::vector<TilePlace> BoardPlaces(const GamePlayData& data);

// Total number of tile entries over all layers.
int TileCount(const GamePlayData& data);

}  // namespace rules
}  // namespace tw
