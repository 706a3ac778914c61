// The tray as a value: slots, insertion next to the kind, triples, the landing check, props' tray side.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/rules/board_state.h"

namespace tw::rules {

// Distance between slot centres and the centre of slot s, in the tray's content units.
inline constexpr float kChessW = 116.0f;
inline constexpr float SlotCentreX(int slot) { return 0.0f + slot * kChessW + kChessW / 2; }

// One occupied slot: the board's tile index and its kind.
struct TraySlot {
  int32_t tile = -1;
  int32_t id = 0;
  friend bool operator==(const TraySlot&, const TraySlot&) = default;
};

// What AddChess did with a newcomer. The screen flies the tile to `slot` and slides every tray tile
// from `slot` on to its slot (RefreshListPosition(slot)); when the newcomer's move ends it hands
// this record to Land. Land must be called even if the tile has left the tray meanwhile: the check
// is of the kind, on the tray as it is then.
struct Arrival {
  int32_t tile = -1;
  int32_t id = 0;
  int32_t slot = -1;
  bool check = false;  // a landing check is attached (some triple in the tray, or the tray full)
};

// What a landing did (CheckBreak), in the game's order: clear, bomb, empty-board test, loss test.
struct LandResult {
  bool ran = false;               // the check ran past "fewer than 3 tiles"
  std::vector<TraySlot> cleared;  // the triple taken out (empty: none); these tiles are gone
  std::array<int32_t, 3> clearedSlots{-1, -1, -1};  // their slots at that moment (for Break's centre)
  // Battle, bomb triple: the tiles exploding (a tray tile first, if any, then board tiles already off
  // the board). The screen runs Boom on each and calls Tray::RemoveFromList at its end.
  std::vector<int32_t> exploded;
  bool won = false;  // CheckWin: the board is empty (OnGameOver(true))
  // No clear, isWillFaile and !CheckCanSurvival: the caller logs "Game Over" and reports the loss.
  bool lost = false;
  // A level ends on the first of won / lost; a battle takes both, in that order.
};

// The tip's choice: which kind, how many tiles, and the board tiles to press (in order).
struct TipChoice {
  bool ok = false;       // false: no kind fits (the prop is kept)
  int32_t firstId = -1;  // the kind; for an empty tray the kind of the last board tile
  int32_t count = 0;
  std::vector<int32_t> tiles;  // BoardState::AutoTipTiles(firstId, count)
};

// Frames of the tray (SwitchBuffer).
struct BufferChoice {
  bool eightSlotFrame = false;  // contentT2 / bufferT2 in use
  int realCount = 7;
  bool touchButtons = true;  // false in a battle: the eighth-slot buttons are left as they are
  bool coinsButton = false;
  bool adButton = false;
};
BufferChoice SwitchBuffer(bool battle, int gameBufferType);

// GameBufferManager's rules. Tiles are named by their BoardState index; the operations that reach the
// board in the game take it and change it too (clears mark tiles gone, recalls put them back).
class Tray {
 public:
  explicit Tray(int realCount = 7, bool battle = false) : realCount_(realCount), battle_(battle) {}

  const std::vector<TraySlot>& chessList() const { return slots_; }
  int Count() const { return static_cast<int>(slots_.size()); }
  int maxCount() const { return maxCount_; }
  int realCount() const { return realCount_; }
  bool isWillFaile() const { return isWillFaile_; }
  bool battle() const { return battle_; }
  int KindCount(int32_t id) const;

  // Grants the eighth slot (maxCount 8) until the tray is thrown away.
  void BuyBox() { maxCount_ = 8; }
  // PressAddGrid opens the eighth-slot shop only while this is true.
  bool CanBuyBox() const { return maxCount_ <= 7; }

  // Whether a tile may come in: below maxCount, or below it once the triples already in the tray
  // (runs of three adjacent tiles of one kind; a run of six counts twice) are cleared.
  bool CheckCanSurvival() const;
  // Where a tile of this kind would go: right after the last tile of its kind, else at the end.
  int InsertionSlot(int32_t id) const;
  // Some three adjacent slots hold one kind.
  bool HasTriple() const;

  // AddChess: takes a tile the board has just given up. Callers ask CheckCanSurvival first. The tray
  // may hold more than maxCount tiles for a moment (pending triples let further tiles in).
  Arrival AddChess(int32_t tile, int32_t id);
  // The newcomer's move ended: CheckBreak(arrival.id) if a check was attached. Clears the first three
  // tiles of that kind from slot 0 (landed or still flying), marks them gone on the board, runs the
  // battle bomb on a bomb triple, then tests the board and the tray.
  LandResult Land(const Arrival& arrival, BoardState& board);

  // RemoveFromList: a tile leaves the tray (if there) for good.
  void RemoveFromList(int32_t tile, BoardState& board);

  // ResetFirstChess (recall): the rightmost tile goes back to its place on the board; isWillFaile is
  // reset. Empty tray: nullopt and nothing changes.
  std::optional<TraySlot> ResetFirstChess(BoardState& board);
  // Resurgence (revive): ResetFirstChess three times; the tiles that went back, rightmost first.
  std::vector<TraySlot> Resurgence(BoardState& board);

  // AutoTip's choice. More tiles than maxCount: refused. Empty tray: three of the kind of the last
  // board tile. Otherwise the first kind in slot order whose triple fits the free slots
  // ((maxCount - n) + m >= 3) gets its 3 - m missing tiles (0 when a triple is already pending).
  TipChoice AutoTip(const BoardState& board) const;

  // BattleReset: up to two tiles from the right end, rightmost first, go back onto the board, which
  // reshuffles every kind (BoardState::BattleResurgence). Answers them.
  std::vector<TraySlot> BattleReset(BoardState& board, RandomStream& random);

  friend bool operator==(const Tray&, const Tray&) = default;

 private:
  std::vector<int32_t> BattleBoom(BoardState& board) const;

  std::vector<TraySlot> slots_;
  int maxCount_ = 7;
  int realCount_ = 7;
  bool isWillFaile_ = false;
  bool battle_ = false;
};

}  // namespace tw::rules
