// The exact search: does a dealt board have a tap sequence that empties it with the plain tray?
#include "solver.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>

namespace tw::levels {

const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kWin:
      return "win";
    case Verdict::kUnwinnable:
      return "unwinnable";
    case Verdict::kUndecided:
      return "undecided";
  }
  return "?";
}

Puzzle PuzzleFromBoard(const rules::BoardState& board, int slots) {
  Puzzle p;
  p.tileCount = board.TileTotal();
  p.slots = slots;
  rules::CoverGraph graph(board);
  std::map<int32_t, int32_t> dense;
  for (const auto& t : board.tiles()) dense.emplace(t.id, 0);
  int32_t next = 0;
  for (auto& [id, k] : dense) k = next++;
  p.kindCount = next;
  for (int i = 0; i < p.tileCount; ++i) {
    p.kind.push_back(dense[board.tile(i).id]);
    p.layer.push_back(board.tile(i).layer);
    auto up = graph.CoverersOf(i);
    auto down = graph.CoveredBy(i);
    p.coverers.emplace_back(up.begin(), up.end());
    p.covered.emplace_back(down.begin(), down.end());
  }
  return p;
}

namespace {

constexpr int kMaxSlots = 8;

// The tiles that must leave the board before (and including) one tile: the tile and everything
// above it that covers it, directly or through others. Only small ones matter to the bound, so
// anything larger than the cap is just "big".
struct Closure {
  static constexpr uint8_t kBig = 255;
  uint8_t n = 0;
  std::array<int16_t, kMaxSlots> v{};
  bool big() const { return n == kBig; }
};

// dst = dst ∪ src, both sorted; big when the union exceeds cap.
void Unite(Closure& dst, const Closure& src, int cap) {
  if (dst.big()) return;
  if (src.big()) {
    dst.n = Closure::kBig;
    return;
  }
  std::array<int16_t, 2 * kMaxSlots> out;
  int i = 0, j = 0, k = 0;
  while (i < dst.n || j < src.n) {
    int16_t a = i < dst.n ? dst.v[i] : std::numeric_limits<int16_t>::max();
    int16_t b = j < src.n ? src.v[j] : std::numeric_limits<int16_t>::max();
    int16_t m = std::min(a, b);
    if (a == m) ++i;
    if (b == m) ++j;
    out[k++] = m;
  }
  if (k > cap) {
    dst.n = Closure::kBig;
    return;
  }
  std::copy_n(out.begin(), k, dst.v.begin());
  dst.n = static_cast<uint8_t>(k);
}

// 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, ...
int64_t Luby(int64_t i) {
  for (int64_t k = 1;; ++k) {
    if (i == (int64_t{1} << k) - 1) return int64_t{1} << (k - 1);
    if (i < (int64_t{1} << k) - 1) return Luby(i - (int64_t{1} << (k - 1)) + 1);
  }
}

uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Positions proven dead, keyed by two independent hashes of the set of tiles taken.
class DeadSet {
 public:
  DeadSet() : slots_(1 << 12) {}
  bool Has(uint64_t a, uint64_t b) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = a & mask;; i = (i + 1) & mask) {
      if (slots_[i].a == 0) return false;
      if (slots_[i].a == a && slots_[i].b == b) return true;
    }
  }
  void Add(uint64_t a, uint64_t b) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Put(a, b);
  }

 private:
  struct Entry {
    uint64_t a = 0, b = 0;
  };
  void Put(uint64_t a, uint64_t b) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = a & mask;; i = (i + 1) & mask) {
      if (slots_[i].a == 0) {
        slots_[i] = {a, b};
        ++count_;
        return;
      }
      if (slots_[i].a == a && slots_[i].b == b) return;
    }
  }
  void Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    count_ = 0;
    for (auto& e : old)
      if (e.a) Put(e.a, e.b);
  }
  std::vector<Entry> slots_;
  size_t count_ = 0;
};

