#include "platform/engine_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/main_queue.h"
#include "platform/singleton.h"

namespace tw {
namespace {
// Other threads read it too (their log lines reach no piece, but a worker may ask for one).
std::atomic<EngineState*> g_current{nullptr};
std::atomic<size_t> g_slots{0};

}  // namespace

EngineState::EngineState() = default;
EngineState::EngineState(ProcessTag) : process_(true) {}

EngineState& EngineState::Process() {
  static EngineState state{ProcessTag{}};
  return state;
}

EngineState::~EngineState() {
  // Current while it goes, so that what its pieces do on their way out reaches this state.
  Scope scope(*this);
  // At exit the process's own state drops what is left, as the run ends anyway.
  if (!process_)
    while (MainQueue::Drain() > 0) {
    }
  // The managers first, newest first, as a run's end closes them; then whatever else remains.
  Singletons::ResetAll();
  // A piece's destructor may make another (a manager asking for one on its way out): it goes too.
  for (;;) {
    std::unique_ptr<Piece> last;
    {
      std::lock_guard lock(mutex_);
      if (order_.empty()) break;
      const size_t slot = order_.back();
      order_.pop_back();
      last.reset(pieces_[slot].exchange(nullptr, std::memory_order_acq_rel));
    }
    last.reset();
  }
}

EngineState& EngineState::Current() {
  EngineState* s = g_current.load(std::memory_order_relaxed);
  return s ? *s : Process();
}

size_t EngineState::NextSlot() {
  const size_t slot = g_slots.fetch_add(1);
  if (slot >= kSlots) {
    std::fprintf(stderr, "engine state: more than %zu kinds of piece (raise kSlots)\n", kSlots);
    std::abort();
  }
  return slot;
}

EngineState::Piece* EngineState::Add(size_t slot, std::unique_ptr<Piece> made) {
  std::lock_guard lock(mutex_);
  if (Piece* p = pieces_[slot].load(std::memory_order_acquire)) return p;  // another thread was first
  order_.push_back(slot);
  Piece* p = made.release();
  pieces_[slot].store(p, std::memory_order_release);
  return p;
}

EngineState::Scope::Scope(EngineState& state) : previous_(g_current.exchange(&state)) {}
EngineState::Scope::~Scope() { g_current.store(previous_); }

}  // namespace tw
