// Alert cards.
#include "shell/ui/alert.h"

#include "platform/screen_helpers.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
using ui::OnClick;

// Fills and closes three kinds of pop-up card. Each show function asks PopUpManager for a card,
// writes its texts and hands back the controller; a card's own closing button goes through the
// matching close function, which picks the card by type and not by instance.
void Alert::Bind(Binder& b) {
  b("alertText", alertText);
  b("okBtn", okBtn);
}

void Alert::Awake() {
  OnClick(okBtn, [this] { PressClose(); });
}

void Alert::PressClose() { CloseAlert(); }

void Alert2::Bind(Binder& b) {
  b("title", title);
  b("desc", desc);
  b("confirmBtn", confirmBtn);
  b("cancelBtn", cancelBtn);
}

void Alert2::Awake() {
  OnClick(cancelBtn, [this] { PressClose(); });
}

void Alert2::PressClose() { CloseAlert2(); }

void Alert3::Bind(Binder& b) {
  b("title", title);
  b("desc", desc);
  b("confirmBtn", confirmBtn);
}

void Alert3::Awake() {
  OnClick(confirmBtn, [this] { PressClose(); });
}

void Alert3::PressClose() { CloseAlert3(); }

Alert* ShowAlert(const std::string& text) {
  Alert* a = PopUpManager::Show<Alert>();
  // Without a card the text is skipped and the caller receives the null, so it must check before
  // touching okBtn.
  if (a) ui::SetText(a->alertText, text);
  return a;
}
void CloseAlert() { PopUpManager::Close<Alert>(); }

// The body comes first and the title second; both are strings, so swapped arguments still compile.
Alert2* ShowAlert2(const std::string& desc, const std::string& title) {
  Alert2* a = PopUpManager::Show<Alert2>();
  if (a) {
    ui::SetText(a->desc, desc);
    ui::SetText(a->title, title);
  }
  return a;
}
void CloseAlert2() { PopUpManager::Close<Alert2>(); }

Alert3* ShowAlert3(const std::string& desc, const std::string& title) {
  Alert3* a = PopUpManager::Show<Alert3>();
  if (a) {
    ui::SetText(a->desc, desc);
    ui::SetText(a->title, title);
  }
  return a;
}
void CloseAlert3() { PopUpManager::Close<Alert3>(); }

}  // namespace tw
