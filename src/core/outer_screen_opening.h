// For the modules that fill in the openers of core/outer_screens.h.
#pragma once
#include <functional>

#include "core/outer_screens.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

// An entry that opens pop-up T with `show` (its forward, taking `args`) and answers whether it is open.
template <typename T, typename... A>
std::function<bool(A...)> Opening(void (*show)(A...)) {
  return [show](A... args) {
    show(args...);
    return PopUpManager::FindOpen<T>() != nullptr;
  };
}

}  // namespace tw
