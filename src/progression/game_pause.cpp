// Pause screen.
#include "progression/game_pause.h"

#include <algorithm>

#include "core/outer_screens.h"
#include "platform/localization.h"
#include "platform/templates.h"
#include "progression/maps/map_manager.h"
#include "progression/result_screen_util.h"
#include "services/event_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {

using namespace result_ui;

// Runs the pause card: Awake attaches the four button handlers, and Start puts the current level's
// title in the heading. Without a skin list, Awake also hides the theme button and shortens the
// card to match. Continue, restart and home share leaving_, so one way out shuts off the others.
// The theme button leaves that flag alone and opens the skin list without closing the card.
void GamePause::Bind(Binder& b) {
  b("levelText", levelText);
  b("closeBtn", closeBtn);
  b("restartBtn", restartBtn);
  b("themeBtn", themeBtn);
  b("homeBtn", homeBtn);
}

void GamePause::Awake() {
  OnClick(closeBtn, [this] { PressClose(); });
  OnClick(restartBtn, [this] { PressRestart(); });
  OnClick(themeBtn, [this] { PressTheme(); });
  OnClick(homeBtn, [this] { PressHome(); });
  // A button that could open nothing is left out while the game ships no skin list.
  Node* theme = themeBtn.get();
  if (!theme || OuterScreens::Get().skinList) return;
  theme->SetActive(false);
  // The card closes up around the remaining buttons.
  Node* column = theme->parent();
  float gap = column && column->layout ? column->layout->spacing : 0.f;
  // One child fewer also means one gap fewer: a button 100 high with a spacing of 20 takes 120 off
  // the card.
  node()->size.y -= theme->RectSize().y + gap;
}

void GamePause::Start() {
  SetText(levelText, Localization::Get("Level") + MapManager::instance().CurrentLevelTitle());
}

void GamePause::PressClose() {
  if (leaving_) return;
  // Set before the close, so a second tap neither closes nor tracks again.
  leaving_ = true;
  if (PopUpManager::instance()) CloseGamePause();
  EventManager::Track("pause_click_continue");
}

void GamePause::PressRestart() {
  if (LeaveOnce(leaving_, LeaveTo::Restart, &CloseGamePause)) EventManager::Track("pause_click_restart");
}

void GamePause::PressTheme() {
  if (PopUpManager::instance()) OuterScreens::Open(OuterScreens::Get().skinList);
}

void GamePause::PressHome() {
  if (LeaveOnce(leaving_, LeaveTo::Home, &CloseGamePause)) EventManager::Track("pause_click_home");
}

void ShowGamePause() { PopUpManager::Show<GamePause>(); }
void CloseGamePause() { PopUpManager::Close<GamePause>(); }

}  // namespace tw
