// Settings card.
#include "shell/home/settings_ui.h"

#include "modes/push_game_play.h"
#include "platform/app_settings.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "services/app_info.h"
#include "shell/home/skin_list.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
// A short name for the click helper. An auto constant can be initialised only from a single
// function or object, so ui::OnClick must not become an overload set.
constexpr auto OnPress = ui::OnClick;

void Settings::Bind(Binder& b) {
  b("rateBtn", rateBtn);
  b("termsBtn", termsBtn);
  b("policyBtn", policyBtn);
  b("feedbackBtn", feedbackBtn);
  b.Optional("themeBtn", themeBtn);
  b.Optional("pushBtn", pushBtn);
  b("closeBtn", closeBtn);
}

void Settings::Awake() {
  OnPress(rateBtn, [this] { PressRate(); });
  OnPress(termsBtn, [this] { PressTerms(); });
  OnPress(policyBtn, [this] { PressPolicy(); });
  OnPress(feedbackBtn, [this] { PressFeedback(); });
  OnPress(themeBtn, [this] { PressTheme(); });
  OnPress(closeBtn, [this] { PressClose(); });
#ifndef NDEBUG
  // A try-out screen for developers: release builds do not offer it.
  ui::SetActive(pushBtn, true);
  // Wired inside the same debug block that shows the button, so a release build leaves it as the
  // template has it, without a handler.
  OnPress(pushBtn, [this] { PressPush(); });
#endif
}

std::string Settings::StorePageLink() {
  // The store page is addressed by the package id: "{0}" in the configured address.
  return FormatText(AppSettings::StoreUrl(), {HttpClient::Escape(AppSettings::AppBundleId())});
}

// The four line breaks leave room for the player's message above a rule of 21 dashes; the device
// facts follow below it. The text is plain here: FeedbackLink does the escaping.
std::string Settings::FeedbackBody() {
  const AppInfo& info = AppInfo::instance();
  return "\n\n\n\n" + std::string(21, '-') + "\n" + "System: " + Device::Platform() + "\n" +
         "Device: " + Device::Model() + "\n" + "DeviceId: " + info.kDeviceMd5 + "\n" +
         "Version: " + info.kAppVersion + "\n";
}

// Subject and body are escaped separately, after they are put together, so their line breaks,
// brackets and blanks cannot break up the link, while the "?", "&" and "=" that structure it stay
// bare. The mail address goes in as configured.
std::string Settings::FeedbackLink() {
  std::string subject = "[" + Device::ProductName() + "] Feedback";
  // Percent-encoding writes blanks as %20: mail programs would show a '+' literally.
  return "mailto:" + AppSettings::MailUrl() + "?subject=" + HttpClient::Escape(subject) +
         "&body=" + HttpClient::Escape(FeedbackBody());
}

// Like the three openers below, this leaves the card open, so the player finds it again on
// returning.
void Settings::PressRate() { Device::OpenURL(StorePageLink()); }
void Settings::PressTerms() { Device::OpenURL(AppSettings::TermsUrl()); }
void Settings::PressPolicy() { Device::OpenURL(AppSettings::PrivacyUrl()); }
void Settings::PressFeedback() { Device::OpenURL(FeedbackLink()); }

void Settings::PressTheme() { ShowSkinList(); }

// The card is closed first, whether or not the mode can open. The mode then needs a running
// engine, and the Find test keeps a second instance from being opened on top of an existing one.
// No member is used after the close.
void Settings::PressPush() {
  PressClose();
  Engine* e = Engine::Current();
  if (e && !PushGamePlay::Find()) PushGamePlay::Open(e->scene().root());
}

void Settings::PressClose() { CloseSettings(); }

void ShowSettings() { PopUpManager::Show<Settings>(); }
void CloseSettings() { PopUpManager::Close<Settings>(); }

}  // namespace tw
