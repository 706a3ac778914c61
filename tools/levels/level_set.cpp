// The shipped level content as the game reads it: the table "Level" and the layouts "Levels/N".
#include "level_set.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/rules/tile_skins.h"
#include "platform/json.h"
#include "platform/random.h"

namespace fs = std::filesystem;

namespace tw::levels {

// Loads the level table and the numbered layout files into a LevelSet, then turns one level into a
// dealt board. Control runs from LoadLevelSet through PreparedLayoutOf and PrepareDeal to
// DealWithSeed, and DealLevel chains the last three for one seed. A level is the 1-based position
// of a row in the table, and the row's Map picks the layout. A missing or unusable layout travels
// up as nullopt.
TW_JSON_RECORD(LevelRow, ID, MapID, LevelID, Map, Difficulty, BaseGold, StarGold1, StarGold2, StarGold3)

namespace {
std::optional<std::string> ReadText(const fs::path& p) { return ReadFileText(p.string()); }
}  // namespace

LevelSet LoadLevelSet(const std::string& dataDir) {
  LevelSet set;
  set.dataDir = dataDir;
  if (auto text = ReadText(fs::path(dataDir) / "Level.json")) {
    if (auto j = ParseJson(*text); j && j->is_array()) {
      for (const auto& row : *j) {
        // A row that is not an object is still pushed with its defaults, so the rows after it keep
        // their level numbers.
        LevelRow r;
        if (row.is_object()) from_json(row, r);
        set.table.push_back(r);
      }
    }
  }
  std::error_code ec;
  // With an error code a missing folder yields an empty range, which leaves the layouts empty.
  for (const auto& entry : fs::directory_iterator(fs::path(dataDir) / "Levels", ec)) {
    const std::string stem = entry.path().stem().string();
    // Digits only and at most six of them, so the stoi below can neither throw nor overflow.
    if (entry.path().extension() != ".json" || stem.empty() ||
        stem.find_first_not_of("0123456789") != std::string::npos || stem.size() > 6)
      continue;
    auto text = ReadText(entry.path());
    if (!text) continue;
    if (auto data = JsonToRecord<GamePlayData>(*text)) set.layouts[std::stoi(stem)] = std::move(*data);
  }
  return set;
}

std::optional<GamePlayData> PreparedLayoutOf(const LevelSet& set, int level) {
  if (level < 1 || level > static_cast<int>(set.table.size())) return std::nullopt;
  auto it = set.layouts.find(set.table[level - 1].Map);
  if (it == set.layouts.end() || !rules::LayoutProblems(it->second).empty()) return std::nullopt;
  return rules::PrepareLayout(it->second, level == 1);
}

// Every skin has the same number of pictures.
int GameSkinPictureCount() { return static_cast<int>(rules::TileSkinSprites().front().size()); }

// Level 1 gives 0, level 4 gives 3, and level 6 and up stay at 5.
int GuideProgressBefore(int level) { return std::clamp(level - 1, 0, 5); }

int KindsDealt(const LevelSet& set, int level, int pictureCount) {
  const int pictures = pictureCount > 0 ? pictureCount : GameSkinPictureCount();
  // The upper bound must match the one in PrepareDeal, or the kinds shown would differ from those
  // dealt.
  if (level < 1 || level >= static_cast<int>(set.table.size())) return pictures;
  return rules::KindCount(set.table[level - 1].Difficulty, pictures);
}

std::optional<LevelDeal> PrepareDeal(const LevelSet& set, int level, const DealOptions& options) {
  auto layout = PreparedLayoutOf(set, level);
  if (!layout) return std::nullopt;
  LevelDeal deal;
  deal.places = rules::BoardPlaces(*layout);
  deal.layers = static_cast<int>(layout->l.size());
  deal.request.pictureCount = options.pictureCount > 0 ? options.pictureCount : GameSkinPictureCount();
  // On the last level the request keeps its default difficulty.
  if (level < static_cast<int>(set.table.size())) deal.request.difficulty = set.table[level - 1].Difficulty;
  deal.request.guideProgress = options.guideProgress.value_or(GuideProgressBefore(level));
  return deal;
}

rules::DealResult DealWithSeed(const LevelDeal& deal, uint64_t seed) {
  RandomStream random(seed);
  return rules::CreatBoard(deal.places, deal.request, random);
}

std::optional<rules::DealResult> DealLevel(const LevelSet& set, int level, uint64_t seed,
                                           const DealOptions& options) {
  auto deal = PrepareDeal(set, level, options);
  if (!deal) return std::nullopt;
  return DealWithSeed(*deal, seed);
}

}  // namespace tw::levels
