// Pointer routing: down, up, click and drag go to the topmost hit node (the mouse is the finger).
#pragma once
#include "platform/backend.h"
#include "platform/event.h"
#include "platform/scene.h"

namespace tw {

class Input {
 public:
  explicit Input(Scene& scene) : scene_(scene) {}
  // Screen coordinates are logical pixels with the origin top-left (as the back end reports them).
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  void Handle(const InputEvent& e);
  bool pressed() const { return pressed_; }
  // The button currently held down (drawn darker), if any.
  Node* pressedButton() const { return pressedButton_.get(); }

  Vec2 ScreenToWorld(Vec2 screen) const { return {screen.x, scene_.screenSize().y - screen.y}; }
  Vec2 WorldToScreen(Vec2 world) const { return {world.x, scene_.screenSize().y - world.y}; }

  // Raised for every button click (the click sound listens here).
  static Event<Node*>& OnButtonClick();

  static constexpr float kDragThreshold = 10.f;  // logical pixels

 private:
  Scene& scene_;
  bool pressed_ = false;
  bool dragging_ = false;
  NodeRef pressHit_;
  NodeRef pressedButton_;
  NodeRef dragTarget_;
  Vec2 pressWorld_, lastWorld_;
};

}  // namespace tw