class Search {
 public:
  Search(const Puzzle& p, const SolveLimits& limits) : p_(p), limits_(limits) {
    n_ = p.tileCount;
    slots_ = std::clamp(p.slots, 1, kMaxSlots);
    onBoard_.assign(n_, 1);
    coverLeft_.resize(n_);
    availPos_.assign(n_, -1);
    for (int i = 0; i < n_; ++i) {
      coverLeft_[i] = static_cast<int>(p.coverers[i].size());
      if (coverLeft_[i] == 0) AvailAdd(i);
    }
    tray_.assign(p.kindCount, 0);
    left_.assign(p.kindCount, 0);
    for (int i = 0; i < n_; ++i) left_[p.kind[i]]++;
    boardLeft_ = n_;
    uint64_t s1 = 0x5EED0001, s2 = 0x5EED0002;
    for (int i = 0; i < n_; ++i) {
      z1_.push_back(SplitMix(s1) | 1);
      z2_.push_back(SplitMix(s2));
    }
    h1_ = 0x1234567 | 1;
    h2_ = 0;
    // Coverers always lie on higher layers, so top-down layer order settles them first.
    topo_.resize(n_);
    for (int i = 0; i < n_; ++i) topo_[i] = i;
    std::stable_sort(topo_.begin(), topo_.end(), [&](int a, int b) { return p.layer[a] > p.layer[b]; });
    // Interchangeable tiles: same kind and the same tiles underneath (an available tile's covered
    // tiles are all still on the board, so the class is fixed for the whole game).
    std::map<std::pair<int, std::vector<int32_t>>, int> groups;
    group_.resize(n_);
    for (int i = 0; i < n_; ++i) {
      auto cov = p.covered[i];
      std::sort(cov.begin(), cov.end());
      group_[i] =
          groups.emplace(std::make_pair(p.kind[i], cov), static_cast<int>(groups.size())).first->second;
    }
    groupMark_.assign(groups.size(), 0);
    closure_.resize(n_);
    kindStart_.resize(p.kindCount + 1);
    bestSet_.resize(p.kindCount);
    availKind_.resize(p.kindCount);
    movesAt_.resize(n_ + 1);
  }

  // Searches with a growing node allowance per run (1, 1, 2, 1, 1, 2, 4, ... units), the first run
  // in plain best-first order and later ones with the order shaken a little: a search that went
  // wrong near the top gets a fresh start instead of grinding through the bottom of its tree. The
  // dead positions found so far carry over, so every run also shrinks the next one's tree.
  SolveResult Run() {
    SolveResult r;
    bool win = n_ == 0;
    const int64_t unit = std::max<int64_t>(limits_.restartUnit, 1);
    for (int run = 1; !win && nodes_ < limits_.maxNodes; ++run) {
      const int64_t allowance = limits_.restartUnit > 0 ? unit * Luby(run) : limits_.maxNodes;
      runLimit_ = std::min(limits_.maxNodes, nodes_ + allowance);
      shake_ = run > 1 ? limits_.shake : 0.0;
      rng_ = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(run);
      aborted_ = false;
      win = Dfs(0);
      if (!win && !aborted_) break;  // explored to the end: no win exists
    }
    r.nodes = nodes_;
    if (win) {
      r.verdict = Verdict::kWin;
      r.taps = path_;
    } else {
      r.verdict = aborted_ ? Verdict::kUndecided : Verdict::kUnwinnable;
    }
    return r;
  }

 private:
  void AvailAdd(int t) {
    availPos_[t] = static_cast<int>(avail_.size());
    avail_.push_back(t);
  }
  void AvailRemove(int t) {
    int pos = availPos_[t], last = avail_.back();
    avail_[pos] = last;
    availPos_[last] = pos;
    avail_.pop_back();
    availPos_[t] = -1;
  }

  // Takes an available tile; answers whether the tray is now full without a triple (lost).
  bool Apply(int t, int& oldTray) {
    onBoard_[t] = 0;
    --boardLeft_;
    h1_ ^= z1_[t];
    h2_ ^= z2_[t];
    AvailRemove(t);
    for (int c : p_.covered[t])
      if (--coverLeft_[c] == 0) AvailAdd(c);
    const int k = p_.kind[t];
    --left_[k];
    oldTray = tray_[k];
    if (tray_[k] == 2) {
      tray_[k] = 0;
      trayTotal_ -= 2;
    } else {
      ++tray_[k];
      ++trayTotal_;
    }
    return trayTotal_ >= slots_;
  }
  void Undo(int t, int oldTray) {
    const int k = p_.kind[t];
    trayTotal_ += oldTray - tray_[k];
    tray_[k] = oldTray;
    ++left_[k];
    for (auto it = p_.covered[t].rbegin(); it != p_.covered[t].rend(); ++it)
      if (coverLeft_[*it]++ == 0) AvailRemove(*it);
    AvailAdd(t);
    h1_ ^= z1_[t];
    h2_ ^= z2_[t];
    ++boardLeft_;
    onBoard_[t] = 1;
  }

