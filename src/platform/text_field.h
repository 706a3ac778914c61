// A one-line text field: a tap gives it the focus (and opens the system's text input), typed text
// goes in at the end, Backspace deletes the last character, Enter submits. It shows its text on
// its node's Text, the placeholder when empty, and a blinking caret while focused.
#pragma once
#include <string>

#include "platform/event.h"
#include "platform/scene.h"

namespace tw {

class TextField : public Behaviour {
 public:
  std::string placeholder;
  Color placeholderColor{1, 1, 1, 0.45f};
  int maxLength = 64;  // in characters (code points)

  const std::string& text() const { return text_; }
  void SetText(std::string value);
  bool focused() const;
  void Focus();
  void Blur();

  // Raised with the text when Enter is pressed in the field.
  Event<const std::string&> Submitted;
  Event<const std::string&> Changed;

  // The field that has the focus, if any.
  static TextField* Focused();
  // Routed by the input: typed text and the keys Backspace (8), Enter (13) and Escape (27). False
  // when no field has the focus (the key is then not theirs).
  static bool RouteText(const std::string& utf8);
  static bool RouteKey(int key);
  // A press anywhere but on the focused field takes the focus away.
  static void NotePress(Node* hit);

  void Awake() override;
  void Update(float dt) override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned pointerMask() const override { return kPointerClick; }
  void OnPointerClick(PointerEvent&) override { Focus(); }
  std::unique_ptr<Behaviour> CloneBehaviour() const override;

 private:
  void Refresh();
  std::string text_;
  Color textColor_ = Color::White();
  float blink_ = 0;
  bool caretOn_ = true;
};

}  // namespace tw
