// The level content generator: layouts drawn from outlines and the difficulty table along a curve.
#include "generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "calibrate.h"
#include "curve.h"
#include "level_set.h"
#include "shapes.h"

namespace fs = std::filesystem;

namespace tw::levels {

int Design::TileCount() const {
  int n = 0;
  for (auto& l : layers) n += static_cast<int>(l.size());
  return n;
}

int LevelsInMap(int mapId) { return mapId == 1 ? 10 : 20; }
int TotalLevels() {
  int n = 0;
  for (int m = 1; m <= kMapCount; ++m) n += LevelsInMap(m);
  return n;
}

namespace {

// Chebyshev distance of every cell to the nearest cell outside the mask (the board edge is outside).
using Depth = std::array<std::array<int, kMaskCols>, kMaskRows>;
Depth DepthOf(const Mask& m) {
  Depth d{};
  for (int r = 0; r < kMaskRows; ++r)
    for (int c = 0; c < kMaskCols; ++c) {
      if (!m.cell[r][c]) continue;
      int best = std::min({c + 1, kMaskCols - c, r + 1, kMaskRows - r});
      for (int r2 = 0; r2 < kMaskRows; ++r2)
        for (int c2 = 0; c2 < kMaskCols; ++c2)
          if (!m.cell[r2][c2]) best = std::min(best, std::max(std::abs(r - r2), std::abs(c - c2)));
      d[r][c] = best;
    }
  return d;
}

// How the layers of a design sit on each other.
enum class Offset { kDiagonal, kSideways, kUpwards, kStacked, kTurning };
enum class Pattern { kFull, kSparseBottom, kHollowTop, kSparseOdd };

struct Stacking {
  const char* name;
  Offset offset;
  double erodePerLayer;  // cells of erosion per layer above the bottom
  Pattern pattern;
};

const Stacking kStackings[] = {
    {"pyramid", Offset::kDiagonal, 0.5, Pattern::kFull},
    {"terraces", Offset::kDiagonal, 1.0, Pattern::kFull},
    {"brick", Offset::kSideways, 0.0, Pattern::kFull},
    {"slate", Offset::kUpwards, 0.0, Pattern::kFull},
    {"layered", Offset::kDiagonal, 0.0, Pattern::kFull},
    {"tower", Offset::kStacked, 1.0, Pattern::kFull},
    {"spiral", Offset::kTurning, 0.34, Pattern::kFull},
    {"lattice", Offset::kDiagonal, 0.0, Pattern::kSparseBottom},
    {"crater", Offset::kDiagonal, 0.34, Pattern::kHollowTop},
    {"weave", Offset::kSideways, 0.25, Pattern::kSparseOdd},
};

// The offset of layer L from the bottom layer's grid, in units of 50.
std::pair<int, int> LayerShift(Offset o, int layer) {
  const bool odd = layer % 2 == 1;
  switch (o) {
    case Offset::kDiagonal:
      return {odd, odd};
    case Offset::kSideways:
      return {odd, 0};
    case Offset::kUpwards:
      return {0, odd};
    case Offset::kStacked:
      return {0, 0};
    case Offset::kTurning: {
      static const int sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
      return {sx[layer % 4], sy[layer % 4]};
    }
  }
  return {0, 0};
}

// Tiles of one layer: centres on the grid with parity (px, py) (0 or 1: an odd multiple of 50) whose
// four cells lie deeper than `erode` in the mask.
std::vector<DesignTile> LayerTiles(const Depth& d, int px, int py, int erode, int keepParity, bool rimOnly) {
  std::vector<DesignTile> out;
  for (int y = -450; y <= 450; y += 50) {
    if (((y / 50) & 1) != py) continue;
    for (int x = -400; x <= 400; x += 50) {
      if (((std::abs(x) / 50) & 1) != px) continue;
      const int col = (x + 450) / 50 - 1, row = (y + 500) / 50 - 1;
      int shallow = 1 << 20;
      for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc) shallow = std::min(shallow, d[row + dr][col + dc]);
      if (shallow <= erode) continue;
      if (rimOnly && shallow > erode + 2) continue;
      // Mirror-safe checkering: indices count from the axis outwards on both sides.
      if (keepParity >= 0 && ((std::abs(x) / 100 + std::abs(y) / 100) & 1) != keepParity) continue;
      out.push_back({x, y});
    }
  }
  return out;
}

std::optional<Design> Build(const Shape& shape, const Stacking& st, int layerCount) {
  const Depth d = DepthOf(shape.mask);
  // The bottom grid: the parity that holds the most tiles, so outlines drawn tile by tile stay exact.
  int bestPx = 0, bestPy = 0;
  size_t best = 0;
  for (int px = 0; px < 2; ++px)
    for (int py = 0; py < 2; ++py) {
      size_t n = LayerTiles(d, px, py, 0, -1, false).size();
      if (n > best) best = n, bestPx = px, bestPy = py;
    }
  Design des;
  des.name = shape.name + " " + st.name + " " + std::to_string(layerCount);
  for (int L = 0; L < layerCount; ++L) {
    auto [sx, sy] = LayerShift(st.offset, L);
    const int erode = static_cast<int>(std::floor(L * st.erodePerLayer + 1e-9));
    int keep = -1;
    bool rim = false;
    if (st.pattern == Pattern::kSparseBottom && L == 0) keep = 0;
    if (st.pattern == Pattern::kSparseOdd && L % 2 == 1 && L + 1 < layerCount) keep = L / 2 % 2;
    if (st.pattern == Pattern::kHollowTop && L + 1 == layerCount && L > 0) rim = true;
    auto tiles = LayerTiles(d, bestPx ^ sx, bestPy ^ sy, erode, keep, rim);
    if (tiles.empty()) return std::nullopt;
    des.layers.push_back(std::move(tiles));
  }
  return des;
}

// Makes the tile count a multiple of three by taking tiles out of the bottom layer near the middle,
// singly on the axis or as mirrored pairs, so that nothing is dropped at load and the outline keeps
// its symmetry.
bool FixToTriples(Design& des) {
  auto& bottom = des.layers[0];
  auto takeAxis = [&]() {
    auto it = std::min_element(bottom.begin(), bottom.end(), [](auto& a, auto& b) {
      auto key = [](const DesignTile& t) { return (t.x != 0) * 100000 + std::abs(t.y); };
      return key(a) < key(b);
    });
    if (it == bottom.end() || it->x != 0) return false;
    bottom.erase(it);
    return true;
  };
  auto takePair = [&]() {
    auto it = std::min_element(bottom.begin(), bottom.end(), [](auto& a, auto& b) {
      auto key = [](const DesignTile& t) { return (t.x <= 0) * 100000 + t.x * 10 + std::abs(t.y); };
      return key(a) < key(b);
    });
    if (it == bottom.end() || it->x <= 0) return false;
    DesignTile t = *it;
    bottom.erase(it);
    auto mirror =
        std::find_if(bottom.begin(), bottom.end(), [&](auto& m) { return m.x == -t.x && m.y == t.y; });
    if (mirror != bottom.end()) bottom.erase(mirror);
    return true;
  };
  for (int guard = 0; guard < 6 && des.TileCount() % 3 != 0; ++guard) {
    const int r = des.TileCount() % 3;
    if (!(r == 1 ? takeAxis() : takePair())) {
      if (!takePair()) return false;
    }
  }
  return des.TileCount() % 3 == 0 && !bottom.empty();
}

std::string Key(const Design& d) {
  std::ostringstream o;
  for (auto& l : d.layers) {
    o << '|';
    for (auto& t : l) o << t.x << ',' << t.y << ';';
  }
  return o.str();
}

// Level 1 teaches the first triple: its file order is used as it stands, and its last three
// entries (the front row of the top layer) are the lesson's tiles.
Design TutorialDesign() {
  Design d;
  d.name = "first lesson";
  std::vector<DesignTile> bottom, top;
  for (int y : {100, 0, -100})
    for (int x : {-150, -50, 50, 150}) bottom.push_back({x, y});
  for (int y : {50, -50})
    for (int x : {-100, 0, 100}) top.push_back({x, y});
  d.layers = {bottom, top};
  return d;
}

std::vector<Design> AllCandidates() {
  std::vector<Design> out;
  std::set<std::string> seen;
  for (auto& shape : AllShapes())
    for (auto& st : kStackings)
      for (int layers = 2; layers <= 10; ++layers) {
        auto des = Build(shape, st, layers);
        if (!des || !FixToTriples(*des)) continue;
        const int n = des->TileCount();
        if (des->layers.back().size() < 3 || n < 18 || n > 300) continue;
        // Small boards have few layers and plain outlines; depth and sparse layers come with size.
        if (layers > std::max(2, 1 + n / 24)) continue;
        if (n < 90 && (st.pattern == Pattern::kSparseBottom || st.pattern == Pattern::kSparseOdd)) continue;
        bool thin = false;
        for (auto& l : des->layers) thin = thin || static_cast<int>(l.size()) * 4 < n / layers;
        if (thin) continue;  // a layer of a few stray tiles reads as noise
        if (!seen.insert(Key(*des)).second) continue;
        out.push_back(std::move(*des));
      }
  return out;
}

// "small heart pyramid 4" -> "heart": variants of one outline count as one shape.
std::string ShapeOf(const Design& d) {
  std::string n = d.name;
  for (std::string prefix : {"small ", "hollow "})
    if (n.rfind(prefix, 0) == 0) n = n.substr(prefix.size());
  return n.substr(0, n.find(' '));
}
std::string StackingOf(const Design& d) {
  std::string n = d.name.substr(0, d.name.rfind(' '));
  return n.substr(n.rfind(' ') + 1);
}

// Picks the layout pool: one per target size, spread from small to large, outlines and stackings
// mixed, and from about 90 tiles on a spread of hardness (the bot's share with 14 kinds), so that
// every part of the curve finds boards for both its breathers and its hard streaks.
std::vector<Design> PickPool(const std::vector<Design>& candidates, const std::vector<double>& hardness) {
  std::map<std::string, int> shapeUses, stackUses;
  std::vector<bool> used(candidates.size());
  std::vector<Design> picked;
  static const double kWanted[] = {0.25, 0.6, 0.4, 0.9, 0.15, 0.75};
  int slot = 0;
  for (int target : LayoutTargets()) {
    const double wanted = kWanted[slot++ % 6];
    double bestScore = 1e18;
    int best = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (used[i]) continue;
      const double size = candidates[i].TileCount();
      double score = std::abs(size - target) / std::max(4.0, target * 0.04);
      score += 1.2 * shapeUses[ShapeOf(candidates[i])] + 0.25 * stackUses[StackingOf(candidates[i])];
      if (target >= 90) score += 6.0 * std::abs(hardness[i] - wanted);
      if (score < bestScore) bestScore = score, best = static_cast<int>(i);
    }
    if (best < 0) break;
    used[best] = true;
    shapeUses[ShapeOf(candidates[best])]++;
    stackUses[StackingOf(candidates[best])]++;
    picked.push_back(candidates[best]);
  }
  return picked;
}

}  // namespace

