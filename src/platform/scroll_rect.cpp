// Scroll view.
#include "platform/scroll_rect.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Moves a content node within a viewport by dragging, by gliding or springing back in Update, or
// directly through the normalized setters. Bounds and positions are compared in the viewport's
// local space, and moves go through SetContentPos, which converts the shift to the content's
// parent space. Drag events reach the node's other behaviours first. OnBeginDrag stores the start
// points OnDrag works from, and Update measures the velocity that carries on after OnEndDrag.
// NotifyIfMoved then raises the event if the position or its normalized value changed.
float Axis(Vec2 v, int a) { return a == 0 ? v.x : v.y; }
void SetAxisOf(Vec2& v, int a, float value) { (a == 0 ? v.x : v.y) = value; }

// Past the edge the content follows the finger less and less.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result keeps the sign of the input and stays below the view size. In a view of 500, a pull
  // of 100 past the edge shows as about 49.5.
  return (1.f - 1.f / (std::fabs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
         (overStretching < 0 ? -1.f : 1.f);
}

// A critically damped spring towards `target` (the pull back at an edge).
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * e;
  float out = target + (change + temp) * e;
  // A step that would pass the target lands on it and stops, so the spring never swings to the
  // other side.
  if ((target - current > 0) == (out > target)) {
    out = target;
    speed = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace

void ScrollRect::Bind(Binder& b) {
  b.Optional("content", content);
  b.Optional("viewport", viewport);
}

void ScrollRect::Awake() {
  Node* v = View();
  v->clipChildren = true;
  if (!content && v->childCount() > 0) content = NodeRef(v->child(0));
  // Where it starts is not a change.
  lastContentPos_ = ContentPos();
  lastNotified_ = normalizedPosition();
}

std::unique_ptr<Behaviour> ScrollRect::CloneBehaviour() const {
  // The copy finds its own viewport and content (its node and first child).
  auto c = std::make_unique<ScrollRect>(horizontal, vertical);
  c->movementType = movementType;
  c->elasticity = elasticity;
  c->inertia = inertia;
  c->decelerationRate = decelerationRate;
  return c;
}

Node* ScrollRect::View() const { return viewport ? viewport.get() : node(); }

void ScrollRect::ViewBounds(Vec2& mn, Vec2& mx) const {
  Node* v = View();
  mn = v->RectMin();
  mx = mn + v->RectSize();
}

void ScrollRect::ContentBounds(Vec2& mn, Vec2& mx) const {
  Node* c = content.get();
  if (!c) {
    ViewBounds(mn, mx);
    return;
  }
  // Takes content-local points into viewport space. All four corners are boxed, since rotated
  // content may have its extremes at any of them.
  Affine toView = View()->WorldMatrix().Inverse() * c->WorldMatrix();
  Vec2 cmin = c->RectMin(), cs = c->RectSize();
  Vec2 corners[4] = {cmin, {cmin.x, cmin.y + cs.y}, cmin + cs, {cmin.x + cs.x, cmin.y}};
  mn = mx = toView.Apply(corners[0]);
  for (Vec2 p : corners) {
    Vec2 q = toView.Apply(p);
    mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
    mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
  }
}

Vec2 ScrollRect::ContentPos() const {
  Node* c = content.get();
  if (!c) return {};
  return View()->WorldToLocal(c->WorldPosition());
}

void ScrollRect::SetContentPos(Vec2 pos) {
  Node* c = content.get();
  if (!c) return;
  // A locked axis gets its present value back, so its delta is zero.
  if (!horizontal) pos.x = ContentPos().x;
  if (!vertical) pos.y = ContentPos().y;
  Vec2 delta = pos - ContentPos();
  if (delta.x == 0 && delta.y == 0) return;
  // The shift in viewport units, expressed in the content's parent space.
  Vec2 world = View()->WorldMatrix().ApplyVector(delta);
  Vec2 local = c->parent() ? c->parent()->WorldMatrix().Inverse().ApplyVector(world) : world;
  c->position += local;
}

Vec2 ScrollRect::PointerLocal(const PointerEvent& e) const { return View()->WorldToLocal(e.world); }

// Returns the correction that brings the content back to the edge after a move by delta, or zero
// if it still covers the view. With a view of 0 to 100 and content of -10 to 190, a delta of 30
// leaves a gap of 20 at the low side, so the offset is -20.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == MovementType::Unrestricted || !content) return offset;
  Vec2 vmin, vmax, cmin, cmax;
  ViewBounds(vmin, vmax);
  ContentBounds(cmin, cmax);
  for (int a = 0; a < 2; ++a) {
    if ((a == 0 && !horizontal) || (a == 1 && !vertical)) continue;
    float lo = Axis(cmin, a), hi = Axis(cmax, a);
    float viewSize = Axis(vmax, a) - Axis(vmin, a);
    float excess = viewSize - (hi - lo);
    // The bounds are widened to the view's size around the pivot. Content of 60 in a view of 100
    // with pivot 1 gets all 40 at the low side, so its high edge is held to the view's high edge.
    if (excess > 0) {
      // A content smaller than the view keeps its pivot side in place.
      float pivot = a == 0 ? content->pivot.x : content->pivot.y;
      lo -= excess * pivot;
      hi += excess * (1 - pivot);
    }
    lo += Axis(delta, a);
    hi += Axis(delta, a);
    float minOffset = Axis(vmin, a) - lo;
    float maxOffset = Axis(vmax, a) - hi;
    if (minOffset < -0.001f)
      SetAxisOf(offset, a, minOffset);
    else if (maxOffset > 0.001f)
      SetAxisOf(offset, a, maxOffset);
  }
  return offset;
}

void ScrollRect::Forward(Phase phase, PointerEvent& e) {
  // Collected first, because a handler may change the node's list of behaviours.
  std::vector<Behaviour*> others;
  for (auto& b : node()->behaviours())
    if (b.get() != this && b->alive() && b->enabled) others.push_back(b.get());
  NodeRef self = nodeRef();
  for (Behaviour* b : others) {
    // An earlier handler may have destroyed the node, so this test comes before the next pointer
    // is touched.
    if (!self || !alive()) return;
    if (!b->alive()) continue;
    if (phase == Phase::Begin)
      b->OnBeginDrag(e);
    else if (phase == Phase::Drag)
      b->OnDrag(e);
    else
      b->OnEndDrag(e);
  }
}

void ScrollRect::OnBeginDrag(PointerEvent& e) {
  // Held in a local, because a forwarded handler may destroy this object; it must be tested before
  // any member is read.
  NodeRef self = nodeRef();
  Forward(Phase::Begin, e);
  if (!self || !alive() || !scrollEnabled || !content) return;
  dragging_ = true;
  velocity = {};
  pointerStart_ = PointerLocal(e);
  contentStart_ = ContentPos();
}

void ScrollRect::OnDrag(PointerEvent& e) {
  NodeRef self = nodeRef();
  Forward(Phase::Drag, e);
  if (!self || !alive() || !dragging_ || !content) return;
  if (!scrollEnabled) return;  // switched off mid-gesture: stay where we are
  // Measured from the start of the drag rather than the last event, so edge corrections do not add
  // up.
  Vec2 pos = contentStart_ + (PointerLocal(e) - pointerStart_);
  Vec2 offset = CalculateOffset(pos - ContentPos());
  // This pins the content to the edge; the elastic mode then gives back the damped part of the
  // pull.
  pos += offset;
  if (movementType == MovementType::Elastic) {
    Vec2 vmin, vmax;
    ViewBounds(vmin, vmax);
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, vmax.x - vmin.x);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, vmax.y - vmin.y);
  }
  SetContentPos(pos);
  NotifyIfMoved();
}

