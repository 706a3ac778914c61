// tilewright-levels: the level designer's command-line tool.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/tile_skins.h"
#include "generator.h"
#include "level_set.h"
#include "picture.h"
#include "platform/app_version.h"
#include "platform/resources.h"
#include "play.h"
#include "report.h"
#include "solver.h"
#include "validate.h"

namespace fs = std::filesystem;
using namespace tw::levels;

namespace {

// Runs one command per call: main takes the command from the first argument, Parse turns the rest
// into one Args, and a Cmd function does the work and returns the exit code. Parse accepts any
// known option for any command, and a command reads just the fields it needs. Exit code 2 stands
// for bad usage or failed work, while 1 comes from validate alone. Results go to standard output;
// errors and progress go to standard error, so the results can be piped.
const char* kUsage =
    "usage: tilewright-levels COMMAND [options]\n"
    "  validate [DATA_DIR]                 check the table and every layout; exit 1 on any problem\n"
    "  solve LEVEL --seed S [--budget N]   search a tap sequence that empties the dealt board\n"
    "  report [--deals N] [--threads N] [--budget N] [--out DIR] [--levels A-B]\n"
    "                                      exact-search and bot win shares per level: table, CSV, plot\n"
    "  render LEVEL -o FILE.png [--skin K] [--seed S]\n"
    "                                      picture of a level's layout; with --skin, the game's deal\n"
    "                                      (seed S, default 1) in tile skin K (0-8)\n"
    "  render --sheet -o FILE.png          contact sheet of all layouts\n"
    "  render --skins -o FILE.png          every picture of the nine tile skins, one row each\n"
    "  generate [DATA_DIR] [--catalog F] [-o LOG]\n"
    "                                      rewrite Level.json and Levels/N.json from the generator\n"
    "  --help, --version\n"
    "common options: --data DIR (default: the game's data folder), --pictures N (tile-skin size, default: "
    "the game's skin)\n";

// For budget, threads and pictures 0 means not given. Seed and skin are optionals because 0 is a
// real value for both.
struct Args {
  std::vector<std::string> positional;
  std::string data, out, catalog, levels;
  std::optional<uint64_t> seed;
  int64_t budget = 0;
  int deals = 100, threads = 0, pictures = 0;
  std::optional<int64_t> skin;
  bool sheet = false, skins = false;
};

// Accepts a string only when all of it is a number: "12" passes, "12x" and the empty string fail,
// and v is then left alone.
bool ParseInt(const std::string& s, int64_t& v) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long long x = std::strtoll(s.c_str(), &end, 10);
  if (errno || end == s.c_str() || *end) return false;
  v = x;
  return true;
}

std::optional<Args> Parse(int argc, char** argv) {
  Args a;
  // The program name and the command sit at 0 and 1.
  for (int i = 2; i < argc; ++i) {
    std::string s = argv[i];
    // Takes the next argument by advancing the loop's own i, so the loop does not see the value
    // again as an option or a positional.
    auto value = [&](std::string& dst) {
      if (i + 1 >= argc) return false;
      dst = argv[++i];
      return true;
    };
    // The generic parameter lets one lambda fill int, int64_t and uint64_t fields; the parsed
    // number is cast to the field's type.
    auto number = [&](auto& dst) {
      std::string v;
      int64_t n = 0;
      if (!value(v) || !ParseInt(v, n)) return false;
      dst = static_cast<std::remove_reference_t<decltype(dst)>>(n);
      return true;
    };
    bool ok = true;
    if (s == "--data")
      ok = value(a.data);
    else if (s == "-o" || s == "--out")
      ok = value(a.out);
    else if (s == "--catalog")
      ok = value(a.catalog);
    else if (s == "--levels")
      ok = value(a.levels);
    else if (s == "--seed") {
      uint64_t v = 0;
      // The number goes through a plain local because the field is an optional. After a failure
      // the 0 stored below is not seen, as Parse returns nullopt.
      ok = number(v);
      a.seed = v;
    } else if (s == "--budget")
      ok = number(a.budget);
    else if (s == "--deals")
      ok = number(a.deals);
    else if (s == "--threads")
      ok = number(a.threads);
    else if (s == "--pictures")
      ok = number(a.pictures);
    else if (s == "--sheet")
      a.sheet = true;
    else if (s == "--skins")
      a.skins = true;
    else if (s == "--skin") {
      int64_t v = 0;
      ok = number(v);
      a.skin = v;
    } else if (!s.empty() && s[0] == '-')
      ok = false;
    else
      a.positional.push_back(s);
    if (!ok) {
      std::fprintf(stderr, "bad option: %s\n%s", s.c_str(), kUsage);
      return std::nullopt;
    }
  }
  return a;
}

