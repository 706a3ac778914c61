// The tray's rules.
#include "core/rules/tray.h"

#include <algorithm>

namespace tw::rules {

BufferChoice SwitchBuffer(bool battle, int gameBufferType) {
  BufferChoice c;
  if (battle) {
    c.touchButtons = false;
    return c;
  }
  // Other values keep the defaults: seven slots and neither eighth-slot button.
  if (gameBufferType == 1 || gameBufferType == 2) {
    c.eightSlotFrame = true;
    c.realCount = 8;
    c.coinsButton = gameBufferType == 1;
    c.adButton = gameBufferType == 2;
  }
  return c;
}

int Tray::KindCount(int32_t id) const {
  return static_cast<int>(
      std::count_if(slots_.begin(), slots_.end(), [&](const TraySlot& s) { return s.id == id; }));
}

// Seven tiles with maxCount 7 and one run of three count as 4, so another may enter; 1 1 2 2 3 3 4
// has no run and is refused.
bool Tray::CheckCanSurvival() const {
  int c = Count();
  if (c < maxCount_) return true;
  int run = 0;
  int32_t prev = 0;
  for (const auto& s : slots_) {
    if (run > 0 && s.id == prev) {
      ++run;
    } else {
      prev = s.id;
      run = 1;
    }
    if (run == 3) {
      c -= 3;
      // Restarting the run makes six alike count as two triples, while four alike count as one.
      run = 0;
      if (c < maxCount_) return true;
    }
  }
  return false;
}

// Searching from the right keeps a kind together: in 2 5 5 3 a new 5 goes to slot 3, before the 3.
int Tray::InsertionSlot(int32_t id) const {
  for (int s = Count(); s-- > 0;)
    if (slots_[static_cast<size_t>(s)].id == id) return s + 1;
  return Count();
}

bool Tray::HasTriple() const {
  for (size_t s = 2; s < slots_.size(); ++s)
    if (slots_[s].id == slots_[s - 1].id && slots_[s].id == slots_[s - 2].id) return true;
  return false;
}

Arrival Tray::AddChess(int32_t tile, int32_t id) {
  // Tested before the insert, so with maxCount 7 it is set when the tray already holds six. It
  // only marks a possible loss; Land decides.
  if (Count() >= maxCount_ - 1) isWillFaile_ = true;
  Arrival a{tile, id, InsertionSlot(id), false};
  slots_.insert(slots_.begin() + a.slot, TraySlot{tile, id});
  a.check = (Count() > 2 && HasTriple()) || Count() >= maxCount_;
  return a;
}

LandResult Tray::Land(const Arrival& arrival, BoardState& board) {
  LandResult r;
  if (!arrival.check || Count() < 3) return r;
  r.ran = true;
  int found = 0;
  for (size_t s = 0; s < slots_.size() && found < 3; ++s)
    if (slots_[s].id == arrival.id) r.clearedSlots[static_cast<size_t>(found++)] = static_cast<int32_t>(s);
  if (found == 3) {
    // Erasing from the highest slot down keeps the lower recorded slots valid; inserting at the
    // front puts `cleared` back in slot order.
    for (int i = 2; i >= 0; --i) {
      auto at = slots_.begin() + r.clearedSlots[static_cast<size_t>(i)];
      r.cleared.insert(r.cleared.begin(), *at);
      board.MarkGone(at->tile);
      slots_.erase(at);
    }
    // The bombs have left the tray by now, so the blast picks its target from the tiles that
    // remain.
    if (arrival.id == kBombKind && battle_) r.exploded = BattleBoom(board);
  } else {
    r.clearedSlots = {-1, -1, -1};
  }
  // Tested after the clear and the blast, since both can change what is left on the board.
  r.won = board.Empty();
  if (r.cleared.empty()) {
    // A full tray with a triple still pending is not lost, and the flag stays set for the next
    // landing.
    r.lost = isWillFaile_ && !CheckCanSurvival();
  } else {
    isWillFaile_ = false;
  }
  return r;
}

// The rightmost tile that is not a bomb names the kind and tile to hit. An empty tray passes -1
// for both; a tray of bombs alone explodes nothing.
std::vector<int32_t> Tray::BattleBoom(BoardState& board) const {
  if (slots_.empty()) return board.BattleBoom(-1, -1);
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it)
    if (it->id != kBombKind) return board.BattleBoom(it->id, it->tile);
  return {};
}

void Tray::RemoveFromList(int32_t tile, BoardState& board) {
  auto it = std::find_if(slots_.begin(), slots_.end(), [&](const TraySlot& s) { return s.tile == tile; });
  if (it != slots_.end()) slots_.erase(it);
  // Runs even if the tile was not in the tray, which covers exploded tiles that lay on the board.
  board.MarkGone(tile);
}

std::optional<TraySlot> Tray::ResetFirstChess(BoardState& board) {
  if (slots_.empty()) return std::nullopt;
  // The rightmost tile need not be the latest pressed, because AddChess inserts next to the same
  // kind.
  TraySlot s = slots_.back();
  slots_.pop_back();
  board.RecallChess(s.tile);
  isWillFaile_ = false;
  return s;
}

std::vector<TraySlot> Tray::Resurgence(BoardState& board) {
  std::vector<TraySlot> out;
  for (int i = 0; i < 3; ++i)
    if (auto s = ResetFirstChess(board)) out.push_back(*s);
  return out;
}

TipChoice Tray::AutoTip(const BoardState& board) const {
  TipChoice c;
  const int n = Count();
  if (n > maxCount_) return c;
  if (n == 0) {
    c = {true, board.Empty() ? -1 : board.tile(board.order().back()).id, 3, board.AutoTipTiles(-1, 3)};
    return c;
  }
  std::vector<int32_t> seen;
  for (const auto& s : slots_) {
    if (std::find(seen.begin(), seen.end(), s.id) != seen.end()) continue;
    seen.push_back(s.id);
    int m = KindCount(s.id);
    // With maxCount 7 and five tiles, a kind held once fits: 2 free + 1 = 3, so two are needed.
    // With six tiles only a kind held at least twice fits.
    if ((maxCount_ - n) + m >= 3) {
      int need = std::max(3 - m, 0);
      return {true, s.id, need, board.AutoTipTiles(s.id, need)};
    }
  }
  return c;
}

std::vector<TraySlot> Tray::BattleReset(BoardState& board, RandomStream& random) {
  std::vector<TraySlot> out;
  for (int i = 0; i < 2 && !slots_.empty(); ++i) {
    out.push_back(slots_.back());
    slots_.pop_back();
  }
  // The tiles leave the tray before the board takes them back, in the same rightmost-first order.
  std::vector<int32_t> tiles;
  for (const auto& s : out) tiles.push_back(s.tile);
  board.BattleResurgence(tiles, random);
  return out;
}

}  // namespace tw::rules