void ScrollRect::OnEndDrag(PointerEvent& e) {
  NodeRef self = nodeRef();
  Forward(Phase::End, e);
  if (!self || !alive()) return;
  dragging_ = false;
}

void ScrollRect::Update(float dt) {
  if (!content || dt <= 0) return;
  Vec2 pos = ContentPos();
  Vec2 offset = CalculateOffset({});
  if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity.x != 0 || velocity.y != 0)) {
    for (int a = 0; a < 2; ++a) {
      if ((a == 0 && !horizontal) || (a == 1 && !vertical)) {
        SetAxisOf(velocity, a, 0);
        continue;
      }
      float v = Axis(velocity, a);
      // Out of bounds, the spring takes over from inertia on that axis, starting from the current
      // velocity.
      if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
        float p = Axis(pos, a);
        SetAxisOf(pos, a, SmoothDamp(p, p + Axis(offset, a), v, elasticity, dt));
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The rate is the share of speed kept per second, whatever the frame length: at 0.25, half
        // a second leaves half the speed. The cut-off below ends a decay that would otherwise
        // never reach zero.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        SetAxisOf(pos, a, Axis(pos, a) + v * dt);
      } else {
        v = 0;
      }
      SetAxisOf(velocity, a, v);
    }
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - ContentPos());
    SetContentPos(pos);
  }
  Vec2 now = ContentPos();
  if (dragging_ && inertia && havePrev_) {
    Vec2 newVelocity = (now - prevPos_) / dt;
    // Blends in the measured speed to smooth out jitter: a dt of 0.02 gives it a weight of 0.2,
    // and from 0.1 up it replaces the old value.
    velocity = Lerp(velocity, newVelocity, std::min(1.f, dt * 10));
  }
  prevPos_ = now;
  havePrev_ = true;
  NotifyIfMoved();
}

