// The analytics events sent so far, by name: for fixtures with or without a booted game.
#pragma once
#include <string>

#include "services/event_manager.h"

namespace tw::testing {

// How many events of that name were sent, and the latest one (nullptr when none).
inline int Count(const std::string& name) {
  int n = 0;
  for (const TrackedEvent& e : EventManager::Sent()) n += e.name == name;
  return n;
}
inline const TrackedEvent* Last(const std::string& name) {
  const TrackedEvent* out = nullptr;
  for (const TrackedEvent& e : EventManager::Sent())
    if (e.name == name) out = &e;
  return out;
}

}  // namespace tw::testing
