// Checks of the shipped level content: the table, every layout and every reference between them.
#include "validate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "core/rules/board_state.h"
#include "core/rules/level_layout.h"
#include "level_set.h"
#include "platform/json.h"

namespace fs = std::filesystem;

namespace tw::levels {

namespace {

// Checks a data directory's level table, its layout files, the links between them and the battle
// table, and returns what it finds as text lines instead of stopping at the first problem.
// Validate builds one Validator, whose Run calls the four checks in a fixed order, since later
// ones read what earlier ones stored. CheckTable fills rows_; CheckLayouts uses them to choose
// files and fills layouts_; CheckReferences needs both, and CheckBattleMaps needs the row count. A
// failed step usually ends only its own row or file, so one run can report many unrelated
// problems.
std::optional<std::string> ReadText(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  return ReadFileText(p.string());
}

std::string Pt(int64_t x, int64_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The size is a minimum, so longer arrays pass here. Callers index the first elements without
// further checks, relying on this test having passed.
bool IntArray(const Json& j, size_t minSize) {
  if (!j.is_array() || j.size() < minSize) return false;
  return std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number_integer(); });
}

class Validator {
 public:
  explicit Validator(std::string dir) : dir_(std::move(dir)) {}

  std::vector<std::string> Run() {
    CheckTable();
    CheckLayouts();
    CheckReferences();
    CheckBattleMaps();
    // Moving hands over the member's contents without a copy and leaves the Validator drained, so
    // an instance is good for one Run.
    return std::move(out_);
  }

 private:
  // The place is dropped when empty, giving "file: what" instead of "file: where: what".
  void Add(const std::string& file, const std::string& where, const std::string& what) {
    out_.push_back(where.empty() ? file + ": " + what : file + ": " + where + ": " + what);
  }

  // ---- the table
  struct Row {
    // Indexed by Col. A column that failed its check keeps 0, so the values mean something only
    // when ok is true.
    int64_t v[9] = {};
    bool ok = false;
  };
  // The order must match kCols entry by entry: CheckTable reads the column named kCols[c] into
  // v[c], and the other checks fetch it through these names.
  enum Col { kID, kMapID, kLevelID, kMap, kDifficulty, kBaseGold, kStar1, kStar2, kStar3 };
  static constexpr const char* kCols[9] = {"ID",       "MapID",     "LevelID",   "Map",      "Difficulty",
                                           "BaseGold", "StarGold1", "StarGold2", "StarGold3"};

  // Takes a 0-based index and prints it 1-based. The map and level are added only for a row that
  // parsed fully, e.g. index 4 with MapID 2 and LevelID 3 gives "row 5 (level 2-3)".
  std::string RowName(size_t i) const {
    std::string s = "row " + std::to_string(i + 1);
    if (i < rows_.size() && rows_[i].ok)
      s += " (level " + std::to_string(rows_[i].v[kMapID]) + "-" + std::to_string(rows_[i].v[kLevelID]) + ")";
    return s;
  }

