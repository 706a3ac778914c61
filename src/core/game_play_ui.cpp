// Level screen controls.
#include "core/game_play_ui.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "progression/map_manager.h"

namespace tw {

void GamePlayUI::Bind(Binder& b) {
  b("title", title);
  b("restartBtn", restartBtn);
  b("homeBtn", homeBtn);
}

void GamePlayUI::Awake() {
  if (Node* r = restartBtn.get())
    r->button->AddListener([] {
      if (GameManager* gm = GameManager::instance()) gm->ResetGame();
    });
  if (Node* h = homeBtn.get())
    h->button->AddListener([] {
      if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
    });
}

void GamePlayUI::RefreshUI() {
  if (Node* t = title.get()) t->text->value = Localization::Get("Level") + MapManager::instance().CurrentLevelTitle();
}

}  // namespace tw
