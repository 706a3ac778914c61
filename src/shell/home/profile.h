// The player's profile card and the two small sign-in cards (the invitation and the sign-out).
#pragma once
#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

// The player's card. It claims its singleton place in Awake and gives it back in OnDestroy, and it
// keeps no copy of the player's data: texts and pictures are filled from the user record and the
// managers.
class Profile : public ScreenSingleton<Profile> {
 public:
  static constexpr const char* kPopUp = "Profile";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef avatar, frame, username, starCount, trophyCount, recallCount, autotipCount, exchangeCount,
      ticketCount;
  // The texts on the two sign-in buttons.
  NodeRef fbBtnText, iosBtnText;
  NodeRef andriodBtn;  // the social sign-in button
  NodeRef iosBtn;      // the platform sign-in button

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void RefreshAvatar();
  // Depends on andriodBtn already being shown or hidden.
  void CheckShowLoginBtn();
  void PressAttire();
  void PressFbBtn();
  void PressIOSBtn();
  void PressClose();

 private:
  // Bound as optional: a template may leave them out.
  NodeRef attireBtn_, closeBtn_;
};

// The invitation to sign in. It holds no state; accepting and declining both close it and differ
// in the login call and the tracked event.
class FbBindTip : public Behaviour {
 public:
  static constexpr const char* kPopUp = "FbBindTip";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  void Bind(Binder& b) override;
  void Awake() override;
  void PressBind();
  void PressClose();

 private:
  NodeRef bindBtn_, closeBtn_;
};

// The sign-out card for both kinds of account. Title and action are each chosen from the login
// flags, with the social account first.
class FbLogout : public Behaviour {
 public:
  static constexpr const char* kPopUp = "FbLogout";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef title;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressLogout();
  void PressClose();

 private:
  NodeRef logoutBtn_, closeBtn_;
};

void RegisterProfileControllers();

// Opening and closing its pop-ups.
void ShowFbBindTip();
void CloseFbBindTip();
void ShowFbLogout();
void CloseFbLogout();
void ShowProfile();
void CloseProfile();

}  // namespace tw
