// Outline masks for the layout generator: pictures drawn in tiles and geometric figures.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tw::levels {

// Builds the catalogue of outline masks that AllShapes hands out. A mask is a grid of half-tile
// cells, filled either from a character drawing, where each '#' becomes a 2 x 2 block, or by
// testing a formula at the cell centres. MakeShapes runs all drawings and formulas through these
// two routes and then derives hollow versions of some results with Outline. The list is built on
// the first call of AllShapes and shared, unchanged, from then on.
int Mask::Count() const {
  int n = 0;
  for (auto& row : cell)
    for (bool b : row) n += b;
  return n;
}

// Compares each cell with its mirror in the same row and stops at the first difference. Drawings
// such as the cup, with its handle on one side, give false.
bool Mask::MirrorSymmetric() const {
  for (int r = 0; r < kMaskRows; ++r)
    for (int c = 0; c < kMaskCols; ++c)
      if (cell[r][c] != cell[r][kMaskCols - 1 - c]) return false;
  return true;
}

// Expects rows of equal length, listed from top to bottom, and throws logic_error otherwise.
// Characters other than '#' leave their cells empty; an empty list gives an empty mask.
Mask MaskFromArt(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  // Nine characters by ten rows fill the 18 x 20 cells exactly; anything larger would write
  // outside the grid below.
  if (w > 9 || h > 10) throw std::logic_error("art larger than the board");
  Mask m;
  // Centred: character (c, r) covers cells 9 - w + 2c .. +1 and rows 8 + h - 2r .. +1.
  for (int r = 0; r < h; ++r) {
    if (static_cast<int>(rows[r].size()) != w) throw std::logic_error("ragged art");
    for (int c = 0; c < w; ++c) {
      if (rows[r][c] != '#') continue;
      // Mask rows count upward, so the first text row lands highest. For a 9 x 8 drawing it covers
      // rows 16 and 17 and the last one rows 2 and 3, leaving two free rows at either end.
      const int col = 9 - w + 2 * c, row = 8 + h - 2 * r;
      for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc) m.cell[row + dr][col + dc] = true;
    }
  }
  return m;
}

// Samples each cell once, at its centre. Cells are 50 units wide, so a tile spans 100; cell (0, 0)
// is tested at (-425, -475), with y growing upward and the origin in the middle of the board.
Mask MaskFromTest(const std::function<bool(double x, double y)>& inside) {
  Mask m;
  for (int r = 0; r < kMaskRows; ++r)
    for (int c = 0; c < kMaskCols; ++c) m.cell[r][c] = inside(-425.0 + 50.0 * c, -475.0 + 50.0 * r);
  return m;
}

