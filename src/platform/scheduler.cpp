// Timers and timed sequences.
#include "platform/scheduler.h"

#include <algorithm>

#include "platform/engine.h"

namespace tw {

// Runs delayed calls, repeats, per-frame and fixed callbacks and scripts from one list of shared
// items. The Scheduler functions and TimedSequence::Start build an item, let its owner adopt it
// and add it to the current runner, while handles hold it only weakly. Each update walks a
// snapshot of the matching kinds, skips cancelled, paused and ownerless items, then sweeps out the
// finished ones. Cancelling just sets a flag; End also lets go of the callbacks, but not while a
// call of the item is under way.
struct TimerItem : Timed {
  enum Kind { Delay, Repeat, Frame, Fixed, Script } kind = Delay;
  NodeRef owner;
  bool hasOwner = false;
  bool cancelled = false;
  bool paused = false;
  // In a script, a negative value means the current wait has not begun yet.
  float remaining = 0;  // until the next call
  float period = 0;
  std::function<void()> call;
  std::function<void(float)> tick;
  // Script state.
  std::vector<TimedSequence::Step> steps;
  size_t stepIndex = 0;
  int loopsLeft = 1;
  // Calls of this item under way: ending it from inside one lets go of the callbacks afterwards.
  int busy = 0;
  bool releasePending = false;

  // Counts nested calls, so only the outermost one to finish performs a release that End put off.
  // Releasing earlier would destroy the function that is still running.
  struct Busy {
    explicit Busy(TimerItem& i) : item(i) { ++item.busy; }
    ~Busy() {
      if (--item.busy == 0 && item.releasePending) {
        item.releasePending = false;
        item.Release();
      }
    }
    TimerItem& item;
  };

  void Release() {
    call = nullptr;
    tick = nullptr;
    steps.clear();
  }

  void End() override {
    cancelled = true;
    if (busy > 0)
      releasePending = true;
    else
      Release();
  }

  bool OwnerGone() const { return hasOwner && !owner; }