  // Two passes: the first parses each row and checks types and ranges, the second checks order and
  // values across rows. An early return leaves rows_ empty, which the later checks then see as a
  // table without levels.
  void CheckTable() {
    const std::string file = "Level.json";
    auto text = ReadText(fs::path(dir_) / file);
    if (!text) return Add(file, "", "missing");
    std::string why;
    auto j = ParseJson(*text, &why);
    if (!j) return Add(file, "", why);
    if (!j->is_array()) return Add(file, "", "not a JSON array of level rows");
    if (j->empty()) return Add(file, "", "no levels");
    for (size_t i = 0; i < j->size(); ++i) {
      const Json& r = (*j)[i];
      Row row;
      if (!r.is_object()) {
        Add(file, "row " + std::to_string(i + 1), "not an object");
        // Broken rows are stored too, so that an index in rows_ stays the position in the file.
        // The ID check, the row names and the battle table's upper limit all count on that.
        rows_.push_back(row);
        continue;
      }
      row.ok = true;
      for (int c = 0; c < 9; ++c) {
        auto it = r.find(kCols[c]);
        if (it == r.end() || !it->is_number_integer()) {
          Add(file, "row " + std::to_string(i + 1),
              std::string("\"") + kCols[c] + "\" missing or not an integer");
          // No break here: the remaining columns are still checked, so one run names each bad
          // column of the row.
          row.ok = false;
        } else if ((it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{INT32_MAX}) ||
                   (!it->is_number_unsigned() &&
                    (it->get<int64_t>() < INT32_MIN || it->get<int64_t>() > INT32_MAX))) {
          Add(file, "row " + std::to_string(i + 1),
              std::string("\"") + kCols[c] + "\" outside the 32-bit integer range");
          row.ok = false;
        } else {
          row.v[c] = it->get<int64_t>();
        }
      }
      rows_.push_back(row);
    }

    // Order: ID = position + 1; maps 1, 2, ... without gaps; LevelID counting from 1 in each map.
    int64_t prevMap = 0, prevLevel = 0;
    // Counts rows per MapID, including IDs outside the valid range; only 1 to kMapCount are read
    // back below, where a map without rows reads as 0.
    std::map<int64_t, int> perMap;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      if (!r.ok) continue;
      const std::string where = RowName(i);
      if (r.v[kID] != static_cast<int64_t>(i) + 1)
        Add(file, where,
            "ID " + std::to_string(r.v[kID]) + ", must be " + std::to_string(i + 1) + " (its position)");
      const int64_t m = r.v[kMapID];
      // prevMap starts at 0, so the first usable row has to be map 1: 0 is refused by the range
      // test and 2 is more than one step ahead.
      if (m < 1 || m > kMapCount) {
        Add(file, where,
            "MapID " + std::to_string(m) + " is not a map (1 to " + std::to_string(kMapCount) + ")");
      } else if (m < prevMap || m > prevMap + 1) {
        Add(file, where,
            "MapID " + std::to_string(m) + " after map " + std::to_string(prevMap) +
                ": maps must follow each other in order (" + std::to_string(prevMap) + " or " +
                std::to_string(prevMap + 1) + ")");
      }
      // The same map continues the count and a different one restarts it: after 1-1 and 1-2, a row
      // of map 1 must have LevelID 3, a row of map 2 LevelID 1.
      const int64_t expectLevel = m == prevMap ? prevLevel + 1 : 1;
      if (r.v[kLevelID] != expectLevel)
        Add(file, where,
            "LevelID " + std::to_string(r.v[kLevelID]) + ", must be " + std::to_string(expectLevel) +
                " (counting from 1 within map " + std::to_string(m) + ")");
      // The values found are carried on, not the expected ones, so a single wrong number does not
      // make every row after it look wrong. If 5 stands where 3 was due, the next row should be 6.
      prevMap = m;
      prevLevel = r.v[kLevelID];
      perMap[m]++;
      if (r.v[kDifficulty] < 3)
        Add(file, where,
            "Difficulty " + std::to_string(r.v[kDifficulty]) + " is below 3 (the fewest kinds dealt)");
      if (r.v[kDifficulty] > kMaxDifficulty)
        Add(file, where,
            "Difficulty " + std::to_string(r.v[kDifficulty]) + " is above " + std::to_string(kMaxDifficulty) +
                ", the pictures every tile skin is sure to have");
      if (r.v[kBaseGold] <= 0 || r.v[kStar1] < 0 || r.v[kStar2] < 0 || r.v[kStar3] < 0)
        Add(file, where, "coins must be positive (BaseGold) and not negative (StarGold1..3)");
      // Only direct neighbours are compared; a layout may return after another level has been
      // played in between.
      if (i > 0 && rows_[i - 1].ok && rows_[i - 1].v[kMap] == r.v[kMap])
        Add(file, where, "plays Levels/" + std::to_string(r.v[kMap]) + " like the level before it");
    }
    for (int m = 1; m <= kMapCount; ++m)
      if (perMap[m] != LevelsInMap(m))
        Add(file, "map " + std::to_string(m),
            std::to_string(perMap[m]) + " levels, must be " + std::to_string(LevelsInMap(m)));

