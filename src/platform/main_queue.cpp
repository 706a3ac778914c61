#include "platform/main_queue.h"

#include <mutex>
#include <vector>

namespace tw {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
// Main thread only: the storage of the list drained last, handed back to the queue by the next
// drain, so that a frame with or without posts allocates nothing once both have grown.
std::vector<std::function<void()>> g_spare;
}  // namespace

void MainQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(fn));
}

int MainQueue::Drain() {
  std::vector<std::function<void()>> work = std::move(g_spare);
  {
    std::lock_guard lock(g_mutex);
    if (g_queue.empty()) {
      g_spare = std::move(work);
      return 0;
    }
    work.swap(g_queue);
  }
  // Posts made while these run wait for the next drain.
  for (auto& fn : work) fn();
  const int ran = static_cast<int>(work.size());
  work.clear();
  // A drain from inside one of them may have left its own storage here: keep the larger.
  if (work.capacity() > g_spare.capacity()) g_spare = std::move(work);
  return ran;
}

int MainQueue::Pending() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_queue.size());
}

}  // namespace tw
