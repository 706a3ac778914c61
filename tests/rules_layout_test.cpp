/*
 * Pins how a level's layout data becomes playable places: the total is trimmed to a multiple of
 * three, entries are sorted and snapped to a grid of 50, and offsets are summed into board
 * positions. Trimming, snapping and sorting are first checked alone, then chained through
 * PrepareLayout. The last tests start from JSON text and cover placement and the problem messages.
 */
#include <gtest/gtest.h>

#include "core/rules/level_layout.h"

namespace tw::rules {
namespace {

// Entries lie 100 apart from firstX, so an entry's x tells where it came from once others are
// dropped.
GamePlayLayoutData LayerOf(int entries, int firstX = 0) {
  GamePlayLayoutData l{{0, 0}, {}};
  for (int i = 0; i < entries; ++i) l.t.push_back({firstX + 100 * i, 0, 0});
  return l;
}

TEST(RulesLayoutTest, Fix3MultipleDropsFromTheBottom) {
  struct Case {
    std::vector<int> layers;
    std::vector<int> after;
    int firstXOfNewBottom;  // which entry leads the bottom layer afterwards
  };
  // The surplus is the total modulo 3, taken from the front of the lowest layer that has entries.
  // {1, 8, 8} holds 17, so two go: the only entry of layer 0, whose layer vanishes, then x 1000 of
  // the next, leaving 1100 in front.
  const Case cases[] = {
      {{10, 8, 6}, {10, 8, 6}, 0},
      {{10, 8, 7}, {9, 8, 7}, 100},
      {{1, 8, 7}, {8, 7}, 1000},
      {{1, 8, 8}, {7, 8}, 1100},
      {{2, 0, 3}, {0, 3}, 2000},     // 5 tiles: both bottom entries go, and their
                                     // emptied layer
      {{0, 4, 3}, {0, 3, 3}, 1100},  // an empty layer of the file stays; the next one loses its first
  };
  for (const auto& c : cases) {
    GamePlayData d{{0, 0}, {}};
    for (size_t i = 0; i < c.layers.size(); ++i)
      d.l.push_back(LayerOf(c.layers[i], static_cast<int>(i) * 1000));
    Fix3Multiple(d);
    std::vector<int> sizes;
    for (auto& l : d.l) sizes.push_back(static_cast<int>(l.t.size()));
    EXPECT_EQ(sizes, c.after) << ::testing::PrintToString(c.layers);
    // Leading layers may be empty, so the check uses the first layer that has entries and stops
    // there.
    for (auto& l : d.l)
      if (!l.t.empty()) {
        EXPECT_EQ(l.t[0][0], c.firstXOfNewBottom) << ::testing::PrintToString(c.layers);
        break;
      }
  }
}

TEST(RulesLayoutTest, Fix50SnapsHalvesTowardsZero) {
  // A remainder of exactly 25 goes towards zero, on both sides of it. At the int32 limits the
  // nearer multiple, 2147483650, would not fit, so the result stays at 2147483600.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},
      {25, 0},
      {26, 50},
      {75, 50},
      {76, 100},
      {100, 100},
      {-26, -50},
      {-75, -50},
      {-124, -100},
      {-125, -100},
      {-126, -150},
      {-25, 0},
      {49, 50},
      {2147483647, 2147483600},
      {-2147483647 - 1, -2147483600},
  };
  for (auto [in, out] : cases) EXPECT_EQ(Fix50(in), out) << in;
}

TEST(RulesLayoutTest, ReSortOrdersByRawValuesThenSnaps) {
  // Order is x ascending, then y descending.
  GamePlayData d{{0, 0}, {{{0, 0}, {{0, 100, 0}, {0, 0, 0}, {-100, 50, 0}}}}};
  ReSort(d);
  EXPECT_EQ(d.l[0].t, (std::vector<std::vector<int32_t>>{{-100, 50, 0}, {0, 100, 0}, {0, 0, 0}}));

  // Sorting looks at raw x: 26 sorts after 24 although both snap differently, y too; then all snap.
  GamePlayData e{{0, 0}, {{{0, 0}, {{26, 10, 13}, {24, 80, 0}, {24, 90, 76}}}}};
  // Raw y 90 precedes 80 although both snap to 100; the third values 100 and 0 show which entry is
  // which.
  ReSort(e);
  EXPECT_EQ(e.l[0].t, (std::vector<std::vector<int32_t>>{{0, 100, 100}, {0, 100, 0}, {50, 0, 0}}));

  // Short entries neither crash nor get lost.
  GamePlayData s{{0, 0}, {{{0, 0}, {{30}, {}, {10, 20, 30}}}}};
  ReSort(s);
  EXPECT_EQ(s.l[0].t.size(), 3u);
}

TEST(RulesLayoutTest, FirstLevelKeepsFileOrderAndValues) {
  GamePlayData d{{3, 7}, {{{0, 0}, {{13, 0, 0}, {-100, 50, 0}, {0, 100, 0}, {7, 7, 7}}}}};
  // Four entries leave a surplus of one, so {13, 0, 0} goes even here; {7, 7, 7} stays unsnapped.
  GamePlayData first = PrepareLayout(d, true);
  EXPECT_EQ(first.l[0].t, (std::vector<std::vector<int32_t>>{{-100, 50, 0}, {0, 100, 0}, {7, 7, 7}}));
  // Trimming comes before sorting: the other way round, {-100, 50, 0} would be the entry lost.
  GamePlayData other = PrepareLayout(d, false);
  EXPECT_EQ(other.l[0].t, (std::vector<std::vector<int32_t>>{{-100, 50, 0}, {0, 100, 0}, {0, 0, 0}}));
}

TEST(RulesLayoutTest, ParsesTheFileAndPlacesTilesOnTheBoard) {
  auto d = JsonToRecord<GamePlayData>(R"({"p":[10,20,99],"l":[{"p":[1,2],"t":[[0,0,0],[100,0,0]]},)"
                                      R"({"p":[-50,50],"t":[[50,0,0]]}]})");
  ASSERT_TRUE(d);
  EXPECT_TRUE(LayoutProblems(*d).empty());
  // Board, layer and entry offsets add up: x is 10 - 50 + 50 = 10 and y is 20 + 50 + 0 = 70 for
  // the last tile. The layer number is the index in "l", and the extra 99 is ignored.
  EXPECT_EQ(BoardPlaces(*d), (std::vector<TilePlace>{{11, 22, 0}, {111, 22, 0}, {10, 70, 1}}));
  EXPECT_EQ(TileCount(*d), 3);
}

TEST(RulesLayoutTest, ReportsUnplayableLayouts) {
  struct Case {
    const char* json;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"p":[0],"l":[{"p":[0,0],"t":[[0,0,0]]}]})", "board \"p\": fewer than 2 integers"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0],[100,0]]}]})", "layer 0 entry 1: fewer than 3 integers"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[]},{"t":[[0,0,0]]}]})", "layer 1 \"p\": fewer than 2 integers"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[[5000000,0,0]]}]})", "layer 0 entry 0: coordinate out of range"},
      {R"({"p":[0,0],"l":[]})", "no tiles"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":"oops"}]})", "no tiles"},
  };
  for (const auto& c : cases) {
    auto d = JsonToRecord<GamePlayData>(c.json);
    // Wrongly shaped data still parses; LayoutProblems is what reports it.
    ASSERT_TRUE(d) << c.json;
    auto problems = LayoutProblems(*d);
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
        << c.json << " -> " << ::testing::PrintToString(problems);
  }
}

}  // namespace
}  // namespace tw::rules