    // Coins grow with the maps: no map pays less for three stars than the one before it.
    std::map<int64_t, int64_t> minPay;
    // Each map is represented by its lowest three-star total, so one poorly paid level pulls the
    // whole map down.
    for (auto& r : rows_) {
      if (!r.ok) continue;
      const int64_t pay = r.v[kBaseGold] + r.v[kStar1] + r.v[kStar2] + r.v[kStar3];
      auto [it, fresh] = minPay.emplace(r.v[kMapID], pay);
      if (!fresh) it->second = std::min(it->second, pay);
    }
    // Neighbouring maps may pay the same; only a drop is reported. Lowest totals of 40, 35, 50
    // name map 2. The test against end() comes first because std::next must not be called on the
    // end of an empty map.
    for (auto it = minPay.begin(); it != minPay.end() && std::next(it) != minPay.end(); ++it) {
      auto nx = std::next(it);
      if (nx->second < it->second)
        Add(file, "map " + std::to_string(nx->first),
            "pays " + std::to_string(nx->second) + " coins for three stars, less than map " +
                std::to_string(it->first) + "'s " + std::to_string(it->second) +
                "; coins must grow with the maps");
    }
    // The loop above accepts equal pay throughout, e.g. 40, 40, 40. This asks for a real rise
    // between the first map and the last.
    if (minPay.size() > 1 && minPay.rbegin()->second <= minPay.begin()->second)
      Add(file, "", "the last map pays no more coins than the first; coins must grow with the maps");
  }

  // ---- the layouts
  struct Layout {
    bool readable = false;  // parsed into a usable layout
    GamePlayData data;
    std::string key;  // its tiles, for duplicates
  };

  std::string LayoutFile(int n) const { return "Levels/" + std::to_string(n) + ".json"; }

  void CheckLayouts() {
    std::set<int> numbers;
    std::error_code ec;
    // With the error code, a directory that can't be opened gives an empty loop instead of an
    // exception; the table's references then report the absent layouts.
    for (const auto& e : fs::directory_iterator(fs::path(dir_) / "Levels", ec)) {
      const std::string stem = e.path().stem().string();
      if (e.path().extension() != ".json") continue;
      // A leading zero is refused so that 7.json and 007.json can't both stand for layout 7. Six
      // digits at most keep std::stoi within int and match the 1000000 limit applied to the
      // table's Map values.
      if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || stem[0] == '0' ||
          stem.size() > 6) {
        Add("Levels/" + e.path().filename().string(), "", "not a layout name (Levels/N.json, N from 1)");
        continue;
      }
      numbers.insert(std::stoi(stem));
    }
    // Layouts named by the table join those found on disk; the set removes repeats and has them
    // checked in ascending order.
    for (auto& r : rows_)
      if (r.ok && r.v[kMap] >= 1 && r.v[kMap] < 1000000) numbers.insert(static_cast<int>(r.v[kMap]));
    for (int n : numbers) CheckLayout(n);

