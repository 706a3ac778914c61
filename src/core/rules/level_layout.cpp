// Level layout preparation.
#include "core/rules/level_layout.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tw::rules {
namespace {

// Lets short offsets and entries be read as if padded with zeros, so sorting and placing need no
// length checks.
int32_t At(const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

bool OutOfRange(int32_t v) { return v > kMaxCoordinate || v < -kMaxCoordinate; }

}  // namespace

// With 20 tiles two must go: a bottom layer of one tile loses it and is removed, then the next
// layer gives up its first entry, leaving 18.
void Fix3Multiple(GamePlayData& gameData) {
  int n = TileCount(gameData) % 3;
  size_t layer = 0;
  while (n > 0 && layer < gameData.l.size()) {
    auto& t = gameData.l[layer].t;
    if (t.empty()) {
      // Only layers emptied here disappear; an empty layer of the file keeps its number.
      ++layer;
      continue;
    }
    while (n > 0 && !t.empty()) {
      t.erase(t.begin());
      --n;
    }
    if (t.empty()) {
      // The next layer slides into this index, so `layer` must not advance here.
      gameData.l.erase(gameData.l.begin() + static_cast<std::ptrdiff_t>(layer));
    } else {
      ++layer;
    }
  }
}

void ReSort(GamePlayData& gameData) {
  for (auto& layer : gameData.l) {
    // The order comes from raw values, so snapping has to wait: x 10 and x 24 both snap to 0, yet
    // 10 still sorts first.
    std::stable_sort(layer.t.begin(), layer.t.end(), [](const auto& a, const auto& b) {
      if (At(a, 0) != At(b, 0)) return At(a, 0) < At(b, 0);
      return At(a, 1) > At(b, 1);
    });
    for (auto& e : layer.t)
      for (auto& v : e) v = Fix50(v);
  }
}

int32_t Fix50(int32_t num) {
  // Widened first, because the magnitude of the smallest 32-bit integer does not fit in 32 bits.
  int64_t a = std::llabs(static_cast<int64_t>(num));
  int64_t r = a % 50;
  if (r == 0) return num;
  // Working on the magnitude makes halves go towards zero on both sides: 75 has remainder 25 and
  // gives 50, 76 gives 100.
  int64_t m = r <= 25 ? a - r : a - r + 50;
  // The two ends of the range would round past it; stay on the nearest multiple inside.
  if (m > std::numeric_limits<int32_t>::max()) m -= 50;
  return static_cast<int32_t>(num < 0 ? -m : m);
}

GamePlayData PrepareLayout(GamePlayData data, bool isFirstLevel) {
  // Trimming comes first because it drops entries from the front in file order; after ReSort the
  // front would be the leftmost tiles instead.
  Fix3Multiple(data);
  if (!isFirstLevel) ReSort(data);
  return data;
}

std::vector<std::string> LayoutProblems(const GamePlayData& data) {
  std::vector<std::string> out;
  if (data.p.size() < 2) out.push_back("board \"p\": fewer than 2 integers");
  for (int32_t v : data.p)
    if (OutOfRange(v)) out.push_back("board \"p\": coordinate out of range");
  for (size_t li = 0; li < data.l.size(); ++li) {
    const auto& layer = data.l[li];
    std::string where = "layer " + std::to_string(li);
    if (layer.p.size() < 2) out.push_back(where + " \"p\": fewer than 2 integers");
    for (int32_t v : layer.p)
      if (OutOfRange(v)) out.push_back(where + " \"p\": coordinate out of range");
    for (size_t ei = 0; ei < layer.t.size(); ++ei) {
      const auto& e = layer.t[ei];
      std::string entry = where + " entry " + std::to_string(ei);
      if (e.size() < 3) out.push_back(entry + ": fewer than 3 integers");
      if (std::any_of(e.begin(), e.end(), OutOfRange)) out.push_back(entry + ": coordinate out of range");
    }
  }
  // From 3 tiles up at least one triple survives the trimming, as 4 or 5 both end as 3.
  const int tiles = TileCount(data);
  if (tiles == 0)
    out.push_back("no tiles");
  else if (tiles < 3)
    out.push_back(std::to_string(tiles) + " tiles: none left once the count is made a multiple of 3");
  return out;
}

std::optional<GamePlayData> ReadLayout(std::string_view text, const std::string& name,
                                       std::vector<std::string>& errors) {
  strict::Reader r("layout " + name);
  GamePlayData data;
  std::string why;
  auto j = ParseJson(text, &why);
  if (!j)
    r.Fail("", why);
  else
    ReadStrict(*j, data, r, "");
  // The layout rules run only on data that parsed and read without errors, so a half-filled record
  // adds no follow-on faults.
  if (r.ok())
    for (auto& p : LayoutProblems(data)) r.Fail("", p);
  // `errors` is replaced on failure and left as it was on success.
  if (!r.ok()) {
    errors = r.errors();
    return std::nullopt;
  }
  return data;
}

std::vector<TilePlace> BoardPlaces(const GamePlayData& data) {
  std::vector<TilePlace> out;
  out.reserve(static_cast<size_t>(TileCount(data)));
  for (size_t li = 0; li < data.l.size(); ++li) {
    const auto& layer = data.l[li];
    for (const auto& e : layer.t) {
      // Three 32-bit values are summed in 64 bits, so the sum cannot overflow even for data that
      // never went through LayoutProblems; it is clamped back afterwards.
      int64_t x = int64_t{At(data.p, 0)} + At(layer.p, 0) + At(e, 0);
      int64_t y = int64_t{At(data.p, 1)} + At(layer.p, 1) + At(e, 1);
      auto clamp = [](int64_t v) {
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      };
      // The layer number is the position in `l`, so empty layers still count, and layers removed
      // by Fix3Multiple have already shifted it.
      out.push_back({clamp(x), clamp(y), static_cast<int32_t>(li)});
    }
  }
  return out;
}

int TileCount(const GamePlayData& data) {
  size_t n = 0;
  for (const auto& layer : data.l) n += layer.t.size();
  return static_cast<int>(n);
}

}  // namespace tw::rules