Content Generate(const GenerateOptions& options) {
  auto note = [&](const std::string& line) {
    if (options.log) *options.log << line << std::endl;
  };
  SolveLimits limits;
  limits.maxNodes = options.searchBudget;

  // 1. Every outline in every stacking, and how hard each is for the bot with many kinds.
  const auto candidates = AllCandidates();
  std::vector<MeasureJob> jobs;
  for (size_t i = 0; i < candidates.size(); ++i) jobs.push_back({static_cast<int>(i), 14, false});
  const auto rough = MeasureJobs(candidates, jobs, 12, limits, options.threads);
  std::vector<double> hardness;
  for (auto& m : rough) hardness.push_back(m.BotShare());
  note(std::to_string(candidates.size()) + " candidate designs");

  // 2. The pool, and the bot's share on each for every number of kinds.
  const std::vector<Design> pool = PickPool(candidates, hardness);
  jobs.clear();
  for (size_t i = 0; i < pool.size(); ++i)
    for (int k = 3; k <= kMaxKinds; ++k) jobs.push_back({static_cast<int>(i), k, false});
  const auto fine = MeasureJobs(pool, jobs, options.calibrationDeals, limits, options.threads);
  auto botShare = [&](int layout, int kinds) {
    return fine[static_cast<size_t>(layout * (kMaxKinds - 2) + kinds - 3)].BotShare();
  };
  note(std::to_string(pool.size()) + " layouts in the pool");

  // The exact search must win (nearly) every deal of a choice; measured on demand and remembered.
  std::map<std::pair<int, int>, Measure> searched;
  auto searchOk = [&](int layout, int kinds) {
    auto key = std::make_pair(layout, kinds);
    auto it = searched.find(key);
    if (it == searched.end()) {
      auto m = MeasureJobs(pool, {{layout, kinds, true}}, options.searchDeals, limits, options.threads);
      it = searched.emplace(key, m[0]).first;
    }
    return it->second.deals - it->second.searchWins <= options.searchMisses;
  };

  // 3. Each level takes the (layout, kinds) nearest to its plan: the bot's share, the size, a layout
  //    not seen lately and not worn out, kinds within the plan's range.
  std::vector<int> lastUse(pool.size(), -1000), uses(pool.size(), 0);
  struct Pick {
    int layout = -1, kinds = 3;
  };
  std::vector<Pick> picks;
  int id = 0;
  for (int m = 1; m <= kMapCount; ++m)
    for (int i = 1; i <= LevelsInMap(m); ++i) {
      ++id;
      const LevelPlan plan = PlanLevel(m, i);
      if (id == 1) {
        picks.push_back({-1, plan.minKinds});  // the lesson's own layout
        continue;
      }
      if (id == TotalLevels()) {
        // The game deals the last row's level with every picture of the skin (only levels below the
        // row count take their Difficulty): the largest board the search wins with that many kinds.
        const int kinds = GameSkinPictureCount();
        std::vector<int> bySize;
        for (size_t k = 0; k < pool.size(); ++k) bySize.push_back(static_cast<int>(k));
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&](int a, int b) { return pool[a].TileCount() > pool[b].TileCount(); });
        Pick pick{-1, plan.maxKinds};
        for (int k : bySize)
          if (id - lastUse[k] > 1 && searchOk(k, kinds)) {
            pick.layout = k;
            break;
          }
        if (pick.layout < 0) pick.layout = picks.back().layout == 0 ? 1 : 0;
        note("level " + std::to_string(id) + ": dealt " + std::to_string(kinds) + " kinds by the game -> " +
             pool[pick.layout].name);
        lastUse[pick.layout] = id;
        uses[pick.layout]++;
        picks.push_back(pick);
        continue;
      }
      struct Option {
        double score;
        int layout, kinds;
        bool operator<(const Option& o) const {
          return std::tie(score, layout, kinds) < std::tie(o.score, o.layout, o.kinds);
        }
      };
      std::vector<Option> opts;
      for (size_t k = 0; k < pool.size(); ++k) {
        const double size = pool[k].TileCount();
        const double sizeOff = std::abs(size - plan.tiles) / std::max(4.0, plan.tiles * 0.06);
        if (sizeOff > 4.0 || id - lastUse[k] <= 1) continue;
        for (int kinds = plan.minKinds; kinds <= plan.maxKinds; ++kinds) {
          const double bot = botShare(static_cast<int>(k), kinds);
          if (plan.breather && bot < 0.5) continue;
          double score = 8.0 * std::abs(bot - plan.botShare) + 0.5 * sizeOff + 0.6 * uses[k];
          if (id - lastUse[k] < 40) score += 0.2 * (40 - (id - lastUse[k]));
          score += 0.08 * std::abs(kinds - 0.5 * (plan.minKinds + plan.maxKinds));
          opts.push_back({score, static_cast<int>(k), kinds});
        }
      }
      std::sort(opts.begin(), opts.end());
      Pick pick;
      for (const auto& o : opts)
        if (searchOk(o.layout, o.kinds)) {
          pick = {o.layout, o.kinds};
          break;
        }
      if (pick.layout < 0) {
        note("level " + std::to_string(id) + ": no choice fits its plan; taking the easiest near its size");
        for (size_t k = 0; k < pool.size() && pick.layout < 0; ++k)
          if (id - lastUse[k] > 1 && std::abs(pool[k].TileCount() - plan.tiles) < plan.tiles * 0.3 &&
              searchOk(static_cast<int>(k), plan.minKinds))
            pick = {static_cast<int>(k), plan.minKinds};
      }
      lastUse[pick.layout] = id;
      uses[pick.layout]++;
      picks.push_back(pick);
    }

  // 4. Number the layouts that are played: the lesson first, then by size.
  Content c;
  c.layouts.push_back(TutorialDesign());
  std::vector<int> order;
  for (size_t k = 0; k < pool.size(); ++k)
    if (uses[k] > 0) order.push_back(static_cast<int>(k));
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return pool[a].TileCount() < pool[b].TileCount(); });
  std::vector<int> number(pool.size(), 0);
  for (int k : order) {
    c.layouts.push_back(pool[k]);
    number[k] = static_cast<int>(c.layouts.size());
  }
  id = 0;
  for (int m = 1; m <= kMapCount; ++m)
    for (int i = 1; i <= LevelsInMap(m); ++i) {
      const Pick& pick = picks[static_cast<size_t>(id)];
      ++id;
      LevelRow row;
      row.ID = id;
      row.MapID = m;
      row.LevelID = i;
      row.Map = pick.layout < 0 ? 1 : number[pick.layout];
      row.Difficulty = pick.kinds;
      row.BaseGold = 20 + 2 * (m - 1);
      const int star = 5 + (m - 1) / 2;
      row.StarGold1 = star;
      row.StarGold2 = 2 * star;
      row.StarGold3 = 3 * star;
      c.table.push_back(row);
      if (pick.layout >= 0) {
        const LevelPlan plan = PlanLevel(m, i);
        char line[220];
        std::snprintf(
            line, sizeof line,
            "level %3d %2d-%-2d plan %3d tiles bot %.2f%s -> Levels/%d %s: %d tiles, %d kinds, bot %.2f", id,
            m, i, plan.tiles, plan.botShare, plan.breather ? " (breather)" : "", row.Map,
            pool[pick.layout].name.c_str(), pool[pick.layout].TileCount(), pick.kinds,
            botShare(pick.layout, pick.kinds));
        note(line);
      }
    }
  note(std::to_string(c.layouts.size()) + " layouts played");
  return c;
}