  // Runs the script as far as `dt` allows; returns true when it has finished.
  bool RunScript(float dt) {
    // Start runs a script outside ForEach, so the script needs its own count; inside ForEach the
    // two simply nest.
    Busy b(*this);
    float budget = dt;
    while (!cancelled) {
      if (stepIndex >= steps.size()) {
        // A count of 2 plays the steps twice, and -1 is never lowered, so it loops forever. An
        // empty script finishes here, otherwise an endless loop would spin without using any time.
        if (loopsLeft > 0) --loopsLeft;
        if (loopsLeft == 0 || steps.empty()) return true;
        stepIndex = 0;
        remaining = -1;
      }
      auto& s = steps[stepIndex];
      if (s.kind == TimedSequence::Step::Wait) {
        if (remaining < 0) remaining = s.seconds;
        if (budget < remaining) {
          remaining -= budget;
          return false;
        }
        // Time left over from a wait goes to the next steps. With waits of 0.5 and 0.3 and a dt of
        // 0.6, the first wait ends and the second has 0.2 left.
        budget -= remaining;
        remaining = -1;
        ++stepIndex;
      } else if (s.kind == TimedSequence::Step::Call) {
        ++stepIndex;
        auto fn = s.call;
        fn();
        if (OwnerGone()) return true;
      } else {
        // An unmet condition is asked again on the next run; once met, the script goes on at once
        // with the budget it still has.
        if (!s.until()) return false;
        ++stepIndex;
      }
    }
    return true;
  }
};

void TimerHandle::Cancel() {
  // The item stays in the runner's list until the next Sweep; an expired handle does nothing.
  if (auto i = item_.lock()) i->cancelled = true;
}
void TimerHandle::Pause() {
  if (auto i = item_.lock()) i->paused = true;
}
void TimerHandle::Resume() {
  if (auto i = item_.lock()) i->paused = false;
}
bool TimerHandle::Active() const {
  auto i = item_.lock();
  return i && !i->cancelled && !i->OwnerGone();
}

TimerHandle TimerRunner::Add(std::shared_ptr<TimerItem> item) {
  items_.push_back(item);
  return TimerHandle(item);
}

namespace {
std::shared_ptr<TimerItem> Make(TimerItem::Kind kind, const TimeOwner& owner) {
  auto i = std::make_shared<TimerItem>();
  i->kind = kind;
  if (Node* n = owner.node()) {
    i->owner = NodeRef(n);
    i->hasOwner = true;
  }
  return i;
}

// Runs with its owner: a gone owner ends it at once, so nothing it holds is ever called.
TimerHandle Start(std::shared_ptr<TimerItem> i, const TimeOwner& owner) {
  owner.Adopt(i);
  return Scheduler::Current().Add(std::move(i));
}
}  // namespace

TimerHandle Scheduler::Delay(TimeOwner owner, float seconds, std::function<void()> fn) {
  auto i = Make(TimerItem::Delay, owner);
  i->remaining = seconds;
  i->call = std::move(fn);
  return Start(i, owner);
}

TimerHandle Scheduler::Repeat(TimeOwner owner, float firstDelay, float period, std::function<void()> fn) {
  auto i = Make(TimerItem::Repeat, owner);
  i->remaining = firstDelay;
  // The floor keeps the catch-up loop in UpdateTimers finite, since a zero period would never
  // raise the remaining time.
  i->period = std::max(period, 1e-4f);
  i->call = std::move(fn);
  return Start(i, owner);
}

TimerHandle Scheduler::EveryFrame(TimeOwner owner, std::function<void(float)> fn) {
  auto i = Make(TimerItem::Frame, owner);
  i->tick = std::move(fn);
  return Start(i, owner);
}

TimerHandle Scheduler::FixedStep(TimeOwner owner, std::function<void(float)> fn) {
  auto i = Make(TimerItem::Fixed, owner);
  i->tick = std::move(fn);
  return Start(i, owner);
}

void TimerRunner::Sweep() {
  auto& v = items_;
  v.erase(std::remove_if(v.begin(), v.end(), [](auto& i) { return i->cancelled || i->OwnerGone(); }),
          v.end());
}

template <typename F>
void TimerRunner::ForEach(int a, int b, F&& f) {
  // Callbacks may add timers (they go to the end, for the next walk), cancel them or clear the
  // list (every timer it held is ended, so the walk stops). Each item is held while it runs.
  const size_t n = items_.size();
  const uint64_t clears = clears_;
  for (size_t k = 0; k < n && clears == clears_; ++k) {
    std::shared_ptr<TimerItem> i = items_[k];
    if (i->kind != a && i->kind != b) continue;
    if (i->cancelled || i->OwnerGone() || i->paused) continue;
    TimerItem::Busy busy(*i);
    f(*i);
  }
}

void TimerRunner::UpdateFrameCallbacks(float dt) {
  ForEach(TimerItem::Frame, TimerItem::Frame, [dt](TimerItem& i) { i.tick(dt); });
  Sweep();
}

void TimerRunner::UpdateTimers(float dt) {
  ForEach(TimerItem::Delay, TimerItem::Repeat, [dt](TimerItem& i) {
    i.remaining -= dt;
    if (i.kind == TimerItem::Delay) {
      if (i.remaining <= 1e-6f) {
        i.cancelled = true;
        auto fn = std::move(i.call);
        fn();
      }
      return;
    }
    // A long frame may owe several calls of a repeating timer. Called in place: while it runs the
    // item is busy, so ending it from inside keeps the function until the call returns.
    while (i.remaining <= 1e-6f && !i.cancelled && !i.OwnerGone() && !i.paused) {
      i.remaining += i.period;
      i.call();
    }
  });
  ForEach(TimerItem::Script, TimerItem::Script, [dt](TimerItem& i) {
    if (i.RunScript(dt)) i.cancelled = true;
  });
  Sweep();
}

void TimerRunner::UpdateFixed(float dt) {
  ForEach(TimerItem::Fixed, TimerItem::Fixed, [dt](TimerItem& i) { i.tick(dt); });
  Sweep();
}

int TimerRunner::CancelAll(const Node* owner) {
  int n = 0;
  for (auto& i : items_)
    if (i->hasOwner && i->owner.get() == owner && !i->cancelled) {
      i->cancelled = true;
      ++n;
    }
  return n;
}

void TimerRunner::Clear() {
  ++clears_;
  auto all = std::move(items_);
  items_.clear();
  for (auto& i : all) i->End();
}

size_t TimerRunner::ActiveCount() const {
  size_t n = 0;
  for (auto& i : items_)
    if (!i->cancelled && !i->OwnerGone()) ++n;
  return n;
}

TimerRunner& Scheduler::Current() {
  if (Engine* e = Engine::Current()) return e->timers();
  return Detached();
}

TimerRunner& Scheduler::Detached() {
  static TimerRunner* detached = new TimerRunner;  // never destroyed: items may outlive other statics
  return *detached;
}

int Scheduler::CancelAll(const Node* owner) { return Current().CancelAll(owner); }
void Scheduler::Clear() { Current().Clear(); }
size_t Scheduler::ActiveCount() { return Current().ActiveCount(); }

TimedSequence& TimedSequence::Wait(float seconds) {
  steps_.push_back({Step::Wait, seconds, nullptr, nullptr});
  return *this;
}
TimedSequence& TimedSequence::Call(std::function<void()> fn) {
  steps_.push_back({Step::Call, 0, std::move(fn), nullptr});
  return *this;
}
TimedSequence& TimedSequence::WaitUntil(std::function<bool()> condition) {
  steps_.push_back({Step::Until, 0, nullptr, std::move(condition)});
  return *this;
}
TimedSequence& TimedSequence::Loop(int times) {
  loops_ = times;
  return *this;
}

TimerHandle TimedSequence::Start(TimeOwner owner) {
  auto i = Make(TimerItem::Script, owner);
  // The steps are copied, so the same sequence can be started again.
  i->steps = steps_;
  i->loopsLeft = loops_;
  i->remaining = -1;
  // Added before its first run, so a leading call that ends the owner already reaches this item.
  auto h = tw::Start(i, owner);
  // Leading calls run now, as a coroutine runs up to its first wait.
  if (i->RunScript(0)) i->cancelled = true;
  return h;
}

}  // namespace tw
