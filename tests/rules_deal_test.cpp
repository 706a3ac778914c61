#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/rules/deal.h"
#include "platform/random.h"

namespace tw::rules {
namespace {

// Puts places 100 apart in x, so each x names the index of its place.
std::vector<TilePlace> Row(int n, int layer = 0) {
  std::vector<TilePlace> p;
  for (int i = 0; i < n; ++i) p.push_back({100 * i, 0, layer});
  return p;
}

std::map<int32_t, int> KindCounts(const BoardState& b) {
  std::map<int32_t, int> m;
  for (const Tile& t : b.tiles()) ++m[t.id];
  return m;
}

TEST(RulesDealTest, KindCountFollowsDifficultyWithinTheSkin) {
  EXPECT_EQ(KindCount(2, 10), 3);
  EXPECT_EQ(KindCount(30, 10), 10);
  EXPECT_EQ(KindCount(7, 10), 7);
  EXPECT_EQ(KindCount(5, 2), 2);
  EXPECT_EQ(KindCount(5, 0), 5);
  EXPECT_EQ(DealKinds(12, 3), (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 1}));

  RandomStream random(1);
  auto small = SelectPictures(10, 2, false, random);
  EXPECT_EQ(small.size(), 3u);
  auto large = SelectPictures(10, 30, false, random);
  EXPECT_EQ(std::set<int32_t>(large.begin(), large.end()).size(), 10u);
  EXPECT_EQ(SelectPictures(4, std::nullopt, false, random), (std::vector<int32_t>{0, 1, 2, 3}));
  // A new skin maps kind K to the first picture of its selection, kind 1 to the second.
  const std::vector<int32_t> fresh = {7, 3, 5};
  EXPECT_EQ(SkinChangePicture(3, fresh), 7);
  EXPECT_EQ(SkinChangePicture(1, fresh), 3);

  std::set<size_t> battleKinds;
  for (uint64_t seed = 0; seed < 60; ++seed) {
    RandomStream battle(seed);
    battleKinds.insert(SelectPictures(10, 8, true, battle).size());
  }
  EXPECT_EQ(battleKinds, (std::set<size_t>{3, 4, 5}));
  for (uint64_t seed = 0; seed < 20; ++seed) {
    RandomStream battle(seed);
    EXPECT_EQ(SelectPictures(10, 4, true, battle).size(), 3u);  // never under 3
  }
}

// Every seeded deal goes through this shuffle, so its exact draws are pinned: a change to it would
// move every picture selection without any other test noticing.
TEST(RulesDealTest, ShuffleListIsFisherYatesOnItsStream) {
  RandomStream random(7);
  std::vector<int32_t> items = {0, 1, 2, 3, 4, 5, 6, 7};
  ShuffleList(items, random);
  EXPECT_EQ(items, (std::vector<int32_t>{2, 1, 3, 5, 4, 0, 7, 6}));
  ShuffleList(items, random);  // the stream goes on: another order
  EXPECT_EQ(items, (std::vector<int32_t>{0, 2, 7, 3, 5, 4, 1, 6}));
  // Each of the six orders of three items comes out (a shuffle that only makes cycles gives two).
  std::set<std::vector<int32_t>> orders;
  for (uint64_t seed = 0; seed < 60; ++seed) {
    RandomStream r(seed);
    std::vector<int32_t> three = {0, 1, 2};
    ShuffleList(three, r);
    orders.insert(three);
  }
  EXPECT_EQ(orders.size(), 6u);
}

TEST(RulesDealTest, SeedFixesTheDealAndKindsComeInTriples) {
  auto places = Row(30);
  DealRequest req{10, 4, false, false, 2};
  RandomStream first(42), second(42);
  DealResult a = CreatBoard(places, req, first);
  DealResult b = CreatBoard(places, req, second);
  EXPECT_EQ(a.board, b.board);
  EXPECT_EQ(a.pictures, b.pictures);
  EXPECT_EQ(a.kindCount, 4);
  for (auto [kind, n] : KindCounts(a.board)) {
    EXPECT_EQ(n % 3, 0) << kind;
    EXPECT_GE(kind, 1);
    EXPECT_LE(kind, 4);
  }
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(a.board.tile(static_cast<int>(i)).x, places[i].x);
    EXPECT_EQ(a.board.order()[i], static_cast<int32_t>(i));
  }
}

// The last `keep` slots hold the last tiles dealt, untouched: one kind, the last group's.
TEST(RulesDealTest, LevelStartKeepsTheLastTwoOrThree) {
  auto places = Row(30);
  auto unshuffled = DealKinds(30, 4);
  std::set<int> keeps;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    for (int progress : {0, 1, 5}) {
      RandomStream random(seed);
      DealResult d = CreatBoard(places, {10, 4, false, false, progress}, random);
      if (progress == 0) {
        EXPECT_EQ(d.keep, 3);
      }
      keeps.insert(d.keep);
      for (int s = 30 - d.keep; s < 30; ++s)
        EXPECT_EQ(d.board.tile(s).id, unshuffled[static_cast<size_t>(s)]);
    }
  }
  EXPECT_EQ(keeps, (std::set<int>{2, 3}));
}

TEST(RulesDealTest, BattleBoardsStartWithSixOrNineBombs) {
  std::set<int> bombCounts;
  for (uint64_t seed = 0; seed < 30; ++seed) {
    RandomStream random(seed);
    DealResult d = CreatBoard(Row(36), {10, 9, true, true, 3}, random);
    auto counts = KindCounts(d.board);
    EXPECT_EQ(counts[kBombKind], d.bombCount);
    bombCounts.insert(d.bombCount);
    for (auto [kind, n] : counts) EXPECT_EQ(n % 3, 0) << kind;
  }
  EXPECT_EQ(bombCounts, (std::set<int>{6, 9}));
}

TEST(RulesDealTest, ExchangeMovesTilesAmongThePlacesOnly) {
  RandomStream random(5);
  std::vector<TilePlace> places;
  for (int i = 0; i < 24; ++i) places.push_back({100 * (i % 6), 100 * (i / 6), i / 12});
  DealResult d = CreatBoard(places, {10, 5, false, false, 2}, random);
  BoardState board = d.board;
  const int32_t inTray = board.order().back();
  board.RemoveChess(inTray);
  const auto before = board;
  board.RandomAllChess(random);
  ASSERT_EQ(board.order().size(), before.order().size());
  std::multiset<int32_t> kindsBefore, kindsAfter;
  for (size_t s = 0; s < board.order().size(); ++s) {
    const Tile& was = before.tile(before.order()[s]);
    const Tile& now = board.tile(board.order()[s]);
    // The slot keeps its place, layer and drawing position; a tile keeps its kind.
    EXPECT_EQ(std::tie(was.x, was.y, was.layer), std::tie(now.x, now.y, now.layer));
    EXPECT_EQ(now.id, before.tile(board.order()[s]).id);
    kindsBefore.insert(was.id);
    kindsAfter.insert(now.id);
  }
  EXPECT_EQ(kindsBefore, kindsAfter);
  EXPECT_NE(board.order(), before.order());
  // The tile in the tray did not move.
  EXPECT_EQ(board.tile(inTray), before.tile(inTray));
}

}  // namespace
}  // namespace tw::rules