namespace {

constexpr double kPi = std::numbers::pi;

// The cells of a mask within two cells (one tile) of its edge.
Mask Outline(const Mask& m) {
  Mask out;
  for (int r = 0; r < kMaskRows; ++r)
    for (int c = 0; c < kMaskCols; ++c) {
      if (!m.cell[r][c]) continue;
      bool edge = false;
      // A cell is interior when the whole 5 x 5 block around it is filled. The block reaches up to
      // two cells past the grid, so At has to accept such coordinates. A filled 14 x 14 square
      // loses its inner 10 x 10 cells and keeps 96.
      for (int dr = -2; dr <= 2 && !edge; ++dr)
        for (int dc = -2; dc <= 2 && !edge; ++dc) edge = !m.At(c + dc, r + dr);
      out.cell[r][c] = edge;
    }
  return out;
}

// In radians from -pi to pi, with 0 pointing right; the figures below subtract kPi / 2 to measure
// from straight up instead.
double Angle(double x, double y) { return std::atan2(y, x); }
// Dividing x and y by half-axes before the call turns the test `< 1` into an ellipse.
double Radius(double x, double y) { return std::hypot(x, y); }

// The order of the calls is the order of the list. A faulty drawing throws from here, and so on
// the first use of AllShapes.
std::vector<Shape> MakeShapes() {
  std::vector<Shape> s;
  auto art = [&](std::string name, std::vector<std::string> rows) {
    s.push_back({std::move(name), MaskFromArt(rows)});
  };
  // Figures come in two sizes: the full board and a smaller one for thinner, deeper stacks.
  auto test = [&](std::string name, std::function<bool(double, double)> f) {
    s.push_back({name, MaskFromTest(f)});
    // Dividing the coordinates by 0.7 shrinks the figure to 70%: the square's half-width of 350
    // becomes 245, which is 10 cells across instead of 14. `f` is captured by value, so the lambda
    // holds its own copy.
    s.push_back({"small " + name, MaskFromTest([f](double x, double y) { return f(x / 0.7, y / 0.7); })});
  };

  // Pictures.
  art("heart", {".##...##.", "####.####", "#########", "#########", ".#######.", "..#####..", "...###...",
                "....#...."});
  art("cat", {"#.......#", "##.....##", "#########", "##.###.##", "#########", "####.####", ".#######.",
              "..#####.."});
  art("fish", {"...####..", "..######.", "#.##.####", "#########", "#########", "#.#######", "..######.",
               "...####.."});
  art("house", {"....#....", "...###...", "..#####..", ".#######.", "#########", ".#######.", ".##.#.##.",
                ".##.#.##.", ".#######."});
  art("tree", {"....#....", "...###...", "..#####..", "...###...", "..#####..", ".#######.", "..#####..",
               ".#######.", "#########", "...###..."});
  art("mushroom", {"..#####..", ".#######.", "###.#.###", "#########", "#########", "...###...", "...###...",
                   "..#####.."});
  art("rocket", {"....#....", "...###...", "...###...", "..#####..", "..##.##..", "..#####..", "..#####..",
                 ".#######.", "##.###.##", "#...#...#"});
  art("butterfly", {"##.....##", "###...###", "####.####", "#########", ".#######.", ".#######.", "####.####",
                    "###...###", "##.....##"});
  art("crown", {"#...#...#", "##.###.##", "#########", "#########", "##.#.#.##", "#########", "#########"});
  art("anchor", {"...###...", "...#.#...", "...###...", ".#######.", "....#....", "#...#...#", "##..#..##",
                 ".#######.", "..#####.."});
  art("cup", {"#######..", "#######.#", "#######.#", "#######.#", "########.", ".#####...", "..###....",
              ".#####..."});
  art("bell", {"....#....", "..#####..", ".#######.", ".#######.", ".#######.", ".#######.", "#########",
               "#########", "....#...."});
  art("umbrella", {"...###...", ".#######.", "#########", "#########", "#.#.#.#.#", "....#....", "....#....",
                   "....#.#..", ".....#..."});
  art("apple", {"....##...", "....#....", ".###.###.", "#########", "#########", "#########", "#########",
                ".#######.", "..##.##.."});
  art("ghost", {"..#####..", ".#######.", "##.###.##", "##.###.##", "#########", "#########", "#########",
                "#########", "#.##.##.#"});
  art("owl", {"#.......#", "##.....##", ".#######.", "##.###.##", "#########", ".###.###.", ".#######.",
              ".#######.", "..#####..", "..#...#.."});
  art("snowman", {"...###...", "..#####..", "..#.#.#..", "..#####..", ".#######.", "###.#.###", ".#######.",
                  "#########", "#########", ".#######."});
  art("cactus", {"....#....", "...###...", "#..###...", "#..###..#", "##.###..#", ".#####.##", "...#####.",
                 "...###...", "...###...", ".#######."});
  art("gift", {".##...##.", "..##.##..", "#########", "#########", "####.####", ".###.###.", ".###.###.",
               ".#######.", ".###.###."});
  art("turtle", {"....##...", "...####..", ".######..", "#########", "##.###.##", "#########", ".#######.",
                 ".#.....#."});
  art("duck", {"..###....", ".#####...", ".#.####..", "##.###...", "..###....", ".#######.", "#########",
               "#########", ".#######.", "..#####.."});
  art("boat", {"....#....", "....##...", "....###..", "....####.", "....#####", "....#....", "#########",
               ".#######.", "..#####.."});
  art("sun", {"#...#...#", ".#.....#.", "...###...", "..#####..", "#.#####.#", "..#####..", "...###...",
              ".#.....#.", "#...#...#"});
  art("flower", {"...###...", ".#######.", "####.####", ".#######.", "...###...", "....#....", "##..#..##",
                 ".##.#.##.", "...###...", "....#...."});
  art("key", {".#####...", "##...##..", "##...##..", ".#####...", "...#.....", "...###...", "...#.....",
              "...####..", "...#....."});
  art("candle", {"....#....", "...###...", "....#....", "..#####..", "..#####..", "..#####..", "..#####..",
                 "..#####..", "#########", ".#######."});
  art("bee", {"..#...#..", "...#.#...", ".#######.", "##.###.##", "#########", ".#.#.#.#.", "#########",
              ".#.#.#.#.", "..#####..", "....#...."});
  art("robot", {"....#....", ".#######.", ".#.###.#.", ".#######.", "...###...", "#########", "#.#####.#",
                "#.#####.#", "..##.##..", "..##.##.."});
  art("castle", {"#.#...#.#", "###...###", "###.#.###", "#########", "#########", "####.####", "###...###",
                 "###...###"});
  art("space", {"..#...#..", "...#.#...", "..#####..", ".##.#.##.", "#########", "#.#####.#", "#.#...#.#",
                "...#.#..."});
  art("smile", {"..#####..", ".#######.", "##.###.##", "#########", "#########", "#.#####.#", "##.....##",
                ".#######.", "..#####.."});
  art("letter-h", {"###...###", "###...###", "###...###", "#########", "#########", "###...###", "###...###",
                   "###...###"});
  art("letter-t", {"#########", "#########", "...###...", "...###...", "...###...", "...###...", "...###...",
                   "..#####.."});
  art("pillars", {"#########", ".##.#.##.", ".##.#.##.", ".##.#.##.", ".##.#.##.", ".##.#.##.", "#########",
                  "#########"});
  // The empty middle row and column cut the mask into four separate blocks.
  art("windows", {"####.####", "####.####", "####.####", "####.####", ".........", "####.####", "####.####",
                  "####.####", "####.####"});

  // Figures.
  test("square", [](double x, double y) { return std::abs(x) < 350 && std::abs(y) < 350; });
  test("tall block", [](double x, double y) { return std::abs(x) < 300 && std::abs(y) < 450; });
  test("diamond", [](double x, double y) { return std::abs(x) / 450 + std::abs(y) / 500 < 1.0; });
  test("disc", [](double x, double y) { return Radius(x / 440, y / 480) < 1.0; });
  // The hole is half the outer radius in both directions, so the band is thicker vertically than
  // horizontally.
  test("ring", [](double x, double y) {
    double r = Radius(x / 440, y / 480);
    return r < 1.0 && r > 0.5;
  });
  test("frame", [](double x, double y) {
    return std::abs(x) < 450 && std::abs(y) < 450 && (std::abs(x) > 230 || std::abs(y) > 230);
  });
  test("plus", [](double x, double y) {
    return (std::abs(x) < 160 && std::abs(y) < 480) || (std::abs(y) < 160 && std::abs(x) < 450);
  });
  // x and y are scaled to -1..1 first, so that both bars run from corner to corner although the
  // board is taller than wide.
  test("saltire", [](double x, double y) {
    double u = x / 450, v = y / 480;
    return std::abs(u) < 1 && std::abs(v) < 1 && (std::abs(u - v) < 0.38 || std::abs(u + v) < 0.38);
  });
  // The radius swings between 200 and 460 five times per turn, with one tip straight up. Squaring
  // k is needed: the cosine of the half multiple changes sign after a full turn, which would break
  // the outline where Angle jumps from pi to -pi.
  test("star", [](double x, double y) {
    double r = Radius(x, y), a = Angle(x, y) - kPi / 2;
    double k = std::cos(5 * a / 2);
    return r < 200 + 260 * k * k;
  });
  // The half-width grows from 80 at the waist to 450 at the top and bottom.
  test("hourglass",
       [](double x, double y) { return std::abs(y) < 480 && std::abs(x) < 80 + 370 * std::abs(y) / 480; });
  test("triangle",
       [](double x, double y) { return y > -450 && y < 450 && std::abs(x) < 450 * (450 - y) / 900; });
  // The half-width is 450 in the middle row and falls to half of that, 225, at the top and bottom.
  test("hexagon", [](double x, double y) {
    double u = std::abs(x) / 450, v = std::abs(y) / 480;
    return v < 1 && u + 0.5 * v < 1.0;
  });
  test("bowtie",
       [](double x, double y) { return std::abs(x) < 450 && std::abs(y) < 100 + 380 * std::abs(x) / 450; });
  // The absolute value turns the negative lobes of cos(2a) into petals too, which gives four along
  // the axes, reaching 460, with 150 between them.
  test("clover", [](double x, double y) {
    double r = Radius(x, y), a = Angle(x, y);
    return r < 150 + 310 * std::abs(std::cos(2 * a));
  });
  // Five petals reach 460, the notches between them 140; the hole of radius 90 stays inside the
  // notches, so the ring is never cut.
  test("blossom", [](double x, double y) {
    double r = Radius(x, y), a = Angle(x, y) - kPi / 2;
    return r < 300 + 160 * std::cos(5 * a) && r > 90;
  });
  // One ellipse minus a second, higher one. On the centre line the first ends at y = -400 and the
  // second at -230, which leaves a floor 170 thick and an open top.
  test("bowl", [](double x, double y) {
    double r = Radius(x / 450, (y - 200) / 600);
    double r2 = Radius(x / 380, (y - 330) / 560);
    return r < 1 && r2 > 1;
  });
  test("twin rings", [](double x, double y) {
    double a = Radius(x / 430, (y - 250) / 230), b = Radius(x / 430, (y + 250) / 230);
    return (a < 1 && a > 0.45) || (b < 1 && b > 0.45);
  });
  // The centre disc lies about 347 from each of the others, less than two radii (380), so it joins
  // them; the outer four are at least 460 apart and do not touch each other.
  test("islands", [](double x, double y) {
    auto blob = [&](double cx, double cy) { return Radius(x - cx, y - cy) < 190; };
    return blob(-230, 260) || blob(230, 260) || blob(-230, -260) || blob(230, -260) || blob(0, 0);
  });
  // Every third band of 100 units is left out, so the stripes are 200 wide with gaps of 100.
  test("stripes", [](double x, double y) {
    int band = static_cast<int>(std::floor((x + 450) / 100));
    return std::abs(y) < 450 && band % 3 != 2;
  });
  // Keeps 250 of every 400 units along t, in bands that peak at the centre line. The added 2000
  // keeps the dividend positive, because fmod takes its sign: at x = 0, y = -100 the remainder is
  // 300 and the cell stays empty, while plain -100 would pass as below 250.
  test("chevrons", [](double x, double y) {
    double t = y + std::abs(x) * 0.9;
    double m = std::fmod(t + 2000, 400);
    return std::abs(x) < 450 && std::abs(y) < 480 && m < 250;
  });
  // The straight upper part and the half ellipse below meet at y = 150 with the same half-width,
  // 420.
  test("shield", [](double x, double y) {
    if (y > 150) return std::abs(x) < 420 && y < 460;
    return Radius(x / 420, (y - 150) / 620) < 1.0;
  });
  // Half a disc below y = -80 and a taper above it. Both have half-width 360 at the seam, so
  // changing one number means adjusting the other.
  test("drop", [](double x, double y) {
    if (y < -80) return Radius(x, y + 80) < 360;
    return std::abs(x) < 360 * (480 - y) / 560;
  });
  test("egg", [](double x, double y) {
    double w = y > 0 ? 330 : 420;
    return Radius(x / w, y / 480) < 1.0;
  });
  // The head is widest at y = 20, with half-width 450, and narrows to a point at 480; the shaft
  // below keeps 170.
  test("arrow", [](double x, double y) {
    if (y > 20) return std::abs(x) < 450 * (480 - y) / 460;
    return std::abs(x) < 170 && y > -480;
  });
  // The overlap of two stretched circles. Its tips would lie near y = 546, past the outermost cell
  // centres at 475, so the full-size lens has blunt ends.
  test("lens",
       [](double x, double y) { return Radius(x - 260, y / 1.1) < 560 && Radius(x + 260, y / 1.1) < 560; });
  // Squares of 200 units, two tiles wide. floor is needed because the small version reaches
  // negative indices: its lowest row is tested at y = -678 and belongs to square -1, where a plain
  // cast would merge it with square 0.
  test("checker", [](double x, double y) {
    int bx = static_cast<int>(std::floor((x + 450) / 200)),
        by = static_cast<int>(std::floor((y + 500) / 200));
    return std::abs(x) < 450 && (bx + by) % 2 == 0;
  });
  // Three zones from the bottom: a stem that flares downward up to a half-width of 200, two round
  // lobes, and a taper to the tip at 470. The `ax < 120` test fills the middle between the lobes.
  test("spade", [](double x, double y) {
    double ax = std::abs(x);
    if (y < -250) return ax < 60 + 1.2 * (-250 - y) && y > -480 && ax < 200;
    if (y < 60) return Radius(ax - 180, y + 60) < 200 || ax < 120;
    return ax < 400 * (470 - y) / 410;
  });
  // Outlines of some pictures, one tile thick: wide boards with few tiles per layer.
  const size_t pictures = s.size();
  // The bound was taken before the loop because push_back grows the list; hollow shapes are
  // therefore not visited. Names have to match exactly, so "small square" gets no hollow version,
  // and a renamed shape silently loses its own.
  for (size_t i = 0; i < pictures; ++i) {
    static const char* const kHollow[] = {"heart",   "cat",  "fish",    "house",  "apple",
                                          "ghost",   "owl",  "bell",    "shield", "egg",
                                          "diamond", "disc", "hexagon", "square", "drop"};
    if (std::find(std::begin(kHollow), std::end(kHollow), s[i].name) == std::end(kHollow)) continue;
    s.push_back({"hollow " + s[i].name, Outline(s[i].mask)});
  }
  return s;
}

}  // namespace

const std::vector<Shape>& AllShapes() {
  // A function-local static is initialised once even when several threads call first, and the
  // returned reference stays valid until the program exits.
  static const std::vector<Shape> shapes = MakeShapes();
  return shapes;
}

}  // namespace tw::levels
