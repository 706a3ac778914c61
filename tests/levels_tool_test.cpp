// The level designer's tool on the shipped content: validation of good and broken data (library and
// command line), and found tap sequences replayed through the real game's taps to a win.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "level_set.h"
#include "platform/json.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "play.h"
#include "report.h"
#include "services/event_manager.h"
#include "shell/ui/pop_up_manager.h"
#include "solver.h"
#include "support/game_fixture.h"
#include "validate.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using namespace tw::levels;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The tool's own binary, run as a designer runs it: output and exit code.
struct ToolRun {
  int code = -1;
  std::string out;
};
ToolRun RunTool(const std::string& args) {
  const std::string cmd = std::string(TW_BINARY_DIR) + "/tools/levels/tilewright-levels " + args + " 2>&1";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// A copy of the shipped table and layouts that a case may break.
class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // Starts a case from an unbroken copy.
  void Fresh() {
    data = fs::path(tmp.path()) / "data";
    fs::remove_all(data);
    fs::create_directories(data / "Levels");
    fs::copy_file(fs::path(TW_SOURCE_DATA_DIR) / "Level.json", data / "Level.json");
    for (auto& e : fs::directory_iterator(fs::path(TW_SOURCE_DATA_DIR) / "Levels"))
      fs::copy_file(e.path(), data / "Levels" / e.path().filename());
    table = Json::parse(ReadFile(data / "Level.json"));
  }
  void SaveTable() { WriteFile(data / "Level.json", table.dump()); }
  // The table rows (1-based) that play layout n.
  std::vector<int> RowsPlaying(int n) const {
    std::vector<int> rows;
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i]["Map"] == n) rows.push_back(static_cast<int>(i) + 1);
    return rows;
  }
  std::string RowName(int row) const {
    const Json& r = table[static_cast<size_t>(row - 1)];
    return "row " + std::to_string(row) + " (level " + std::to_string(r["MapID"].get<int>()) + "-" +
           std::to_string(r["LevelID"].get<int>()) + ")";
  }

  testing::TempDir tmp;
  fs::path data;
  Json table;
};

TEST_F(ValidateTest, ShippedContentHasNoProblemsAndMeetsTheShape) {
  EXPECT_EQ(Validate(TW_SOURCE_DATA_DIR), std::vector<std::string>{});
  const ToolRun run = RunTool("validate " + std::string(TW_SOURCE_DATA_DIR));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;

  // 21 maps: 10 levels on the first, 20 on each other; the smallest boards first, ~300 tiles late.
  const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  ASSERT_EQ(set.table.size(), 410u);
  EXPECT_EQ(set.table[9].MapID, 1);
  EXPECT_EQ(set.table[10].MapID, 2);
  EXPECT_EQ(set.table.back().MapID, 21);
  EXPECT_EQ(set.table.back().LevelID, 20);
  int firstMapMax = 0, lastMapMax = 0;
  for (int level = 1; level <= 410; ++level) {
    auto layout = PreparedLayoutOf(set, level);
    ASSERT_TRUE(layout) << "level " << level;
    const int n = rules::TileCount(*layout), map = set.table[level - 1].MapID;
    if (map == 1) firstMapMax = std::max(firstMapMax, n);
    if (map >= 20) lastMapMax = std::max(lastMapMax, n);
  }
  EXPECT_LE(firstMapMax, 45);
  EXPECT_GE(lastMapMax, 280);
  EXPECT_LE(lastMapMax, 300);
}

