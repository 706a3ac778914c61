// A fresh engine state, current while it lives: a test starts with no managers, no settings, no
// parsed templates, the system's clock and the default folders, and leaves nothing behind for the
// next test in the same process.
#pragma once
#include "platform/engine_state.h"

namespace tw::testing {

class FreshEngineState {
 public:
  FreshEngineState() = default;
  FreshEngineState(const FreshEngineState&) = delete;
  FreshEngineState& operator=(const FreshEngineState&) = delete;

 private:
  EngineState state_;
  EngineState::Scope current_{state_};  // goes first; the state is current again while it ends
};

}  // namespace tw::testing
