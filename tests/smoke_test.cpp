/*
 * Checks an event whose handlers run in the order added until their token is reset, and a date
 * type with one fixed text form.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event.h"

namespace tw {

TEST(EventTest, HandlersRunInOrderAndTokensRemoveThem) {
  Event<int> e;
  std::vector<int> seen;
  auto a = e.Add([&](int v) { seen.push_back(v); });
  Subscription b = e.Add([&](int v) { seen.push_back(v * 10); });
  e.Raise(1);
  b.Reset();
  e.Raise(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
}

TEST(EventTest, HandlerRemovingAnotherDuringRaiseSkipsIt) {
  Event<> e;
  int second = 0;
  Subscription s2;
  auto s1 = e.Add([&] { s2.Reset(); });
  // Assigned after the first handler captured s2 by reference, so that handler, running first,
  // removes this one before its turn.
  s2 = e.Add([&] { ++second; });
  e.Raise();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(e.HandlerCount(), 1u);
}

TEST(DateTimeTest, RoundTripsTheStoredForm) {
  auto t = DateTime::Parse("2026-12-23 05:32:41");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ToString(), "2026-12-23 05:32:41");
  EXPECT_EQ(t->Year(), 2026);
  EXPECT_EQ(t->DayOfWeek(), 3);  // a Wednesday
  // The right shape is not enough: 2026-02-30 fits the pattern but is no real day.
  for (const char* bad : {"", "2026-12-23", "2026-13-01 00:00:00", "2026-02-30 00:00:00",
                          "2026-12-23T05:32:41", "abcd-12-23 05:32:41"})
    EXPECT_FALSE(DateTime::Parse(bad)) << bad;
}

}  // namespace tw
