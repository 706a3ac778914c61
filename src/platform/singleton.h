// The single-instance convention of the managers: X::instance() answers the one object of type X,
// created on first use and kept for the whole run. Each engine state has its own.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine_state.h"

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
  struct Registered {
    std::vector<std::function<void()>> resets;
  };
  static std::vector<std::function<void()>>& Resets() {
    return EngineState::Current().Get<Registered>().resets;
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
  struct Held {
    std::unique_ptr<T> object;
  };
  static std::unique_ptr<T>& Slot() { return EngineState::Current().Get<Held>().object; }
};

}  // namespace tw
