// Alert cards.
#include "shell/alert.h"

#include "platform/screen_helpers.h"
#include "shell/pop_up_manager.h"

namespace tw {
using ui::OnClick;

// Connects three cards to their scene nodes and lets PopUpManager show, fill and close them. The
// Show methods return the card so that the caller can add its own button action, and each
// PressClose goes back through the manager, which may be absent.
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
  // Only cancel gets a listener; confirm does nothing until the caller adds one.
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

Alert* PopUpManager::ShowAlert(const std::string& text) {
  Alert* a = ShowCardOf<Alert>(alert);
  // The text is set on each show, replacing that of the previous notice. A null card is returned
  // as it is, so callers must check before adding an action.
  if (a) ui::SetText(a->alertText, text);
  return a;
}
void PopUpManager::CloseAlert() { CloseCard(alert); }

Alert2* PopUpManager::ShowAlert2(const std::string& desc, const std::string& title) {
  Alert2* a = ShowCardOf<Alert2>(alert2);
  if (a) {
    ui::SetText(a->desc, desc);
    ui::SetText(a->title, title);
  }
  return a;
}
void PopUpManager::CloseAlert2() { CloseCard(alert2); }

Alert3* PopUpManager::ShowAlert3(const std::string& desc, const std::string& title) {
  Alert3* a = ShowCardOf<Alert3>(alert3);
  if (a) {
    ui::SetText(a->desc, desc);
    ui::SetText(a->title, title);
  }
  return a;
}
void PopUpManager::CloseAlert3() { CloseCard(alert3); }

}  // namespace tw
