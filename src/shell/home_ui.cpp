// Home page.
#include "shell/home_ui.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "progression/map_manager.h"
#include "services/event_manager.h"

namespace tw {

void HomeUI::Bind(Binder& b) {
  b("levelText", levelText);
  b("mapText", mapText);
  b("playBtn", playBtn);
}

void HomeUI::Awake() {
  // A page that fails to register gets neither the button handler nor the listener.
  if (!RegisterSingleton()) return;
  if (Node* p = playBtn.get())
    if (p->button) p->button->AddListener([this] { PressPlay(); });
  // Covers a level change while the page is showing; OnEnable refreshes it whenever it is enabled.
  Listen(GameManager::OnMaxLevelChange, [this] { RefreshUI(); });
}

void HomeUI::RefreshUI() {
  auto& maps = MapManager::instance();
  // Only the node is tested, so both bound nodes must carry a text component.
  if (Node* t = levelText.get()) t->text->value = Localization::Get("Level") + maps.MaxLevelTitle();
  if (Node* t = mapText.get()) t->text->value = maps.NowMapName();
}

void HomeUI::PressPlay() {
  // Tracked before the start, so the press counts even without a game manager.
  EventManager::Track("home_click_play");
  if (GameManager* gm = GameManager::instance()) gm->GameStartMax();
}

}  // namespace tw
