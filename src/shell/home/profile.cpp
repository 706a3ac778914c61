// Profile card, sign-in invitation and sign-out card.
#include "shell/home/profile.h"

#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/game_user_data.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "shell/home/attire.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

// A reference to the live record, not a copy, so each call reads the player's state as it is at
// that moment.
const UserData& User() { return GameUserData::instance().data; }
std::string ShownName() { return User().myInfo.Name.empty() ? "Me" : User().myInfo.Name; }

}  // namespace

// ---- Profile ---------------------------------------------------------------------------------

void Profile::Bind(Binder& b) {
  b("avatar", avatar);
  b.Optional("frame", frame);
  b("username", username);
  b("starCount", starCount);
  b("trophyCount", trophyCount);
  b("recallCount", recallCount);
  b("autotipCount", autotipCount);
  b("exchangeCount", exchangeCount);
  b("ticketCount", ticketCount);
  b("fbBtnText", fbBtnText);
  b("iosBtnText", iosBtnText);
  b("andriodBtn", andriodBtn);
  b("iosBtn", iosBtn);
  b.Optional("attireBtn", attireBtn_);
  b.Optional("closeBtn", closeBtn_);
}

// Registration comes first: when it is refused, the method returns before wiring a button, filling
// a text or subscribing. The counts are written once, here, so they show the state at opening.
// Only the name, the button texts, the avatar and the frame follow later events, through the two
// subscriptions at the end.
void Profile::Awake() {
  if (!RegisterSingleton()) return;
  OnClick(andriodBtn, [this] { PressFbBtn(); });
  OnClick(iosBtn, [this] { PressIOSBtn(); });
  OnClick(attireBtn_, [this] { PressAttire(); });
  OnClick(closeBtn_, [this] { PressClose(); });
  // This build offers the social sign-in only.
  SetActive(andriodBtn, true);
  // The visibility of both buttons must be settled before CheckShowLoginBtn runs below, because
  // that method looks at whether the social button is active to choose which text gets the "not
  // signed in" tip.
  SetActive(iosBtn, false);
  const UserData& u = User();
  SetText(username, ShownName());
  // The star total comes from the map progress; the other figures are read from the user record.
  SetText(starCount, std::to_string(MapManager::instance().AllStarCount()));
  SetText(trophyCount, std::to_string(u.battleInfo.rankScore));
  SetText(recallCount, std::to_string(u.recallCount));
  SetText(autotipCount, std::to_string(u.autoTipCount));
  SetText(exchangeCount, std::to_string(u.exchangeCount));
  SetText(ticketCount, std::to_string(u.battleInfo.battleTicket));
  RefreshAvatar();
  CheckShowLoginBtn();
  Listen(GameUserData::OnLoginStatusUpdated, [this] { CheckShowLoginBtn(); });
  Listen(AvatarManager::OnAvatarChange, [this] { RefreshAvatar(); });
}

void Profile::OnDestroy() { UnregisterSingleton(); }

// Picture and frame are handled independently, so a template without a frame still gets its
// avatar. Awake calls this too, so opening the card already sends one tracking event, and each
// avatar change sends another.
void Profile::RefreshAvatar() {
  if (Node* a = avatar.get(); a && a->picture)
    a->picture->sprite = AvatarManager::AvatarSprite(User().myInfo.Avatar);
  if (Node* f = frame.get(); f && f->picture)
    f->picture->sprite = AvatarManager::FrameSprite(User().myInfo.Frame);
  EventManager::Track("profile_refresh_avatar");
}

// Runs on opening and on each login update. The name is written again because signing in or out
// may change it. One call then writes one button text: a social login wins over an Apple login,
// and with neither, the tip goes to the social button if it is active, otherwise to the platform
// button. With both flags set, only fbBtnText changes.
void Profile::CheckShowLoginBtn() {
  SetText(username, ShownName());
  const UserData& u = User();
  Node* fb = andriodBtn.get();
  if (u.isLogged)
    SetText(fbBtnText, Localization::Get("Profile.FbLoggedTip"));
  else if (u.isAppleLogged)
    SetText(iosBtnText, Localization::Get("Profile.AppleLoggedTip"));
  else if (fb && fb->activeSelf())
    SetText(fbBtnText, Localization::Get("Profile.FbNotLoginTip"));
  else
    SetText(iosBtnText, Localization::Get("Profile.AppleNotLoginTip"));
}