// The --data option wins over a positional folder, which wins over the game's own folder. Commands
// whose first positional is a level pass index 99, past any real argument list, so that "solve 12
// --seed 5" does not take "12" for a folder.
std::string DataDir(const Args& a, size_t positionalIndex) {
  if (!a.data.empty()) return a.data;
  if (a.positional.size() > positionalIndex) return a.positional[positionalIndex];
  return tw::Resources::DataDir();
}

// Prints its own message on failure, so callers just return 2. With an empty table no level is
// accepted.
std::optional<int> LevelArg(const Args& a, const LevelSet& set) {
  int64_t level = 0;
  // The range is checked in 64 bits before the cast to int, so a huge number cannot wrap into a
  // valid level.
  if (a.positional.empty() || !ParseInt(a.positional[0], level) || level < 1 ||
      level > static_cast<int64_t>(set.table.size())) {
    std::fprintf(stderr, "LEVEL must be a level number from 1 to %zu\n", set.table.size());
    return std::nullopt;
  }
  return static_cast<int>(level);
}

int CmdValidate(const Args& a) {
  const std::string dir = DataDir(a, 0);
  auto problems = Validate(dir);
  for (auto& p : problems) std::printf("%s\n", p.c_str());
  if (problems.empty()) std::printf("%s: no problems\n", dir.c_str());
  return problems.empty() ? 0 : 1;
}

int CmdSolve(const Args& a) {
  auto set = LoadLevelSet(DataDir(a, 99));
  auto level = LevelArg(a, set);
  if (!level) return 2;
  if (!a.seed) {
    std::fprintf(stderr, "solve needs --seed S\n");
    return 2;
  }
  DealOptions opt;
  opt.pictureCount = a.pictures;
  auto deal = DealLevel(set, *level, *a.seed, opt);
  if (!deal) {
    std::fprintf(stderr, "level %d has no usable layout (run validate)\n", *level);
    return 2;
  }
  SolveLimits limits;
  if (a.budget > 0) limits.maxNodes = a.budget;
  // Timing covers building the puzzle and searching it, but not loading or dealing.
  const auto t0 = std::chrono::steady_clock::now();
  const auto result = Solve(PuzzleFromBoard(deal->board), limits);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "level %d seed %llu: %d tiles, %d kinds, keep %d; %lld positions, %.1f ms\n", *level,
               static_cast<unsigned long long>(*a.seed), deal->board.TileTotal(), deal->kindCount, deal->keep,
               static_cast<long long>(result.nodes), ms);
  // A search that ends without a win is still an answer, so its verdict is printed and the exit
  // code stays 0.
  if (result.verdict != Verdict::kWin) {
    std::printf("%s\n", VerdictName(result.verdict));
    return 0;
  }
  // Tile indices in the board order of the deal, tapping order.
  std::string line;
  for (size_t i = 0; i < result.taps.size(); ++i) line += (i ? " " : "") + std::to_string(result.taps[i]);
  std::printf("%s\n", line.c_str());
  return 0;
}

// A file that cannot be opened leaves the stream failed, the write then does nothing, and the
// result is false.
bool WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

