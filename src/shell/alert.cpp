// Alert cards.
#include "shell/alert.h"

#include "shell/pop_up_manager.h"

namespace tw {
namespace {

void OnClick(const NodeRef& ref, std::function<void()> fn) {
  if (Node* n = ref.get())
    if (n->button) n->button->AddListener(std::move(fn));
}

}  // namespace

void Alert::Bind(Binder& b) {
  b("alertText", alertText);
  b("okBtn", okBtn);
}

void Alert::Awake() {
  OnClick(okBtn, [this] { PressClose(); });
}

void Alert::PressClose() {
  if (PopUpManager* pm = PopUpManager::instance()) pm->CloseAlert();
}

void Alert2::Bind(Binder& b) {
  b("title", title);
  b("desc", desc);
  b("confirmBtn", confirmBtn);
  b("cancelBtn", cancelBtn);
}

void Alert2::Awake() {
  OnClick(cancelBtn, [this] { PressClose(); });
}

void Alert2::PressClose() {
  if (PopUpManager* pm = PopUpManager::instance()) pm->CloseAlert2();
}

void Alert3::Bind(Binder& b) {
  b("title", title);
  b("desc", desc);
  b("confirmBtn", confirmBtn);
}

void Alert3::Awake() {
  OnClick(confirmBtn, [this] { PressClose(); });
}

void Alert3::PressClose() {
  if (PopUpManager* pm = PopUpManager::instance()) pm->CloseAlert3();
}

}  // namespace tw