void Profile::PressAttire() { ShowAttire(); }

// The flag is read at the press, so the same button signs in or offers to sign out. This method
// doesn't touch the text: that changes when OnLoginStatusUpdated reaches CheckShowLoginBtn.
void Profile::PressFbBtn() {
  if (!User().isLogged)
    GameUserData::instance().LoginFacebook();
  else
    ShowFbLogout();
}

// Tests the Apple flag instead of the social one, but opens the same sign-out card, which works
// out from the flags which account it is for.
void Profile::PressIOSBtn() {
  if (!User().isAppleLogged)
    GameUserData::instance().LoginIOS();
  else
    ShowFbLogout();
}

void Profile::PressClose() { CloseProfile(); }

void ShowProfile() { PopUpManager::Show<Profile>(); }
void CloseProfile() { PopUpManager::Close<Profile>(); }

// ---- FbBindTip -------------------------------------------------------------------------------

void FbBindTip::Bind(Binder& b) {
  b("bindBtn", bindBtn_);
  b.Optional("closeBtn", closeBtn_);
}

void FbBindTip::Awake() {
  OnClick(bindBtn_, [this] { PressBind(); });
  OnClick(closeBtn_, [this] { PressClose(); });
}

// Starts the login and closes the card without waiting for the outcome. After the close only a
// static tracking call follows, so nothing here depends on the card still existing; keep it that
// way when adding steps.
void FbBindTip::PressBind() {
  GameUserData::instance().LoginFacebook();
  CloseFbBindTip();
  EventManager::TrackWithLevel("fb_bind_tip_click_bind");
}

void FbBindTip::PressClose() {
  CloseFbBindTip();
  EventManager::TrackWithLevel("fb_bind_tip_close");
}

void ShowFbBindTip() { PopUpManager::Show<FbBindTip>(); }
void CloseFbBindTip() { PopUpManager::Close<FbBindTip>(); }

// ---- FbLogout --------------------------------------------------------------------------------

void FbLogout::Bind(Binder& b) {
  b("title", title);
  b("logoutBtn", logoutBtn_);
  b.Optional("closeBtn", closeBtn_);
}

// With no login flag set, the title keeps the template's text.
void FbLogout::Awake() {
  OnClick(logoutBtn_, [this] { PressLogout(); });
  OnClick(closeBtn_, [this] { PressClose(); });
  const UserData& u = User();
  if (u.isAppleLogged) SetText(title, Localization::Get("Profile.IOSLoggedTip"));
  // Written second on purpose of precedence: if both flags are set, this title replaces the Apple
  // one and so agrees with PressLogout, which also prefers the social account.
  if (u.isLogged) SetText(title, Localization::Get("Profile.FbLoggedTip"));
}

// One press ends one login. With the social flag set it goes through LogoutFacebook; otherwise it
// calls LogoutSucces directly, which covers the Apple login. The card closes in both cases.
void FbLogout::PressLogout() {
  if (User().isLogged)
    GameUserData::instance().LogoutFacebook();
  else
    GameUserData::instance().LogoutSucces();
  CloseFbLogout();
}

void FbLogout::PressClose() { CloseFbLogout(); }

void ShowFbLogout() { PopUpManager::Show<FbLogout>(); }
void CloseFbLogout() { PopUpManager::Close<FbLogout>(); }

// The three names equal the kPopUp constants of their classes; change them together.
void RegisterProfileControllers() {
  Templates::RegisterController<Profile>("Profile");
  Templates::RegisterController<FbBindTip>("FbBindTip");
  Templates::RegisterController<FbLogout>("FbLogout");
}

}  // namespace tw
