// The test bot.
#include "core/rules/bot.h"

#include <algorithm>
#include <tuple>

namespace tw::rules {

namespace {

// What a choice needs besides the state: kinds index size and, per tile, how many of its coverers
// are on the board (PlayGame keeps these up to date tap by tap instead of recounting).
struct View {
  size_t kinds = 1;
  std::vector<int> blocked;
};

size_t KindsOf(const PlayState& state) {
  int32_t maxId = 0;
  for (const Tile& t : state.board.tiles()) maxId = std::max(maxId, t.id);
  for (const TraySlot& s : state.tray.chessList()) maxId = std::max(maxId, s.id);
  return static_cast<size_t>(std::max(maxId, 0)) + 1;
}

std::vector<int> Blocked(const BoardState& board, const CoverGraph& graph) {
  std::vector<int> blocked(static_cast<size_t>(board.TileTotal()), 0);
  for (int32_t t : board.order())
    for (int32_t c : graph.CoverersOf(t))
      if (board.OnBoard(c)) ++blocked[static_cast<size_t>(t)];
  return blocked;
}

int Choose(const PlayState& state, const CoverGraph& graph, const View& view) {
  const BoardState& board = state.board;
  const Tray& tray = state.tray;
  if (board.Empty() || !tray.CheckCanSurvival()) return -1;
  const size_t kinds = view.kinds;
  const std::vector<int>& blocked = view.blocked;
  auto kindOf = [&](int32_t tile) { return static_cast<size_t>(std::max(board.tile(tile).id, 0)); };

  // The tray as it will be once its pending triples clear.
  std::vector<int> eff(kinds, 0);
  int effSize = tray.Count();
  for (const TraySlot& s : tray.chessList()) ++eff[static_cast<size_t>(std::max(s.id, 0))];
  for (int& c : eff) {
    effSize -= 3 * (c / 3);
    c %= 3;
  }

  std::vector<int> avail(kinds, 0);
  for (int32_t t : board.order())
    if (blocked[static_cast<size_t>(t)] == 0) ++avail[kindOf(t)];

  const int maxCount = tray.maxCount();
  int best = -1;
  std::tuple<int, int, int, int> bestKey{};
  std::vector<int32_t> freed;
  const auto& order = board.order();
  for (size_t slot = order.size(); slot-- > 0;) {
    const int32_t t = order[slot];
    if (blocked[static_cast<size_t>(t)] != 0) continue;
    const size_t k = kindOf(t);
    freed.clear();
    for (int32_t j : graph.CoveredBy(t))
      if (board.OnBoard(j) && blocked[static_cast<size_t>(j)] == 1) freed.push_back(j);
    auto uncoveredAfter = [&](size_t kind) {
      int n = avail[kind] - (kind == k ? 1 : 0);
      for (int32_t j : freed) n += kindOf(j) == kind;
      return n;
    };

    const int m = eff[k];
    const bool completes = m == 2;
    const int sizeAfter = effSize + 1 - (completes ? 3 : 0);
    int tier;
    if (completes) {
      tier = 0;
    } else if (sizeAfter >= maxCount) {
      tier = 100;  // the landing would lose
    } else {
      const int more = uncoveredAfter(k);
      tier = (m == 1 && more >= 1) ? 1 : (m == 0 && more >= 2) ? 2 : (m == 1) ? 3 : 4;
      if (sizeAfter == maxCount - 1) {
        // One short of full: the next tap must complete a triple, so one must be in reach.
        bool reach = m + 1 == 2 && more >= 1;
        for (size_t x = 0; x < kinds && !reach; ++x)
          if (x != k && eff[x] == 2 && uncoveredAfter(x) >= 1) reach = true;
        if (!reach) tier += 10;
      }
    }
    std::tuple<int, int, int, int> key{-tier, static_cast<int>(freed.size()), board.tile(t).layer,
                                       static_cast<int>(slot)};
    if (best < 0 || key > bestKey) best = t, bestKey = key;
  }
  return best;
}

}  // namespace

int ChooseTap(const PlayState& state, const CoverGraph& graph) {
  return Choose(state, graph, {KindsOf(state), Blocked(state.board, graph)});
}

int ChooseTap(const PlayState& state) { return ChooseTap(state, CoverGraph(state.board)); }

BotGame PlayGame(PlayState state) {
  BotGame game;
  const CoverGraph graph(state.board);
  View view{KindsOf(state), Blocked(state.board, graph)};
  // Every tap takes a tile off the board for good (no props), so the tile count bounds the game.
  for (int budget = state.board.TileTotal(); state.status == PlayStatus::kPlaying && budget > 0; --budget) {
    int t = Choose(state, graph, view);
    if (t < 0) break;
    auto arrival = state.Press(t, false);
    if (!arrival) break;
    game.taps.push_back(t);
    auto left = [&](int32_t tile) {
      for (int32_t j : graph.CoveredBy(tile)) --view.blocked[static_cast<size_t>(j)];
    };
    left(t);
    LandResult r = state.Land(*arrival);
    // A battle bomb takes board tiles too; the tray tile among them left the board when tapped.
    for (int32_t e : r.exploded) {
      if (state.board.tile(e).where == TileWhere::kGone) left(e);
      state.tray.RemoveFromList(e, state.board);
    }
  }
  game.status = state.status;
  return game;
}

}  // namespace tw::rules
