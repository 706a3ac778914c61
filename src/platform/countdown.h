// A countdown to a point on the wall clock (a season's end, a chest, the next ad). The time left is
// worked out from the clock at every look, never counted down by ticks, so a pause, a changed clock
// or a replay all read the same.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/lifetime.h"
#include "platform/scheduler.h"

namespace tw {

class Countdown {
 public:
  using EndSource = std::function<std::optional<DateTime>()>;

  Countdown() = default;
  // To a fixed point.
  explicit Countdown(DateTime end);
  // To a point read afresh at every look (a stored time another screen may move); absent = none.
  explicit Countdown(EndSource end) : end_(std::move(end)) {}

  std::optional<DateTime> End() const { return end_ ? end_() : std::nullopt; }
  // Seconds from now to the end, 0 once it has passed; absent when there is no end.
  std::optional<double> SecondsLeft() const;
  // The same in whole seconds, the fraction dropped, as clocks on screen show it.
  std::optional<int64_t> WholeSecondsLeft() const;

  // Hands the whole seconds left, recomputed each time, to `tick`: after `firstDelay` seconds of
  // frame time and then every `period`, for as long as `owner` lives (or until cancelled).
  TimerHandle Run(TimeOwner owner, float firstDelay, float period,
                  std::function<void(std::optional<int64_t> secondsLeft)> tick) const;

 private:
  EndSource end_;
};

}  // namespace tw