std::string LayoutJson(const Design& design) {
  std::ostringstream o;
  o << "{\"p\": [0, 0], \"l\": [\n";
  for (size_t l = 0; l < design.layers.size(); ++l) {
    o << "  {\"p\": [0, 0], \"t\": [";
    for (size_t t = 0; t < design.layers[l].size(); ++t) {
      if (t) o << ", ";
      o << '[' << design.layers[l][t].x << ", " << design.layers[l][t].y << ", 0]";
    }
    o << "]}" << (l + 1 < design.layers.size() ? "," : "") << "\n";
  }
  o << "]}\n";
  return o.str();
}

std::string TableJson(const std::vector<LevelRow>& table) {
  std::ostringstream o;
  o << "[\n";
  for (size_t i = 0; i < table.size(); ++i) {
    auto& r = table[i];
    o << "  {\"ID\": " << r.ID << ", \"MapID\": " << r.MapID << ", \"LevelID\": " << r.LevelID
      << ", \"Map\": " << r.Map << ", \"Difficulty\": " << r.Difficulty << ", \"BaseGold\": " << r.BaseGold
      << ", \"StarGold1\": " << r.StarGold1 << ", \"StarGold2\": " << r.StarGold2
      << ", \"StarGold3\": " << r.StarGold3 << "}" << (i + 1 < table.size() ? "," : "") << "\n";
  }
  o << "]\n";
  return o.str();
}