    std::map<std::string, int> firstWithKey;
    for (auto& [n, l] : layouts_) {
      if (!l.readable) continue;
      // emplace keeps the first entry, and layouts_ runs in ascending order, so each copy is
      // reported against the lowest number with the same tiles.
      auto [it, fresh] = firstWithKey.emplace(l.key, n);
      if (!fresh) Add(LayoutFile(n), "", "the same layout as " + LayoutFile(it->second));
    }
  }

  void CheckLayout(int n) {
    const std::string file = LayoutFile(n);
    auto text = ReadText(fs::path(dir_) / file);
    if (!text) return;  // reported where the table names it
    // The entry is created only once the text has been read. CheckReferences relies on this: no
    // entry means a missing file, while an entry with readable still false means a broken one.
    Layout& lay = layouts_[n];
    std::string why;
    auto j = ParseJson(*text, &why);
    if (!j) return Add(file, "", why);
    if (!j->is_object()) return Add(file, "", "not a JSON object with \"p\" and \"l\"");
    // Shape errors are gathered over all layers before giving up, so this flag, not an early
    // return, decides whether the strict reader runs.
    bool shapeOk = true;
    auto pIt = j->find("p");
    if (pIt == j->end() || !IntArray(*pIt, 2))
      Add(file, "\"p\"", "must be an array of at least 2 integers"), shapeOk = false;
    auto lIt = j->find("l");
    if (lIt == j->end() || !lIt->is_array() || lIt->empty()) {
      Add(file, "\"l\"", "must be a non-empty array of layers");
      return;
    }
    for (size_t li = 0; li < lIt->size(); ++li) {
      const Json& layer = (*lIt)[li];
      const std::string where = "layer " + std::to_string(li);
      if (!layer.is_object()) {
        Add(file, where, "not an object with \"p\" and \"t\"");
        shapeOk = false;
        continue;
      }
      auto lp = layer.find("p");
      if (lp == layer.end() || !IntArray(*lp, 2))
        Add(file, where + " \"p\"", "must be an array of at least 2 integers"), shapeOk = false;
      auto t = layer.find("t");
      if (t == layer.end() || !t->is_array()) {
        Add(file, where + " \"t\"", "must be an array of tiles");
        shapeOk = false;
        continue;
      }
      // Reported, but shapeOk stays true: an empty layer can still be parsed, so the later checks
      // go ahead.
      if (t->empty()) Add(file, where, "no tiles");
      // The comma operator in the body keeps both the message and the flag under the if without
      // braces.
      for (size_t ei = 0; ei < t->size(); ++ei)
        if (!IntArray((*t)[ei], 3))
          Add(file, where + " entry " + std::to_string(ei), "must be 3 integers (x, y, 0)"), shapeOk = false;
    }
    if (!shapeOk) return;
    // The game's own reader: what it refuses (numbers beyond 32 bits, unknown keys) is refused here.
    strict::Reader reader(file);
    ReadStrict(*j, lay.data, reader, "");
    for (auto& e : reader.errors()) out_.push_back(e);
    if (!reader.ok()) return;
    for (auto& p : rules::LayoutProblems(lay.data)) Add(file, "", p);
    if (!rules::LayoutProblems(lay.data).empty()) return;
    // Set before the geometry checks on purpose of order: tiles off the grid or overlapping are
    // reported, yet the layout still counts as usable for duplicates and references.
    lay.readable = true;
    CheckGeometry(file, lay);
  }

  // Expects a layout that passed CheckLayout's shape tests: at least one layer, two offsets per
  // "p" and three integers per entry. Besides reporting, it fills lay.key, which the duplicate
  // search and the count of distinct layouts compare.
  void CheckGeometry(const std::string& file, Layout& lay) {
    const GamePlayData& d = lay.data;
    const int total = rules::TileCount(d);
    if (total % 3 != 0)
      Add(file, "",
          std::to_string(total) + " tiles, not a multiple of 3: the game drops the first " +
              std::to_string(total % 3) + " of the bottom layer");
    // The remainder of a negative number is negative or 0 in C++, so comparing with 0 works on
    // both sides: -75 gives -25 and is off the grid, -100 gives 0.
    auto offGrid = [](int64_t v) { return v % 50 != 0; };
    if (offGrid(d.p[0]) || offGrid(d.p[1])) Add(file, "\"p\"", "board offset off the 50-unit grid");
    std::ostringstream key;
    for (size_t li = 0; li < d.l.size(); ++li) {
      const auto& layer = d.l[li];
      const std::string where = "layer " + std::to_string(li);
      if (offGrid(layer.p[0]) || offGrid(layer.p[1]))
        Add(file, where + " \"p\"", "layer offset off the 50-unit grid");
      // Where the game puts each entry (entries snapped, offsets added), by file index.
      std::vector<std::pair<int64_t, int64_t>> at;
      for (size_t ei = 0; ei < layer.t.size(); ++ei) {
        const auto& e = layer.t[ei];
        const std::string entry = where + " entry " + std::to_string(ei) + " " + Pt(e[0], e[1]);
        if (offGrid(e[0]) || offGrid(e[1]))
          Add(file, entry,
              "off the 50-unit grid (the game snaps it to " + Pt(rules::Fix50(e[0]), rules::Fix50(e[1])) +
                  ")");
        if (e[2] != 0) Add(file, entry, "third integer " + std::to_string(e[2]) + ", must be 0");
        // Summed in 64 bits, as three values that each fit 32 bits can overflow when added.
        const int64_t x = int64_t{d.p[0]} + layer.p[0] + rules::Fix50(e[0]);
        const int64_t y = int64_t{d.p[1]} + layer.p[1] + rules::Fix50(e[1]);
        at.emplace_back(x, y);
        // A tile reaches 50 units from its centre, and touching the edge is allowed. With a half
        // width of 450, a centre at x = 400 ends at 450 and passes, one at 450 ends at 500 and is
        // reported.
        if (x - 50 < -kBoardHalfWidth || x + 50 > kBoardHalfWidth || y - 50 < -kBoardHalfHeight ||
            y + 50 > kBoardHalfHeight)
          Add(file, entry,
              "tile at " + Pt(x, y) + " reaches past the board (" + std::to_string(2 * kBoardHalfWidth) +
                  " x " + std::to_string(2 * kBoardHalfHeight) + " units around the centre)");
      }
      // Tiles of one layer must not overlap: at least 100 units apart in x or in y.
      std::vector<size_t> idx(at.size());
      for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
      // Sorts indices rather than the places, so that at[] keeps file order and the messages can
      // name entries by their file index.
      std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return at[a] < at[b]; });
      for (size_t a = 0; a < idx.size(); ++a)
        for (size_t b = a + 1; b < idx.size() && at[idx[b]].first - at[idx[a]].first < 100; ++b) {
          const auto &p = at[idx[a]], &q = at[idx[b]];
          if (std::llabs(p.second - q.second) < 100) {
            const size_t i = std::min(idx[a], idx[b]), k = std::max(idx[a], idx[b]);
            Add(file, where,
                "entries " + std::to_string(i) + " " + Pt(at[i].first, at[i].second) + " and " +
                    std::to_string(k) + " " + Pt(at[k].first, at[k].second) +
                    " overlap (closer than 100 units in both x and y)");
          }
        }
      // Must follow the overlap search, which needs file order. Sorting makes the key independent
      // of the order of entries: tiles at (50, 0) and (0, 0) give "|0,0;50,0;". As offsets are
      // already added, two files that split the same positions differently between offsets and
      // entries also match.
      std::sort(at.begin(), at.end());
      key << '|';
      for (auto& [x, y] : at) key << x << ',' << y << ';';
    }
    if (d.l.back().t.size() < 3)
      Add(file, "layer " + std::to_string(d.l.size() - 1),
          "the top layer has " + std::to_string(d.l.back().t.size()) +
              " tiles; the level start keeps the last 3 tiles of the board as one kind, which must be there");
    lay.key = key.str();
  }

  // ---- references between them
  void CheckReferences() {
    std::set<int> used;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      if (!r.ok) continue;
      const int64_t m = r.v[kMap];
      // find is used because operator[] would create an entry for a missing layout. The range test
      // comes before the cast so that the number fits an int.
      auto it = m >= 1 && m < 1000000 ? layouts_.find(static_cast<int>(m)) : layouts_.end();
      if (it == layouts_.end()) {
        Add("Level.json", RowName(i),
            "Map " + std::to_string(m) + " names no layout (Levels/" + std::to_string(m) +
                ".json is missing)");
        continue;
      }
      if (!it->second.readable) {
        Add("Level.json", RowName(i),
            "Map " + std::to_string(m) + " names a broken layout (see Levels/" + std::to_string(m) +
                ".json)");
        continue;
      }
      used.insert(static_cast<int>(m));
      if (i == 0) CheckFirstLevel(static_cast<int>(m), it->second);
    }
    // Broken layouts are left out, having been reported already with their own errors.
    for (auto& [n, l] : layouts_)
      if (l.readable && !used.count(n)) Add(LayoutFile(n), "", "used by no level");
    // Counts keys, not file numbers: if layouts 4 and 9 hold the same tiles, playing both adds
    // only one.
    std::set<std::string> distinct;
    for (int n : used) distinct.insert(layouts_[n].key);
    if (!rows_.empty() && static_cast<int>(distinct.size()) < kMinDistinctLayouts)
      Add("Level.json", "",
          "only " + std::to_string(distinct.size()) + " different layouts are played; at least " +
              std::to_string(kMinDistinctLayouts) + " are needed");
  }

  // Level 1 plays its file order unsnapped; its last three tiles are the first lesson's triple and
  // must be uncovered tiles of the top layer.
  void CheckFirstLevel(int n, const Layout& lay) {
    GamePlayData prepared = rules::PrepareLayout(lay.data, true);
    const auto places = rules::BoardPlaces(prepared);
    // Fewer than three tiles would make the loop below start at a negative index.
    if (places.size() < 3) return;
    std::vector<rules::Tile> tiles;
    // Every tile gets the same fourth value, as this check looks only at layer and cover. The
    // tiles are added in the order of places, because the loop below uses one index for both
    // places and board.
    for (auto& p : places) tiles.push_back({p.x, p.y, p.layer, 1});
    rules::BoardState board(std::move(tiles));
    const int top = static_cast<int>(prepared.l.size()) - 1;
    for (int i = board.TileTotal() - 3; i < board.TileTotal(); ++i)
      if (places[i].layer != top || !board.able(i)) {
        Add(LayoutFile(n), "level 1",
            "the last three entries (in file order) must be uncovered tiles of the top layer: they are the "
            "first "
            "lesson's triple");
        // One message covers the whole triple, so the first tile that fails ends the check.
        return;
      }
  }

  // The battle boards are levels' layouts: every Mapid must be a level number.
  void CheckBattleMaps() {
    const std::string file = "Battle/Battlemap.json";
    auto text = ReadText(fs::path(dir_) / file);
    if (!text) return;  // no battle table shipped yet
    auto j = ParseJson(*text);
    if (!j || !j->is_array()) return Add(file, "", "not a JSON array of rows");
    for (size_t i = 0; i < j->size(); ++i) {
      const Json& r = (*j)[i];
      // A row that isn't an object gets end() here, and the condition below tests is_object first,
      // so the iterator is never dereferenced for it.
      auto it = r.is_object() ? r.find("Mapid") : r.end();
      if (!r.is_object() || it == r.end() || !it->is_number_integer()) {
        Add(file, "row " + std::to_string(i + 1), "\"Mapid\" missing or not an integer");
        continue;
      }
      const int64_t m = it->get<int64_t>();
      // The limit is the number of table rows, broken ones included, so a fault in one level's row
      // does not make battle rows pointing at later levels fail.
      if (m < 1 || m > static_cast<int64_t>(rows_.size()))
        Add(file, "row " + std::to_string(i + 1),
            "Mapid " + std::to_string(m) + " is not a level number (1 to " + std::to_string(rows_.size()) +
                ")");
    }
  }

  std::string dir_;
  std::vector<std::string> out_;
  // One element per table row in file order, so index i is level number i + 1.
  std::vector<Row> rows_;
  std::map<int, Layout> layouts_;
};

}  // namespace

// An empty result means that none of the checks found a problem. Each call starts with a fresh
// Validator, so nothing carries over between directories.
std::vector<std::string> Validate(const std::string& dataDir) { return Validator(dataDir).Run(); }

}  // namespace tw::levels
