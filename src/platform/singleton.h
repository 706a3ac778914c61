// The single-instance convention of the managers: X::instance() answers the one object of type X,
// created on first use and kept for the whole run.
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace tw {

// Every run-long manager registers here so that tests can start each case from fresh managers.
class Singletons {
 public:
  static void Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }
  // Destroys all managers, newest first.
  static void ResetAll() {
    auto resets = std::move(Resets());
    Resets().clear();
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
  }

 private:
  static std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> r;
    return r;
  }
};

// For managers that are plain objects (not attached to a screen node). Screen-bound managers that
// are replaced with every level screen use the scene's behaviour singleton instead.
template <typename T>
class Singleton {
 public:
  static T& instance() {
    if (!Slot()) {
      Slot() = std::make_unique<T>();
      Singletons::Register([] { Slot().reset(); });
    }
    return *Slot();
  }
  static bool HasInstance() { return static_cast<bool>(Slot()); }

 protected:
  Singleton() = default;

 private:
  static std::unique_ptr<T>& Slot() {
    static std::unique_ptr<T> slot;
    return slot;
  }
};

}  // namespace tw
