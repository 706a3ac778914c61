// Delayed calls, repeating timers, per-frame and fixed-step callbacks and resumable timed sequences,
// all driven by the frame loop. Each belongs to a node (or to the whole run) and dies with it.
#pragma once
#include <functional>
#include <memory>
#include <vector>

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
  TimerHandle Start(Node* owner);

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

class Scheduler {
 public:
  static TimerHandle Delay(Node* owner, float seconds, std::function<void()> fn);
  // First call after `firstDelay`, then every `period` seconds.
  static TimerHandle Repeat(Node* owner, float firstDelay, float period, std::function<void()> fn);
  static TimerHandle EveryFrame(Node* owner, std::function<void(float)> fn);
  static TimerHandle FixedStep(Node* owner, std::function<void(float)> fn);

  // Frame loop steps.
  static void UpdateFrameCallbacks(float dt);
  static void UpdateTimers(float dt);
  static void UpdateFixed(float dt);

  static int CancelAll(const Node* owner);
  static void Clear();
  static size_t ActiveCount();

 private:
  friend class TimedSequence;
  static TimerHandle Add(std::shared_ptr<TimerItem> item);
};

}  // namespace tw
