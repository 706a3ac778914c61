// Pointer routing.
#include "platform/input.h"

#include "platform/engine_state.h"
#include "platform/text_field.h"

namespace tw {
namespace {

// Climbs from the hit node towards the root, so a press on a label reaches the panel that handles
// it. Within a node the first live, enabled behaviour with a matching mask wins. A null start
// gives null.
Behaviour* FindHandler(Node* from, unsigned mask) {
  for (Node* n = from; n; n = n->parent()) {
    for (auto& b : n->behaviours())
      if (b->alive() && b->enabled && (b->pointerMask() & mask)) return b.get();
  }
  return nullptr;
}

// Stops at the nearest button even if it is not interactable; callers check that themselves.
Node* FindButton(Node* from) {
  for (Node* n = from; n; n = n->parent())
    if (n->button) return n;
  return nullptr;
}

bool IsAncestorOrSelf(const Node* maybeAncestor, const Node* n) {
  for (; n; n = n->parent())
    if (n == maybeAncestor) return true;
  return false;
}

}  // namespace

namespace {
// Kept as a piece of the engine state, so each engine has click listeners of its own.
struct Clicks {
  Event<Node*> event;
};
}  // namespace

Event<Node*>& Input::OnButtonClick() { return EngineState::Current().Get<Clicks>().event; }

void Input::Handle(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::PointerDown:
      PointerDown(e.position);
      break;
    case InputEvent::Type::PointerMove:
      PointerMove(e.position);
      break;
    case InputEvent::Type::PointerUp:
      PointerUp(e.position);
      break;
    case InputEvent::Type::TextInput:
      TextField::RouteText(e.text);
      break;
    case InputEvent::Type::Key:
      TextField::RouteKey(e.key);
      break;
    default:
      break;
  }
}

void Input::PointerDown(Vec2 screen) {
  Vec2 world = ScreenToWorld(screen);
  pressed_ = true;
  dragging_ = false;
  pressWorld_ = lastWorld_ = world;
  Node* hit = scene_.HitTest(world);
  TextField::NotePress(hit);
  // Kept as a reference, not a pointer, since handlers may destroy the node before the release.
  pressHit_ = NodeRef(hit);
  Node* button = FindButton(hit);
  pressedButton_ = (button && button->button->interactable) ? NodeRef(button) : NodeRef();
  if (Behaviour* b = FindHandler(hit, kPointerDown)) {
    PointerEvent ev{screen, world, {}, world};
    b->OnPointerDown(ev);
  }
}

void Input::PointerMove(Vec2 screen) {
  if (!pressed_) return;
  Vec2 world = ScreenToWorld(screen);
  PointerEvent ev{screen, world, world - lastWorld_, pressWorld_};
  // Measured from the press, not from the last move: exactly 10 pixels is still a click.
  if (!dragging_ && (world - pressWorld_).Length() > kDragThreshold) {
    dragging_ = true;
    pressedButton_.reset();  // a drag is not a click
    // The first drag event carries the whole way from the press. After moves to 6 and then 12
    // pixels its delta is 12, not 6, so the deltas add up to the full distance.
    ev.delta = world - pressWorld_;
    if (Behaviour* b = FindHandler(pressHit_.get(), kPointerDrag)) {
      // The drag stays with this node until the release, wherever the pointer goes.
      dragTarget_ = b->nodeRef();
      b->OnBeginDrag(ev);
    }
  } else if (dragging_) {
    if (Node* t = dragTarget_.get())
      if (Behaviour* b = FindHandler(t, kPointerDrag)) b->OnDrag(ev);
  }
  lastWorld_ = world;
}

void Input::PointerUp(Vec2 screen) {
  if (!pressed_) return;
  Vec2 world = ScreenToWorld(screen);
  // Cleared before any handler runs; the order is then end of drag, pointer up, click.
  pressed_ = false;
  PointerEvent ev{screen, world, world - lastWorld_, pressWorld_};
  if (dragging_) {
    if (Node* t = dragTarget_.get())
      if (Behaviour* b = FindHandler(t, kPointerDrag)) b->OnEndDrag(ev);
  }
  Node* pressHit = pressHit_.get();
  if (pressHit)
    if (Behaviour* b = FindHandler(pressHit, kPointerUp)) b->OnPointerUp(ev);
  bool wasDrag = dragging_;
  dragging_ = false;
  dragTarget_.reset();
  pressedButton_.reset();
  pressHit = pressHit_.get();  // handlers above may have destroyed it
  pressHit_.reset();
  if (wasDrag || !pressHit) return;

  // A click: released over the same control that was pressed.
  Node* upHit = scene_.HitTest(world);
  Node* button = FindButton(pressHit);
  Behaviour* clickHandler = FindHandler(pressHit, kPointerClick);
  Node* clickNode = clickHandler ? clickHandler->node() : nullptr;
  // The nearer of the two takes the click.
  Node* target = button;
  // Both were found climbing from the same node, so one lies above the other or they are the same.
  // On a tie the behaviour takes the click and the button's own handlers do not run.
  if (clickNode && (!button || IsAncestorOrSelf(button, clickNode))) target = clickNode;
  // Releasing over a child of the target counts; releasing elsewhere cancels the click.
  if (!target || !IsAncestorOrSelf(target, upHit)) return;
  if (target == clickNode) {
    clickHandler->OnPointerClick(ev);
    return;
  }
  // Checked again at release, as the button may have been hidden or disabled since the press.
  if (!button->activeInHierarchy() || !button->button->interactable) return;
  // Turns null once the button is destroyed, which a listener or a click handler may cause; the
  // remaining handlers are then skipped.
  NodeRef keep(button);
  OnButtonClick().Raise(button);
  if (!keep) return;
  auto handlers = button->button->onClick;  // a handler may close the screen that owns the button
  for (auto& h : handlers) {
    h();
    if (!keep) break;
  }
}

}  // namespace tw
