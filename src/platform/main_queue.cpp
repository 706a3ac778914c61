/*
 * Holds posted callbacks in a mutex-guarded queue until Drain takes the whole batch and runs it in
 * posting order.
 */
#include "platform/main_queue.h"

#include <deque>
#include <mutex>

namespace tw {
namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;
}  // namespace

void MainQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(fn));
}

int MainQueue::Drain() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(g_mutex);
    // Callbacks run outside the lock, so one may call Post; its work waits for the next Drain.
    work.swap(g_queue);
  }
  for (auto& fn : work) fn();
  return static_cast<int>(work.size());
}

int MainQueue::Pending() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_queue.size());
}

}  // namespace tw
