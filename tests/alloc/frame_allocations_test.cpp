// The frame loop's own steps allocate nothing once warm: draining an empty or a busy main-thread
// queue, calling a repeating timer, walking tweens and timers. Counted by replacing the allocation
// functions of this program (its own executable, so the suite keeps the sanitizers' own).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/engine.h"
#include "platform/main_queue.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tw {
namespace {

TEST(FrameAllocationsTest, AWarmFrameAllocatesNothing) {
  Engine engine(nullptr);
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  Node* box = canvas->CreateChild("Box");
  // A repeating timer whose function is too big to sit inside std::function: copying it would
  // allocate twice (the function and its string) on every call.
  int repeats = 0, frames = 0, posted = 0;
  std::string label(64, 'x');
  Scheduler::Repeat(box, 0.f, 1.f / 60, [&repeats, label] { repeats += label.size() == 64; });
  Scheduler::EveryFrame(box, [&frames](float) { ++frames; });
  Tweens::LocalMove(box, {100, 0}, 100.f);
  auto frame = [&](bool post) {
    if (post) MainQueue::Post([&posted] { ++posted; });  // small enough to sit inside std::function
    engine.Frame(1.f / 60, false);
  };
  for (int i = 0; i < 10; ++i) frame(i % 2 == 0);  // warm: storage grows to its working size

  const long before = g_allocations.load();
  for (int i = 0; i < 120; ++i) frame(false);
  EXPECT_EQ(g_allocations.load() - before, 0) << "frames with nothing posted";
  const long beforePosts = g_allocations.load();
  for (int i = 0; i < 120; ++i) frame(true);
  EXPECT_EQ(g_allocations.load() - beforePosts, 0) << "frames with one post each";

  EXPECT_EQ(frames, 250);
  EXPECT_GE(repeats, 249);
  EXPECT_EQ(posted, 125);
}

}  // namespace
}  // namespace tw
