// The guide's pulsing finger on the home page's help cover (the pointer at the map button).
#pragma once
#include <string>

#include "core/guide_manager.h"
#include "platform/scene.h"

namespace tw {

class HomeHelp : public Behaviour {
 public:
  NodeRef fingerImage;
  std::string fingerSprite1 = "emoji/1F446";  // finger up
  std::string fingerSprite2 = "emoji/261D";   // finger pressing
  FingerPulse s;

  void Bind(Binder& b) override;
  void Awake() override;
  // The pulse runs exactly while the cover is shown.
  void OnEnable() override { FingerAnima(); }
  void OnDisable() override { s.Stop(); }
  void OnDestroy() override { s.Stop(); }
  void FingerAnima();

  // Shows the home page's help cover (HomePage::ShowHelp) with its pulsing finger; false when the
  // home page has no cover to show.
  static bool Show();
  // The map button's copy on the shown cover, or nullptr.
  static Node* Target();
};

}  // namespace tw
