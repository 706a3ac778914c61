// Small helpers shared by the result, chest and pause screens.
#pragma once
#include <functional>
#include <string>

#include "core/game_manager.h"
#include "platform/scene.h"
#include "platform/screen_helpers.h"

namespace tw::result_ui {

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

inline GameManager* Game() { return GameManager::HasInstance() ? GameManager::instance() : nullptr; }

// A result or pause screen's leave, once: the game leaves the level, then the screen's pop-up closes.
// False when it had left already (the caller then sends no event).
inline bool LeaveOnce(bool& leaving, LeaveTo to, void (*close)()) {
  if (leaving) return false;
  leaving = true;
  if (GameManager* gm = Game()) gm->LeaveLevel(to);
  close();
  return true;
}

// A result variant with a medium rectangle under it is drawn smaller so that both fit.
constexpr float kMrecScreenScale = 0.94f;

}  // namespace tw::result_ui