  bool Dfs(int depth) {
    if (boardLeft_ == 0) return true;
    if (nodes_ >= runLimit_) {
      aborted_ = true;
      return false;
    }
    ++nodes_;
    if (limits_.memo && dead_.Has(h1_, h2_)) return false;
    auto& moves = movesAt_[depth];
    if (!Plan(moves)) {
      if (limits_.memo) dead_.Add(h1_, h2_);
      return false;
    }
    for (size_t i = 0; i < moves.size(); ++i) {
      const int t = moves[i];
      int old = 0;
      const bool lost = Apply(t, old);
      path_.push_back(t);
      if (!lost && Dfs(depth + 1)) return true;
      path_.pop_back();
      Undo(t, old);
      if (aborted_) return false;
    }
    if (limits_.memo) dead_.Add(h1_, h2_);
    return false;
  }

  // Closures (capped at the free slots) for every board tile, then per kind its candidates sorted
  // by closure size. False when no kind can complete a triple before the tray fills.
  bool Plan(std::vector<int32_t>& moves) {
    moves.clear();
    const int cap = slots_ - trayTotal_;  // taps allowed up to and including the next clearing one
    for (int t : topo_) {
      if (!onBoard_[t]) continue;
      Closure& c = closure_[t];
      c.n = 1;
      c.v[0] = static_cast<int16_t>(t);
      if (coverLeft_[t] == 0) continue;
      for (int up : p_.coverers[t]) {
        if (!onBoard_[up]) continue;
        Unite(c, closure_[up], cap);
        if (c.big()) break;
      }
    }
    // Candidates grouped by kind (counting sort), each group by closure size.
    const int K = p_.kindCount;
    std::fill(kindStart_.begin(), kindStart_.end(), 0);
    for (int t = 0; t < n_; ++t)
      if (onBoard_[t] && !closure_[t].big()) kindStart_[p_.kind[t] + 1]++;
    for (int k = 0; k < K; ++k) kindStart_[k + 1] += kindStart_[k];
    cand_.resize(kindStart_[K]);
    fill_ = kindStart_;
    for (int t = 0; t < n_; ++t)
      if (onBoard_[t] && !closure_[t].big()) cand_[fill_[p_.kind[t]]++] = t;
    kindCost_.assign(K, kUnreachable);
    int best = kUnreachable;  // the smallest lower bound over the kinds
    for (int k = 0; k < K; ++k) {
      if (left_[k] == 0) continue;
      auto b = cand_.begin() + kindStart_[k], e = cand_.begin() + kindStart_[k + 1];
      std::sort(b, e, [&](int x, int y) {
        return closure_[x].n != closure_[y].n ? closure_[x].n < closure_[y].n : x < y;
      });
      const int need = 3 - tray_[k];
      if (e - b < need) continue;
      const Cost c = KindCost(k, need, cap);
      kindCost_[k] = c.cost;
      best = std::min(best, c.lower);
    }
    if (best > cap && limits_.bound) return false;

    // Move order, best first: the test bot's preferences (so the first descent plays at least as
    // well as the bot), then the cheapest kind to complete, then the tiles that free the most.
    // A tap that would fill the tray without a triple loses at once and is not tried.
    std::fill(availKind_.begin(), availKind_.end(), 0);
    for (int t : avail_) availKind_[p_.kind[t]]++;
    keyed_.clear();
    for (int t : avail_) {
      const int k = p_.kind[t], m = tray_[k];
      const bool completes = m == 2;
      const int sizeAfter = trayTotal_ + 1 - (completes ? 3 : 0);
      if (!completes && sizeAfter >= slots_) continue;
      int freedCount = 0;
      for (int c : p_.covered[t]) freedCount += coverLeft_[c] == 1;
      auto uncoveredAfter = [&](int kind) {
        int n = availKind_[kind] - (kind == k ? 1 : 0);
        for (int c : p_.covered[t]) n += coverLeft_[c] == 1 && p_.kind[c] == kind;
        return n;
      };
      int tier = 0;
      if (!completes) {
        const int more = uncoveredAfter(k);
        tier = (m == 1 && more >= 1) ? 1 : (m == 0 && more >= 2) ? 2 : (m == 1) ? 3 : 4;
        if (sizeAfter == slots_ - 1) {
          // One short of full: the next tap must complete a triple, so one must be in reach.
          bool reach = m == 1 && more >= 1;
          for (int x = 0; x < K && !reach; ++x)
            if (x != k && tray_[x] == 2 && uncoveredAfter(x) >= 1) reach = true;
          if (!reach) tier += 10;
        }
      }
      const int cost = std::min(kindCost_[k], 64);
      keyed_.push_back({tier, -freedCount, -p_.layer[t], cost, -t, t});
    }
    std::sort(keyed_.begin(), keyed_.end());
    if (shake_ > 0)
      for (size_t i = 0; i + 1 < keyed_.size(); ++i)
        if (static_cast<double>(SplitMix(rng_) >> 11) * 0x1.0p-53 < shake_)
          std::swap(keyed_[i], keyed_[i + 1]);
    ++stamp_;
    for (const auto& e : keyed_) {
      const int t = e.tile;
      if (limits_.interchangeable && groupMark_[group_[t]] == stamp_) continue;  // one of its class is in
      groupMark_[group_[t]] = stamp_;
      moves.push_back(t);
    }
    return true;
  }