Vec2 ScrollRect::normalizedPosition() const {
  Vec2 out;
  Vec2 vmin, vmax, cmin, cmax;
  ViewBounds(vmin, vmax);
  ContentBounds(cmin, cmax);
  for (int a = 0; a < 2; ++a) {
    // How much of the content does not fit. With a view of 0 to 100 and content of -50 to 250, 200
    // is hidden and 50 is past the low edge, giving 0.25. Equal sizes would divide by zero, so
    // they answer 0 or 1.
    float hidden = (Axis(cmax, a) - Axis(cmin, a)) - (Axis(vmax, a) - Axis(vmin, a));
    float past = Axis(vmin, a) - Axis(cmin, a);
    if (std::fabs(hidden) < 0.001f)
      SetAxisOf(out, a, past > 0.001f ? 1.f : 0.f);
    else
      SetAxisOf(out, a, past / hidden);
  }
  return out;
}

void ScrollRect::SetAxis(int axis, float value) {
  if (!content) return;
  Vec2 vmin, vmax, cmin, cmax;
  ViewBounds(vmin, vmax);
  ContentBounds(cmin, cmax);
  float hidden = (Axis(cmax, axis) - Axis(cmin, axis)) - (Axis(vmax, axis) - Axis(vmin, axis));
  // The inverse of normalizedPosition: 0.25 with 200 hidden puts the content's low edge 50 below
  // the view's. The value is not limited to 0 to 1.
  float wantMin = Axis(vmin, axis) - value * hidden;
  float shift = wantMin - Axis(cmin, axis);
  if (std::fabs(shift) < 0.0001f) return;
  Vec2 pos = ContentPos();
  SetAxisOf(pos, axis, Axis(pos, axis) + shift);
  // Setting an axis works even when drags may not move it (pagers set it from code).
  bool h = horizontal, v = vertical;
  horizontal = vertical = true;
  SetContentPos(pos);
  horizontal = h;
  vertical = v;
  // Keeps the next Update from reading this jump as drag speed.
  prevPos_ = ContentPos();
  NotifyIfMoved();
}

void ScrollRect::SetNormalizedPosition(Vec2 value) {
  // Each axis that shifts notifies by itself, so a listener may first see the new x with the old
  // y.
  SetAxis(0, value.x);
  SetAxis(1, value.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetAxis(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetAxis(1, value); }

void ScrollRect::NotifyIfMoved() {
  Vec2 pos = ContentPos();
  Vec2 n = normalizedPosition();
  bool moved = std::fabs(pos.x - lastContentPos_.x) > 0.001f || std::fabs(pos.y - lastContentPos_.y) > 0.001f;
  bool changed = std::fabs(n.x - lastNotified_.x) > 1e-5f || std::fabs(n.y - lastNotified_.y) > 1e-5f;
  // Stored before the event, so a listener that sets the position again is compared with the new
  // values.
  lastContentPos_ = pos;
  lastNotified_ = n;
  if (moved || changed) onValueChanged.Raise(n);
}

}  // namespace tw