int CmdReport(const Args& a) {
  auto set = LoadLevelSet(DataDir(a, 99));
  if (set.table.empty()) {
    std::fprintf(stderr, "no level table in %s\n", set.dataDir.c_str());
    return 2;
  }
  ReportOptions opt;
  // A count of 0 or below becomes one deal.
  opt.deals = std::max(1, a.deals);
  opt.threads = a.threads;
  if (a.budget > 0) opt.limits.maxNodes = a.budget;
  opt.deal.pictureCount = a.pictures;
  opt.bot = DefaultBot();
  // Without --levels the range keeps the defaults of ReportOptions.
  if (!a.levels.empty()) {
    auto dash = a.levels.find('-');
    int64_t x = 0, y = 0;
    // With no dash, substr(0, npos) is the whole text, so "5" and "5-12" share this first parse.
    // "5-" and "-5" are refused because ParseInt rejects the empty half.
    if (!ParseInt(a.levels.substr(0, dash), x) ||
        (dash != std::string::npos && !ParseInt(a.levels.substr(dash + 1), y))) {
      std::fprintf(stderr, "--levels wants A or A-B\n");
      return 2;
    }
    opt.firstLevel = static_cast<int>(x);
    opt.lastLevel = dash == std::string::npos ? static_cast<int>(x) : static_cast<int>(y);
  }
  // The carriage return rewrites one line in place, and the trailing spaces cover the rest of a
  // longer text before it. Negative botWins prints as "-" in place of a share.
  opt.progress = [](const LevelStats& s) {
    std::fprintf(stderr, "\rlevel %d: search %.0f%% bot %s   ", s.level, 100 * s.SearchShare(),
                 s.botWins < 0 ? "-" : std::to_string(static_cast<int>(100 * s.BotShare())).c_str());
  };
  const auto t0 = std::chrono::steady_clock::now();
  auto stats = RunReport(set, opt);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Ends the progress line, so that later messages start on a line of their own.
  std::fprintf(stderr, "\n");
  const fs::path out = a.out.empty() ? fs::path("docs/levels") : fs::path(a.out);
  // The error is not checked here, because a folder that could not be made shows up when WriteFile
  // fails below.
  std::error_code ec;
  fs::create_directories(out, ec);
  const std::string text = ReportText(stats, opt, seconds);
  if (!WriteFile(out / "report.txt", text) || !WriteFile(out / "report.csv", ReportCsv(stats))) {
    std::fprintf(stderr, "cannot write the report into %s\n", out.string().c_str());
    return 2;
  }
  if (auto err = ReportPlot(stats, (out / "curve.png").string()); !err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  // Prints the report's first paragraph only. If the blank line starts at position 40, 41
  // characters go out, the last being the newline; with no blank line npos + 1 wraps to 0 and
  // nothing is printed.
  std::printf("%s", text.substr(0, text.find("\n\n") + 1).c_str());
  std::printf("wrote %s/report.txt, report.csv, curve.png\n", out.string().c_str());
  return 0;
}

// Builds a throwaway board only to ask it which tiles are open. All tiles get the same kind, since
// the picture takes nothing but able(i) from the board. Tiles are pushed in the order of places,
// and the loop relies on index i naming the same tile in both.
LayoutPicture PictureOf(const tw::GamePlayData& layout, const std::string& title) {
  LayoutPicture lp;
  lp.title = title;
  lp.layers = static_cast<int>(layout.l.size());
  const auto places = tw::rules::BoardPlaces(layout);
  std::vector<tw::rules::Tile> tiles;
  for (auto& p : places) tiles.push_back({p.x, p.y, p.layer, 1});
  tw::rules::BoardState board(std::move(tiles));
  for (int i = 0; i < board.TileTotal(); ++i)
    lp.tiles.push_back({places[i].x, places[i].y, places[i].layer, board.able(i), {}});
  return lp;
}

// The nine tile skins as the game holds them.
std::vector<std::vector<std::string>> TileSkins() { return tw::rules::TileSkinSprites(); }

int CmdRender(const Args& a) {
  if (a.out.empty()) {
    std::fprintf(stderr, "render needs -o FILE.png\n");
    return 2;
  }
  const auto skins = TileSkins();
  // The skin sheet needs no level data, so it is done before anything is loaded.
  if (a.skins) {
    auto err = RenderSkinSheet(skins, a.out);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
    return err.empty() ? 0 : 2;
  }
  // Checked in 64 bits before the value is used as an index further down.
  if (a.skin && (*a.skin < 0 || *a.skin >= static_cast<int64_t>(skins.size()))) {
    std::fprintf(stderr, "no tile skin %lld: there are %zu (0-%zu)\n", static_cast<long long>(*a.skin),
                 skins.size(), skins.size() - 1);
    return 2;
  }
  // A sheet takes its first positional as the data folder; for a single picture that positional is
  // the level.
  auto set = LoadLevelSet(DataDir(a, a.sheet ? 0 : 99));
  if (a.sheet) {
    std::vector<LayoutPicture> pics;
    for (auto& [n, raw] : set.layouts) {
      // Unusable layouts are left out. The titles carry the file number from the map's key, so the
      // others stay correctly labelled.
      if (!tw::rules::LayoutProblems(raw).empty()) continue;
      // As most levels see it: sorted and snapped (level 1 alone uses its file order).
      auto layout = tw::rules::PrepareLayout(raw, false);
      pics.push_back(PictureOf(layout, std::to_string(n) + ": " +
                                           std::to_string(tw::rules::TileCount(layout)) + " tiles, " +
                                           std::to_string(layout.l.size()) + " layers"));
    }
    auto err = RenderSheet(pics, a.out);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
    return err.empty() ? 0 : 2;
  }
  auto level = LevelArg(a, set);
  if (!level) return 2;
  auto layout = PreparedLayoutOf(set, *level);
  if (!layout) {
    std::fprintf(stderr, "level %d has no usable layout (run validate)\n", *level);
    return 2;
  }
  const auto& row = set.table[*level - 1];
  LayoutPicture picture = PictureOf(*layout, "");
  if (a.skin) {
    // The game's deal: kind k shows skin picture pictures[k - 1], as the board draws it.
    const auto& skin = skins[static_cast<size_t>(*a.skin)];
    tw::levels::DealOptions opt;
    // The drawn picture numbers index into the chosen skin, so the deal must use that skin's size
    // and not the --pictures value.
    opt.pictureCount = static_cast<int>(skin.size());
    auto deal = DealLevel(set, *level, a.seed.value_or(1), opt);
    if (!deal) {
      std::fprintf(stderr, "level %d cannot be dealt\n", *level);
      return 2;
    }
    // Picture and deal both start from BoardPlaces of the same prepared layout, so index i is
    // taken to be the same place in both. The two bounds keep either list from being overrun.
    for (size_t i = 0; i < picture.tiles.size() && static_cast<int>(i) < deal->board.TileTotal(); ++i) {
      const int32_t kind = deal->board.tile(static_cast<int>(i)).id;
      // Kinds count from 1: kind 3 reads pictures[2]. A kind outside the list leaves the name
      // empty, and the tile is drawn in its layer colour.
      if (kind >= 1 && kind <= static_cast<int32_t>(deal->pictures.size()))
        picture.tiles[i].picture =
            skin[static_cast<size_t>(deal->pictures[static_cast<size_t>(kind - 1)]) % skin.size()];
    }
  }
  picture.title = (a.skin ? "Skin " + std::to_string(*a.skin) + ", " : std::string()) + "Level " +
                  std::to_string(*level) + " (" + std::to_string(row.MapID) + "-" +
                  std::to_string(row.LevelID) + "), Levels/" + std::to_string(row.Map) + ": " +
                  std::to_string(tw::rules::TileCount(*layout)) + " tiles, " +
                  std::to_string(layout->l.size()) + " layers, " +
                  std::to_string(KindsDealt(set, *level, a.pictures)) + " kinds";
  auto err = RenderLayout(picture, a.out);
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  return err.empty() ? 0 : 2;
}

int CmdGenerate(const Args& a) {
  const std::string dir = DataDir(a, 0);
  GenerateOptions opt;
  opt.threads = a.threads;
  // Declared outside the if because opt.log points at it and it must live until Generate returns.
  std::ofstream log;
  if (!a.out.empty()) log.open(a.out);
  // In this command -o names the log. Without it, or when the file does not open, the decisions go
  // to standard error.
  opt.log = log.is_open() ? static_cast<std::ostream*>(&log) : &std::cerr;
  auto content = Generate(opt);
  auto err = WriteContent(content, dir, a.catalog);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  std::printf("wrote %zu layouts and %zu levels into %s\n", content.layouts.size(), content.table.size(),
              dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  const std::string cmd = argv[1];
  // Help and version are answered before Parse, so arguments after them are not checked.
  if (cmd == "--help" || cmd == "-h") {
    std::printf("%s", kUsage);
    return 0;
  }
  if (cmd == "--version") {
    std::printf("tilewright-levels %s\n", tw::AppVersion().c_str());
    return 0;
  }
  auto args = Parse(argc, argv);
  if (!args) return 2;
  if (cmd == "validate") return CmdValidate(*args);
  if (cmd == "solve") return CmdSolve(*args);
  if (cmd == "report") return CmdReport(*args);
  if (cmd == "render") return CmdRender(*args);
  if (cmd == "generate") return CmdGenerate(*args);
  // Reached by an unknown command, though only after its options have parsed; a bad option is
  // reported first.
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}