// Six faults in one copy, each in its own rows and files: the report names the file and the entry,
// one line per problem, and nothing else is reported.
TEST_F(ValidateTest, BrokenDataGivesOneClearLinePerProblem) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> breakIt;  // answers the lines expected
  };
  // The table's faults come first: the lines about layouts name rows by their final values.
  const std::vector<Case> cases = {
      {"bad ID order",
       [&] {
         table[4]["ID"] = 6;
         table[5]["ID"] = 5;
         SaveTable();
         return std::vector<std::string>{"Level.json: " + RowName(5) + ": ID 6, must be 5 (its position)",
                                         "Level.json: " + RowName(6) + ": ID 5, must be 6 (its position)"};
       }},
      {"level numbers within a map",
       [&] {
         table[12]["LevelID"] = 4;
         SaveTable();
         // Row 14 then follows a 4 and is off too.
         return std::vector<std::string>{
             "Level.json: row 13 (level 2-4): LevelID 4, must be 3 (counting from 1 within map 2)",
             "Level.json: row 14 (level 2-4): LevelID 4, must be 5 (counting from 1 within map 2)"};
       }},
      {"too few kinds",
       [&] {
         table[30]["Difficulty"] = 2;
         SaveTable();
         return std::vector<std::string>{"Level.json: " + RowName(31) +
                                         ": Difficulty 2 is below 3 (the fewest kinds dealt)"};
       }},
      {"missing layout",
       [&] {
         const int n = table[40]["Map"];
         fs::remove(data / "Levels" / (std::to_string(n) + ".json"));
         std::vector<std::string> want;
         for (int row : RowsPlaying(n))
           want.push_back("Level.json: " + RowName(row) + ": Map " + std::to_string(n) +
                          " names no layout (Levels/" + std::to_string(n) + ".json is missing)");
         return want;
       }},
      {"overlapping tiles",
       [&] {
         // Entry 1 of the bottom layer moved half a tile right of entry 0: it overlaps entry 0 and
         // whatever else lies within a tile of its new place.
         const int n = table[20]["Map"];
         const fs::path p = data / "Levels" / (std::to_string(n) + ".json");
         Json layout = Json::parse(ReadFile(p));
         Json& bottom = layout["l"][0]["t"];
         bottom[1] = Json::array({bottom[0][0].get<int>() + 50, bottom[0][1].get<int>(), 0});
         WriteFile(p, layout.dump());
         const int ox = layout["p"][0].get<int>() + layout["l"][0]["p"][0].get<int>();
         const int oy = layout["p"][1].get<int>() + layout["l"][0]["p"][1].get<int>();
         auto at = [&](size_t i) {
           return "(" + std::to_string(ox + bottom[i][0].get<int>()) + ", " +
                  std::to_string(oy + bottom[i][1].get<int>()) + ")";
         };
         std::vector<std::string> want;
         for (size_t j = 0; j < bottom.size(); ++j) {
           if (j == 1 || std::abs(bottom[j][0].get<int>() - bottom[1][0].get<int>()) >= 100 ||
               std::abs(bottom[j][1].get<int>() - bottom[1][1].get<int>()) >= 100)
             continue;
           const size_t i = std::min<size_t>(j, 1), k = std::max<size_t>(j, 1);
           want.push_back("Levels/" + std::to_string(n) + ".json: layer 0: entries " + std::to_string(i) +
                          " " + at(i) + " and " + std::to_string(k) + " " + at(k) +
                          " overlap (closer than 100 units in both x and y)");
         }
         EXPECT_GE(want.size(), 1u);
         EXPECT_NE(want[0].find("entries 0 "), std::string::npos);
         return want;
       }},
      {"unreadable layout",
       [&] {
         const int n = table[60]["Map"];
         WriteFile(data / "Levels" / (std::to_string(n) + ".json"), "{\"p\": [0, 0], \"l\": [");
         std::vector<std::string> want{"Levels/" + std::to_string(n) + ".json: not valid JSON at byte 21"};
         for (int row : RowsPlaying(n))
           want.push_back("Level.json: " + RowName(row) + ": Map " + std::to_string(n) +
                          " names a broken layout (see Levels/" + std::to_string(n) + ".json)");
         return want;
       }},
      {"layout left with no tiles",
       [&] {
         // Two tiles: the game drops both to reach a multiple of three and the board would be empty.
         const int n = table[80]["Map"];
         WriteFile(data / "Levels" / (std::to_string(n) + ".json"),
                   R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0],[100,0,0]]}]})");
         std::vector<std::string> want{"Levels/" + std::to_string(n) +
                                       ".json: 2 tiles: none left once the count is made a multiple of 3"};
         for (int row : RowsPlaying(n))
           want.push_back("Level.json: " + RowName(row) + ": Map " + std::to_string(n) +
                          " names a broken layout (see Levels/" + std::to_string(n) + ".json)");
         return want;
       }},
      {"number beyond 32 bits",
       [&] {
         const int n = table[100]["Map"];
         const fs::path p = data / "Levels" / (std::to_string(n) + ".json");
         Json layout = Json::parse(ReadFile(p));
         layout["l"][0]["t"][0][0] = 4294967296;
         WriteFile(p, layout.dump());
         std::vector<std::string> want{"Levels/" + std::to_string(n) +
                                       ".json: l[0].t[0][0]: outside the 32-bit integer range"};
         for (int row : RowsPlaying(n))
           want.push_back("Level.json: " + RowName(row) + ": Map " + std::to_string(n) +
                          " names a broken layout (see Levels/" + std::to_string(n) + ".json)");
         return want;
       }},
  };
  std::vector<std::string> want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = c.breakIt();
    EXPECT_FALSE(lines.empty());
    want.insert(want.end(), lines.begin(), lines.end());
  }
  std::sort(want.begin(), want.end());
  std::vector<std::string> got = Validate(data.string());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  const ToolRun run = RunTool("validate " + data.string());
  EXPECT_EQ(run.code, 1) << run.out;
  std::vector<std::string> printed = Lines(run.out);
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, want);
}

