// The settings card: music and sound switches, the store page, terms, privacy policy, feedback mail
// and the skins.
#pragma once
#include <string>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class Settings : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Settings";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef rateBtn;
  NodeRef termsBtn;
  NodeRef policyBtn;
  NodeRef feedbackBtn;
  NodeRef themeBtn;
  NodeRef pushBtn;  // debug builds only: opens the push mode
  NodeRef closeBtn;

  void Bind(Binder& b) override;
  void Awake() override;

  void PressRate();
  void PressTerms();
  void PressPolicy();
  void PressFeedback();
  void PressTheme();
  void PressPush();
  void PressClose();

  // The addresses the buttons open (public for tests).
  static std::string StorePageLink();
  static std::string FeedbackLink();
  static std::string FeedbackBody();
};

// Opening and closing its pop-ups.
void ShowSettings();
void CloseSettings();

}  // namespace tw
