// The small calls every screen controller makes on its bound nodes; each does nothing when the node
// is gone or lacks the component, so a screen never checks twice.
#pragma once
#include <functional>
#include <string>

#include "platform/scene.h"

namespace tw::ui {

inline void SetText(const NodeRef& ref, const std::string& value) {
  if (Node* n = ref.get(); n && n->text) n->text->value = value;
}

inline void SetSprite(const NodeRef& ref, const std::string& sprite) {
  if (Node* n = ref.get(); n && n->picture) n->picture->sprite = sprite;
}

inline void OnClick(const NodeRef& ref, std::function<void()> fn) {
  if (Node* n = ref.get(); n && n->button) n->button->AddListener(std::move(fn));
}

inline void SetActive(const NodeRef& ref, bool active) {
  if (Node* n = ref.get()) n->SetActive(active);
}

}  // namespace tw::ui