TEST(LevelsToolTest, SolvePrintsTheSequenceForTheGamesDeal) {
  const ToolRun run = RunTool("solve 25 --seed 3");
  ASSERT_EQ(run.code, 0) << run.out;
  const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  auto deal = DealLevel(set, 25, 3);
  ASSERT_TRUE(deal);
  auto result = Solve(PuzzleFromBoard(deal->board));
  ASSERT_EQ(result.verdict, Verdict::kWin);
  std::string taps;
  for (int32_t t : result.taps) taps += (taps.empty() ? "" : " ") + std::to_string(t);
  EXPECT_NE(run.out.find(taps + "\n"), std::string::npos) << run.out;
}

// The game's deals of shipped levels for known seeds: the pictures, the keep and a digest of every
// tile's kind, pinned. Every seeded replay and the published report rest on these exact draws, so a
// change to any of them (the picture shuffle, the keep, the bombs, the board shuffle) must show here.
TEST(LevelsToolTest, SeededDealsOfShippedLevelsArePinned) {
  struct Pin {
    int level;
    uint64_t seed;
    bool battle;  // as a battle on the level's map: a few kinds fewer, bombs
    int keep, bombs;
    std::vector<int32_t> pictures;
    uint64_t kinds;  // FNV-1a of the kinds in tile order
  };
  std::vector<int32_t> everyPicture(26);
  std::iota(everyPicture.begin(), everyPicture.end(), 0);
  const std::vector<Pin> pins = {
      {1, 1, false, 3, 0, {4, 20, 22}, 0x315e7ec344aa8e0bull},
      {25, 3, false, 2, 0, {5, 24, 6, 10, 15}, 0x71d9eb11c5f46f28ull},
      {141, 5, false, 3, 0, {6, 4, 9, 22, 25, 19, 23}, 0x88e7b13e51f18335ull},
      // the last level: every picture in skin order, no shuffle of the pictures
      {410, 2, false, 3, 0, everyPicture, 0x350d8cfcb0debcfdull},
      {37, 11, true, 2, 9, {13, 8, 2}, 0x0d4b9e5001b0e569ull},
  };
  const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  for (const Pin& pin : pins) {
    SCOPED_TRACE("level " + std::to_string(pin.level) + " seed " + std::to_string(pin.seed));
    auto prepared = PrepareDeal(set, pin.level);
    ASSERT_TRUE(prepared);
    prepared->request.battle = prepared->request.bombs = pin.battle;
    const rules::DealResult deal = DealWithSeed(*prepared, pin.seed);
    uint64_t digest = 0xcbf29ce484222325ull;
    for (const rules::Tile& t : deal.board.tiles())
      digest = (digest ^ static_cast<uint64_t>(t.id)) * 0x100000001b3ull;
    EXPECT_EQ(deal.keep, pin.keep);
    EXPECT_EQ(deal.bombCount, pin.bombs);
    EXPECT_EQ(deal.pictures, pin.pictures);
    EXPECT_EQ(digest, pin.kinds) << std::hex << digest;
  }
}

