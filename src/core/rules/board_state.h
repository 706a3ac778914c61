// The board as a value: tiles with stable indices, the board order, cover, recall, tip, shuffle, bomb.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/rules/cover.h"
#include "core/rules/level_layout.h"
#include "platform/random.h"

namespace tw::rules {

// Kind of the battle's bomb tiles; never an ordinary kind.
inline constexpr int32_t kBombKind = 998;

enum class TileWhere : uint8_t { kBoard, kTray, kGone };

// One tile (the rule side of a ChessItem). Its index in BoardState::tiles() never changes; its kind
// never changes either; an exchange moves it to another place instead.
struct Tile {
  int32_t x = 0;      // pos[0]: centre, board units
  int32_t y = 0;      // pos[1]; pos[2] is always 0
  int32_t layer = 0;  // layoutIndex, 0 = bottom
  int32_t id = 0;     // kind 1..K, or kBombKind
  TileWhere where = TileWhere::kBoard;
  bool isBattle() const { return id == kBombKind; }
  friend bool operator==(const Tile&, const Tile&) = default;
};

// Permutes items[0 .. n - keep) in place the way the board shuffles: for i = 0 .. n - keep - 1, swap
// items i and j with j drawn by random.Range(0, n - keep). The last `keep` items stay.
void SwapShuffle(std::span<int32_t> items, int keep, RandomStream& random);

// The board: all tiles ever dealt (by stable index) and allChessObjs, the tiles on the board in board
// order (layer ascending; within a layer the layout order, which after a recall or battle return is x
// ascending, equal x by y descending). Drawing order equals board order. Cover flags (`able`) are
// kept for board tiles and refreshed by the operations that refresh them in the game.
class BoardState {
 public:
  BoardState() = default;
  // All tiles on the board, board order = index order (what a deal produces); cover computed.
  explicit BoardState(std::vector<Tile> tiles, CoverMethod method = CoverMethod::kBoxes);

  const std::vector<Tile>& tiles() const { return tiles_; }
  const Tile& tile(int index) const { return tiles_[static_cast<size_t>(index)]; }
  int TileTotal() const { return static_cast<int>(tiles_.size()); }
  bool Valid(int index) const { return index >= 0 && index < TileTotal(); }
  bool OnBoard(int index) const { return Valid(index) && tile(index).where == TileWhere::kBoard; }
  // allChessObjs: tile indices in board order.
  const std::vector<int32_t>& order() const { return order_; }
  // CheckWin's test.
  bool Empty() const { return order_.empty(); }
  // The tile is on the board and uncovered as of the last cover refresh.
  bool able(int index) const { return OnBoard(index) && able_[static_cast<size_t>(index)]; }
  // Uncovered board tiles, in board order.
  std::vector<int32_t> UncoveredTiles() const;

  CoverMethod coverMethod() const { return method_; }
  // Switches the method and refreshes the cover.
  void SetCoverMethod(CoverMethod method);

  // DisableCoverChess: recomputes `able` for every board tile from the tiles' rest positions.
  // (The screen's per-frame test on normal phones uses CoverTester with current positions instead.)
  void DisableCoverChess();

  // RemoveChess: a tapped tile leaves the board for the tray; false when it is not on the board.
  // The game skips the cover refresh while a tutorial lesson runs.
  bool RemoveChess(int index, bool refreshCover = true);
  // RecallChess: a tray tile comes back to its own place and layer; the board order is rebuilt from
  // the layers (ReSort) and the cover refreshed. The screen sets drawing order = order() index.
  void RecallChess(int index);
  // A tray tile was cleared (part of a triple or exploded): it is never used again.
  void MarkGone(int index);

  // AutoTip's walk: the tiles the board presses for a tip, in pressing order (from the end of the
  // board order), covered or not, at most collectionCount. firstId < 0 means the kind of the last
  // board tile. Does not change the board; press them one by one through the tap path.
  std::vector<int32_t> AutoTipTiles(int firstId, int collectionCount) const;

  // RandomAllChess(false, ...): the exchange prop. The kinds (tiles) are permuted among the board
  // places (keep 0); positions, layers and board order stay with the places, so a tile takes over
  // the place, layer and drawing order of the slot it lands in. Cover refreshed.
  void RandomAllChess(RandomStream& random);

  // BattleBoom(firstId, buffItem) after three bomb tiles cleared: the tiles that explode, buffTile
  // first when given (>= 0; a tray tile of kind firstId), then up to three in all from the end of the
  // board order, which leave the board at once (marked gone). Empty when firstId < 0 and the last
  // board tile is a bomb or the board has no ordinary tile. No cover refresh, as in the game: the
  // per-frame test catches up on normal phones; slow phones wait for the next refresh.
  std::vector<int32_t> BattleBoom(int firstId, int buffTile);

  // BattleResurgence: tray tiles back onto the board, board order rebuilt from the layers, then all
  // kinds reshuffled (keep 0) and the cover refreshed.
  void BattleResurgence(std::span<const int32_t> trayTiles, RandomStream& random);

  friend bool operator==(const BoardState&, const BoardState&) = default;

 private:
  void ReSortOrder();

  std::vector<Tile> tiles_;
  std::vector<int32_t> order_;
  std::vector<uint8_t> able_;
  CoverMethod method_ = CoverMethod::kBoxes;
};

// The cover relation among the board tiles at one moment, frozen as a graph: tile i is covered
// exactly while one of CoverersOf(i) is on the board. It stays exact under taps and clears (tiles
// only leave), not across a recall, exchange or battle return (places or board order change).
// The bot and the level tools use it to follow the cover in O(edges) per tap.
class CoverGraph {
 public:
  CoverGraph() = default;
  explicit CoverGraph(const BoardState& board);

  std::span<const int32_t> CoverersOf(int tile) const { return Slice(coverStart_, coverers_, tile); }
  std::span<const int32_t> CoveredBy(int tile) const { return Slice(coveredStart_, covered_, tile); }
  int TileTotal() const { return static_cast<int>(coverStart_.empty() ? 0 : coverStart_.size() - 1); }

 private:
  static std::span<const int32_t> Slice(const std::vector<int32_t>& start, const std::vector<int32_t>& list,
                                        int tile) {
    auto b = static_cast<size_t>(start[static_cast<size_t>(tile)]);
    auto e = static_cast<size_t>(start[static_cast<size_t>(tile) + 1]);
    return std::span<const int32_t>(list).subspan(b, e - b);
  }

  std::vector<int32_t> coverStart_, coverers_;
  std::vector<int32_t> coveredStart_, covered_;
};

}  // namespace tw::rules
