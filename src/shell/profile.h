// The player's profile card and the two small sign-in cards (the invitation and the sign-out).
#pragma once
#include "platform/scene.h"
#include "platform/scene_singleton.h"

namespace tw {

class Profile : public ScreenSingleton<Profile> {
 public:
  NodeRef avatar, frame, username, starCount, trophyCount, recallCount, autotipCount, exchangeCount,
      ticketCount;
  NodeRef fbBtnText, iosBtnText;
  NodeRef andriodBtn;  // the social sign-in button
  NodeRef iosBtn;      // the platform sign-in button

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void RefreshAvatar();
  void CheckShowLoginBtn();
  void PressAttire();
  void PressFbBtn();
  void PressIOSBtn();
  void PressClose();

 private:
  NodeRef attireBtn_, closeBtn_;
};

class FbBindTip : public Behaviour {
 public:
  void Bind(Binder& b) override;
  void Awake() override;
  void PressBind();
  void PressClose();

 private:
  NodeRef bindBtn_, closeBtn_;
};

class FbLogout : public Behaviour {
 public:
  NodeRef title;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressLogout();
  void PressClose();

 private:
  NodeRef logoutBtn_, closeBtn_;
};

void RegisterProfileControllers();

}  // namespace tw