// Each deal draws from its own stream, so the report's figures are the same on one worker and on
// several, and each level's are those of its own deals with seeds 1..N.
TEST(LevelsToolTest, ReportFiguresDoNotDependOnTheThreadCount) {
  const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  auto run = [&](int threads) {
    ReportOptions opt;
    opt.deals = 3;
    opt.threads = threads;
    opt.bot = DefaultBot();
    opt.firstLevel = 118;
    opt.lastLevel = 129;
    std::vector<int> reported;
    opt.progress = [&](const LevelStats& s) { reported.push_back(s.level); };
    std::vector<std::vector<int64_t>> figures;
    for (const LevelStats& s : RunReport(set, opt))
      figures.push_back({s.level, s.mapId, s.levelInMap, s.layout, s.tiles, s.layers, s.kinds, s.deals,
                         s.searchWins, s.searchUnwinnable, s.searchUndecided, s.botWins, s.nodes});
    std::sort(reported.begin(), reported.end());
    std::vector<int> levels(12);
    std::iota(levels.begin(), levels.end(), 118);
    EXPECT_EQ(reported, levels) << "each level reported once";
    return figures;
  };
  const auto one = run(1);
  ASSERT_EQ(one.size(), 12u);
  EXPECT_EQ(run(4), one);

  int64_t nodes = 0;
  int botWins = 0;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    auto deal = DealLevel(set, 120, seed);
    ASSERT_TRUE(deal);
    nodes += Solve(PuzzleFromBoard(deal->board)).nodes;
    botWins += DefaultBot()(*deal, seed) ? 1 : 0;
  }
  EXPECT_EQ(one[2][12], nodes);
  EXPECT_EQ(one[2][11], botWins);
}

// A level drawn in two skins differs only in the pictures; a skin past the nine is refused.
TEST(LevelsToolTest, RenderDrawsTheDealInAnySkin) {
  const fs::path dir = fs::temp_directory_path() / ("tw-render-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string(), c = (dir / "c.png").string();
  ToolRun run = RunTool("render 25 --skin 0 -o " + a);
  ASSERT_EQ(run.code, 0) << run.out;
  run = RunTool("render 25 --skin 8 --seed 1 -o " + b);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_GT(fs::file_size(a), 0u);
  EXPECT_NE(ReadFile(a), ReadFile(b));
  run = RunTool("render 25 --skin 9 -o " + c);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.out.find("no tile skin 9"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(c));
  run = RunTool("render --skins -o " + c);
  EXPECT_EQ(run.code, 0) << run.out;  // every picture of every skin is in the emoji font
  EXPECT_TRUE(fs::exists(c));
  fs::remove_all(dir);
}

// The search's verdicts on boards small enough to know by hand.
TEST(LevelsToolTest, SearchWinsAnOpenBoardAndProvesADeadOne) {
  auto puzzle = [](std::vector<int> kinds, std::vector<std::pair<int, int>> covers) {
    Puzzle p;
    p.tileCount = static_cast<int>(kinds.size());
    p.kind.assign(kinds.begin(), kinds.end());
    p.kindCount = *std::max_element(kinds.begin(), kinds.end()) + 1;
    p.layer.assign(kinds.size(), 0);
    p.coverers.resize(kinds.size());
    p.covered.resize(kinds.size());
    for (auto [up, down] : covers) {
      p.coverers[down].push_back(up);
      p.covered[up].push_back(down);
      p.layer[up] = std::max(p.layer[up], p.layer[down] + 1);
    }
    return p;
  };
  // Three open pairs, each kind's third tile under the pair's first tile.
  {
    Puzzle p = puzzle({0, 0, 1, 1, 2, 2, 0, 1, 2}, {{0, 6}, {2, 7}, {4, 8}});
    auto r = Solve(p);
    ASSERT_EQ(r.verdict, Verdict::kWin);
    EXPECT_EQ(r.taps.size(), 9u);
  }
  // Eight kinds with one open tile each, and every other tile under all eight: the eight singles
  // must all go into the tray first, one more than it holds.
  {
    std::vector<int> kinds;
    std::vector<std::pair<int, int>> covers;
    for (int k = 0; k < 8; ++k) kinds.push_back(k);
    for (int k = 0; k < 8; ++k) {
      kinds.push_back(k);
      kinds.push_back(k);
    }
    for (int buried = 8; buried < 24; ++buried)
      for (int open = 0; open < 8; ++open) covers.push_back({open, buried});
    auto r = Solve(puzzle(kinds, covers));
    EXPECT_EQ(r.verdict, Verdict::kUnwinnable);
    EXPECT_TRUE(r.taps.empty());
  }
}

// Found sequences on shipped levels, tapped through the real input onto the real board screen.
// Small, middle and large boards, a breather, and the last level (dealt every skin picture).
struct Sample {
  int level;
  uint64_t seed;
};
void PrintTo(const Sample& s, std::ostream* os) { *os << "level " << s.level << " seed " << s.seed; }

class ReplayTest : public testing::GameTest, public ::testing::WithParamInterface<Sample> {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Past the lessons: the guide neither gates taps nor changes the deal's keep draw.
    SettingsStore::SetInt("Help-", 5);
    BootToHome();
    PopUpManager* pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    // Result screens are built elsewhere; plain cards stand in for them.
    pm->instantiate = [](const std::string& view, Node* parent) -> Node* {
      if (view == "LevelSuccess" || view == "LevelFailed" || view == "AdGridUI" || view == "Map")
        return Templates::InstantiateJson(Json::parse(R"({ "rect": { "size": [520, 420] } })"), view, parent,
                                          nullptr);
      return Templates::Instantiate(view, parent);
    };
    EventManager::ClearSent();
  }
};

