// The three alert cards: a notice with OK, a question with confirm and cancel, a titled notice.
#pragma once
#include "platform/scene.h"

namespace tw {

// The caller of ShowAlert adds its own action to okBtn; OK always closes the alert too.
class Alert : public Behaviour {
 public:
  NodeRef alertText;
  NodeRef okBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressClose();
};

// The caller adds its action to confirmBtn (which leaves closing to it); cancel closes.
class Alert2 : public Behaviour {
 public:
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
  NodeRef title;
  NodeRef desc;
  NodeRef confirmBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressClose();
};

}  // namespace tw
