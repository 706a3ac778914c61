// The three alert cards: a notice with OK, a question with confirm and cancel, a titled notice.
#pragma once
#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

// The caller of ShowAlert adds its own action to okBtn; OK always closes the alert too.
class Alert : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Alert";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef alertText;
  NodeRef okBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressClose();
};

// The caller adds its action to confirmBtn (which leaves closing to it); cancel closes.
class Alert2 : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Alert2";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef title;
  NodeRef desc;
  NodeRef confirmBtn;
  NodeRef cancelBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressClose();
};

// Confirm closes it; the caller may add its own action as well.
class Alert3 : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Alert3";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef title;
  NodeRef desc;
  NodeRef confirmBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressClose();
};

// Opening and closing its pop-ups.
// The alerts hand back their controller so that the caller can add its action to the buttons.
Alert* ShowAlert(const std::string& text);
void CloseAlert();
Alert2* ShowAlert2(const std::string& desc, const std::string& title);
void CloseAlert2();
Alert3* ShowAlert3(const std::string& desc, const std::string& title);
void CloseAlert3();

}  // namespace tw
