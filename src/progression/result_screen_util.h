// Small helpers shared by the result, chest and pause screens.
#pragma once
#include <functional>
#include <string>

#include "core/game_manager.h"
#include "platform/scene.h"
#include "shell/pop_up_manager.h"

namespace tw::result_ui {

inline void OnClick(const NodeRef& ref, std::function<void()> fn) {
  if (Node* n = ref.get())
    if (n->button) n->button->AddListener(std::move(fn));
}

inline void SetText(const NodeRef& ref, const std::string& value) {
  if (Node* n = ref.get())
    if (n->text) n->text->value = value;
}

inline void SetActive(const NodeRef& ref, bool active) {
  if (Node* n = ref.get()) n->SetActive(active);
}

inline GameManager* Game() { return GameManager::HasInstance() ? GameManager::instance() : nullptr; }

inline PopUpManager* PopUps() {
  GameManager* gm = Game();
  return gm ? gm->popUpManager() : PopUpManager::instance();
}

// A result variant with a medium rectangle under it is drawn smaller so that both fit.
constexpr float kMrecScreenScale = 0.94f;

}  // namespace tw::result_ui