std::string WriteContent(const Content& content, const std::string& dataDir, const std::string& catalogPath) {
  std::error_code ec;
  const fs::path levels = fs::path(dataDir) / "Levels";
  fs::create_directories(levels, ec);
  if (ec) return "cannot create " + levels.string() + ": " + ec.message();
  auto write = [](const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
  };
  for (size_t i = 0; i < content.layouts.size(); ++i) {
    const fs::path p = levels / (std::to_string(i + 1) + ".json");
    if (!write(p, LayoutJson(content.layouts[i]))) return "cannot write " + p.string();
  }
  // Old layouts past the new count would be dead data that validation flags as unused.
  for (size_t n = content.layouts.size() + 1;; ++n) {
    const fs::path p = levels / (std::to_string(n) + ".json");
    if (!fs::exists(p, ec)) break;
    fs::remove(p, ec);
  }
  const fs::path table = fs::path(dataDir) / "Level.json";
  if (!write(table, TableJson(content.table))) return "cannot write " + table.string();
  if (!catalogPath.empty()) {
    std::ostringstream o;
    o << "layout,name,tiles,layers\n";
    for (size_t i = 0; i < content.layouts.size(); ++i)
      o << i + 1 << ',' << content.layouts[i].name << ',' << content.layouts[i].TileCount() << ','
        << content.layouts[i].layers.size() << '\n';
    if (!write(catalogPath, o.str())) return "cannot write " + catalogPath;
  }
  return {};
}

}  // namespace tw::levels