  // The fewest taps that complete a triple of kind k (`need` tiles of it still missing from the
  // tray), counting the tiles in the way, with no other triple cleared first: `lower` is a bound
  // from below (the need-th smallest closure), `cost` the cheapest choice found, whose tiles go to
  // bestSet_[k]. Exact over all candidates when the tray is tight or the kind has few of them.
  struct Cost {
    int lower, cost;
  };
  Cost KindCost(int k, int need, int cap) {
    const int b = kindStart_[k], e = kindStart_[k + 1];
    Closure& out = bestSet_[k];
    if (need == 1) {
      out = closure_[cand_[b]];
      return {out.n, out.n};
    }
    const bool exact = cap <= 4 || e - b <= 6;
    const int lower = std::max<int>(need, closure_[cand_[b + need - 1]].n);
    const int limit = exact ? e : std::min(e, b + need + 2);
    int best = kUnreachable;
    out.n = 0;
    auto consider = [&](const Closure& u) {
      if (!u.big() && u.n < best) best = u.n, out = u;
    };
    for (int i = b; i < limit && best > lower; ++i)
      for (int j = i + 1; j < limit && best > lower; ++j) {
        Closure ij = closure_[cand_[i]];
        Unite(ij, closure_[cand_[j]], cap);
        if (ij.big()) continue;
        if (need == 2) {
          consider(ij);
          continue;
        }
        for (int l = j + 1; l < limit && best > lower; ++l) {
          Closure u = ij;
          Unite(u, closure_[cand_[l]], cap);
          consider(u);
        }
      }
    if (exact) return {best, best};
    return {lower, best};
  }

  static constexpr int kUnreachable = 1 << 20;

  const Puzzle& p_;
  SolveLimits limits_;
  int n_ = 0, slots_ = 7;
  std::vector<uint8_t> onBoard_;
  std::vector<int> coverLeft_, avail_, availPos_;
  std::vector<int> tray_, left_;
  int trayTotal_ = 0, boardLeft_ = 0;
  std::vector<uint64_t> z1_, z2_;
  uint64_t h1_ = 0, h2_ = 0;
  std::vector<int> topo_, group_;
  std::vector<uint32_t> groupMark_;
  uint32_t stamp_ = 0;
  std::vector<Closure> closure_;
  std::vector<int> kindStart_, fill_, cand_, kindCost_;
  std::vector<Closure> bestSet_;
  struct Keyed {
    int tier, freed, layer, cost, back, tile;
    bool operator<(const Keyed& o) const {
      return std::tie(tier, freed, layer, cost, back) < std::tie(o.tier, o.freed, o.layer, o.cost, o.back);
    }
  };
  std::vector<Keyed> keyed_;
  std::vector<int> availKind_;
  std::vector<std::vector<int32_t>> movesAt_;
  std::vector<int32_t> path_;
  DeadSet dead_;
  int64_t nodes_ = 0, runLimit_ = 0;
  bool aborted_ = false;
  double shake_ = 0;
  uint64_t rng_ = 0;
};

}  // namespace

SolveResult Solve(const Puzzle& puzzle, const SolveLimits& limits) { return Search(puzzle, limits).Run(); }

}  // namespace tw::levels
