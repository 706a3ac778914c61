// A scroll view: drags move a content node inside a clipping viewport, with inertia and an elastic edge.
#pragma once
#include "platform/event.h"
#include "platform/scene.h"

namespace tw {

// Sits on the viewport node (which clips its children). Positions are normalized per axis: 0 = the
// content's left / bottom edge at the viewport's, 1 = its right / top edge at the viewport's.
//
// Other behaviours on the same node hear its drag events first (OnBeginDrag, OnDrag, OnEndDrag are
// forwarded to them), so a drag hand-over or a pager can sit beside it; they must not ask for
// kPointerDrag themselves. While `scrollEnabled` is false the drags are still forwarded but the content
// stays still.
class ScrollRect : public Behaviour {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  NodeRef content;   // bound "content", else the viewport's first child
  NodeRef viewport;  // bound "viewport", else this node
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the pull back at an edge takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity left after one second of gliding
  bool scrollEnabled = true;
  Vec2 velocity;  // viewport units per second

  // Raised with the normalized position whenever the content moved (drag, glide, set).
  Event<Vec2> onValueChanged;

  ScrollRect() = default;
  ScrollRect(bool horizontalAxis, bool verticalAxis) : horizontal(horizontalAxis), vertical(verticalAxis) {}

  void Bind(Binder& b) override;
  void Awake() override;
  void Update(float dt) override;
  unsigned pointerMask() const override { return kPointerDrag; }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  std::unique_ptr<Behaviour> CloneBehaviour() const override;

  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 value);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float value);
  void SetVerticalNormalizedPosition(float value);
  void StopMovement() { velocity = {}; }
  bool dragging() const { return dragging_; }

  // Viewport-local bounds (min, max) of the viewport and of the content (public for tests).
  void ViewBounds(Vec2& mn, Vec2& mx) const;
  void ContentBounds(Vec2& mn, Vec2& mx) const;

 private:
  enum class Phase { Begin, Drag, End };
  void Forward(Phase phase, PointerEvent& e);
  Node* View() const;
  Vec2 ContentPos() const;       // the content's pivot in viewport space
  void SetContentPos(Vec2 pos);  // moves the content so that its pivot lands there
  Vec2 PointerLocal(const PointerEvent& e) const;
  // The shift that brings the content, moved by `delta`, back inside the viewport (0 when inside).
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetAxis(int axis, float value);
  void NotifyIfMoved();

  bool dragging_ = false;
  Vec2 pointerStart_, contentStart_;
  Vec2 prevPos_;
  bool havePrev_ = false;
  Vec2 lastNotified_{-1e9f, -1e9f};
  Vec2 lastContentPos_{-1e9f, -1e9f};
};

}  // namespace tw
