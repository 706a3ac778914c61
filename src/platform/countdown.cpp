/*
 * Works out the time left by asking for the end and subtracting the wall clock's now at each call,
 * so an end that moves or a clock that is reset shows at the next look.
 */
#include "platform/countdown.h"

#include <cmath>

namespace tw {

Countdown::Countdown(DateTime end) : end_([end] { return std::optional<DateTime>(end); }) {}

std::optional<double> Countdown::SecondsLeft() const {
  auto end = End();
  if (!end) return std::nullopt;
  const double d = end->TotalSeconds() - WallClock::Now().TotalSeconds();
  return d > 0 ? d : 0;
}

std::optional<int64_t> Countdown::WholeSecondsLeft() const {
  auto s = SecondsLeft();
  if (!s) return std::nullopt;
  // Casting a double beyond the int64_t range is undefined, so huge values are capped just below
  // 2^63, about 9.22e18.
  if (*s >= 9.0e18) return INT64_MAX;
  return static_cast<int64_t>(std::floor(*s));
}

TimerHandle Countdown::Run(TimeOwner owner, float firstDelay, float period,
                           std::function<void(std::optional<int64_t>)> tick) const {
  // A copy: the timer may outlive this object (a member of a controller that moved).
  return Scheduler::Repeat(owner, firstDelay, period,
                           [self = *this, tick = std::move(tick)] { tick(self.WholeSecondsLeft()); });
}

}  // namespace tw