TEST_P(ReplayTest, SearchedSequenceWinsTheGamesOwnDealThroughTaps) {
  const auto [level, seed] = GetParam();
  const LevelSet set = LoadLevelSet(TW_SOURCE_DATA_DIR);
  auto deal = DealLevel(set, level, seed);
  ASSERT_TRUE(deal);
  auto result = Solve(PuzzleFromBoard(deal->board));
  ASSERT_EQ(result.verdict, Verdict::kWin);

  GameManager* gm = GameManager::instance();
  gm->currentLevelID = level;
  // The tool dealt from a stream of its own; the game deals from its game stream, seeded here as a
  // player's seed S stands for in the report: the level's start is the first to draw after it.
  Random::Seed(seed);
  gm->GameStart();
  ASSERT_TRUE(harness->StepUntil(
      [] {
        return BaseGamePlay::Find() && BaseGamePlay::Find()->started() &&
               !GameBoardBuilder::Find()->arriving();
      },
      10));
  GameBoardBuilder* board = GameBoardBuilder::Find();
  ASSERT_EQ(board->board.TileTotal(), deal->board.TileTotal());
  for (int i = 0; i < board->board.TileTotal(); ++i) {
    ASSERT_EQ(board->board.tile(i).id, deal->board.tile(i).id) << "tile " << i << ": not the tool's deal";
    ASSERT_EQ(board->board.tile(i).x, deal->board.tile(i).x);
    ASSERT_EQ(board->board.tile(i).y, deal->board.tile(i).y);
  }

  for (size_t k = 0; k < result.taps.size(); ++k) {
    ChessItem* item = board->Item(result.taps[k]);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(harness->TapNode(item->node())) << "tap " << k << " on tile " << result.taps[k];
    harness->Step(0.45f, 0.15f);  // the flight lands before the next tap, as the search assumes
    if (k + 1 < result.taps.size()) {
      ASSERT_TRUE(BaseGamePlay::Find()->isPlaying) << "after tap " << k;
    }
  }
  harness->Step(0.5f, 0.1f);
  EXPECT_EQ(Count("level_completed"), 1);
  EXPECT_EQ(Count("level_fail"), 0);
  EXPECT_TRUE(board->board.order().empty());
  EXPECT_EQ(GameBufferManager::Find()->tray.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ReplayTest,
                         ::testing::Values(Sample{2, 7}, Sample{37, 11}, Sample{141, 5}, Sample{262, 19},
                                           Sample{410, 2}));

}  // namespace
}  // namespace tw
