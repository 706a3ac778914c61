// Delayed calls, repeating timers, per-frame and fixed-step callbacks and resumable timed sequences,
// all driven by the engine's frame loop. Each belongs to a node, a lifetime token or the whole run,
// and ends the moment its owner goes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/lifetime.h"
#include "platform/scene.h"

namespace tw {

struct TimerItem;

class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::weak_ptr<TimerItem> item) : item_(std::move(item)) {}
  void Cancel();
  void Pause();
  void Resume();
  bool Active() const;

 private:
  std::weak_ptr<TimerItem> item_;
};

// A script of steps run one after another: waits, calls, waits for a condition, nested loops.
class TimedSequence {
 public:
  TimedSequence& Wait(float seconds);
  TimedSequence& Call(std::function<void()> fn);
  TimedSequence& WaitUntil(std::function<bool()> condition);
  // Repeats everything added so far `times` times (-1 = forever).
  TimedSequence& Loop(int times = -1);
  // Starts it, owned by `owner` (nullptr = the whole run).
  TimerHandle Start(TimeOwner owner);

 private:
  friend struct TimerItem;
  struct Step {
    enum Kind { Wait, Call, Until } kind;
    float seconds = 0;
    std::function<void()> call;
    std::function<bool()> until;
  };
  std::vector<Step> steps_;
  int loops_ = 1;
};

// The timers of one engine (Engine::timers()).
class TimerRunner {
 public:
  TimerRunner() = default;
  ~TimerRunner() { Clear(); }
  TimerRunner(const TimerRunner&) = delete;
  TimerRunner& operator=(const TimerRunner&) = delete;

  TimerHandle Add(std::shared_ptr<TimerItem> item);
  // Frame loop steps.
  void UpdateFrameCallbacks(float dt);
  void UpdateTimers(float dt);
  void UpdateFixed(float dt);
  int CancelAll(const Node* owner);
  // Ends every timer silently.
  void Clear();
  size_t ActiveCount() const;

 private:
  template <typename F>
  void ForEach(int kindA, int kindB, F&& f);
  void Sweep();
  std::vector<std::shared_ptr<TimerItem>> items_;
  uint64_t clears_ = 0;  // how many times the list was cleared: a walk stops at a clear
};

// The running engine's timers, so call sites read the same everywhere.
class Scheduler {
 public:
  static TimerHandle Delay(TimeOwner owner, float seconds, std::function<void()> fn);
  // First call after `firstDelay`, then every `period` seconds.
  static TimerHandle Repeat(TimeOwner owner, float firstDelay, float period, std::function<void()> fn);
  static TimerHandle EveryFrame(TimeOwner owner, std::function<void(float)> fn);
  static TimerHandle FixedStep(TimeOwner owner, std::function<void(float)> fn);

  static int CancelAll(const Node* owner);
  static void Clear();
  static size_t ActiveCount();
  // The running engine's timers; with no engine, the detached ones.
  static TimerRunner& Current();
  // Timers made while no engine runs: nothing steps them; a new engine ends them.
  static TimerRunner& Detached();
};

}  // namespace tw
