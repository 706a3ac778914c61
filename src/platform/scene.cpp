// Scene graph: ownership, activity, lifecycle callbacks, geometry, hit testing and overlap queries.
#include "platform/scene.h"

#include <algorithm>
#include <cmath>

#include "platform/engine_state.h"
#include "platform/log.h"

namespace tw {

// ---- NodeRef --------------------------------------------------------------------------------

NodeRef::NodeRef(Node* node) {
  // weak_from_this() is empty for a node that no shared_ptr owns yet, for example inside its own
  // constructor. raw_ is then left alone and the handle reads as null.
  if (node) {
    node_ = node->weak_from_this();
    if (!node_.expired()) raw_ = node;
  }
}

Node* NodeRef::get() const {
  // The tree owns the node; the weak handle only tells whether it still exists.
  if (!raw_ || node_.expired() || raw_->destroyed_) return nullptr;
  return raw_;
}

// Unlike get(), this gives shared ownership, so the node's memory stays valid while the caller
// holds the pointer, even if the node is destroyed meanwhile.
NodePtr NodeRef::lock() const {
  auto p = node_.lock();
  if (!p || p->destroyed_) return nullptr;
  return p;
}

NodeRef Behaviour::nodeRef() const { return NodeRef(node_); }

// ---- what the frame walks need to visit -----------------------------------------------------------

namespace {
SceneLists& Lists() { return EngineState::Current().scene; }
}  // namespace

// Undoes what AttachBehaviour registered. waitingStart_ is true exactly while the list holds this
// pointer, so find cannot return end(), which erase does not accept.
Behaviour::~Behaviour() {
  if (!lists_) return;
  if (waitingStart_) {
    auto& w = lists_->waitingStart;
    w.erase(std::find(w.begin(), w.end(), this));
  }
  if (countedFixed_) --lists_->fixedUpdaters;
}

// Must be called before every edit of children_. A walk in progress over this node then goes on
// over a snapshot of the old list; when nobody is walking the node, the call costs one comparison.
void Node::BeforeChildrenChange() {
  if (walkers_ == 0) return;
  SceneLists& lists = Lists();
  auto& stack = lists.walkStack;
  for (size_t d = 0; d < lists.walkDepth; ++d)
    if (stack[d].node == this && !stack[d].copied) {
      stack[d].copy = children_;
      stack[d].copied = true;
    }
}

// ---- Node -----------------------------------------------------------------------------------

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node() {
  if (ownedTime_) ownedTime_->EndAll();
  // Normally DestroyNow ran first; this covers nodes dropped without it (scene teardown).
  for (auto& b : behaviours_) {
    if (b->alive_) {
      b->alive_ = false;
      b->subscriptions_.clear();
    }
  }
}

// A detached node has no ancestors to hide it, so it counts as active when its own flag is set.
// AddChild relies on this to see whether the move changes anything.
bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_ || n->destroyed_) return false;
  return true;
}

// enabledCalled_ pairs each OnEnable with one OnDisable however often this runs. A child whose own
// flag is off is skipped with its subtree, as it was hidden before and stays hidden.
void Node::PropagateActive(bool becameActive) {
  // Loops by index because a callback may attach a behaviour, which can reallocate the vector, or
  // destroy the node, which can empty it.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i].get();
    if (!b->alive_ || !b->awoken_) continue;
    if (becameActive && !b->enabledCalled_) {
      b->enabledCalled_ = true;
      b->OnEnable();
    } else if (!becameActive && b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
  }
  auto kids = children_;
  for (auto& c : kids)
    if (c->active_ && !c->destroyed_) c->PropagateActive(becameActive);
}

// Callbacks depend on the state in the hierarchy, not on the flag. Switching on a child of a
// hidden parent only stores the flag; OnEnable comes when the parent is shown.
void Node::SetActive(bool active) {
  if (active_ == active || destroyed_) return;
  bool was = activeInHierarchy();
  active_ = active;
  bool now = activeInHierarchy();
  if (was != now) PropagateActive(now);
}

// The index counts after the child has left its old place: in [A, B, C], AddChild(A, 1) first
// leaves [B, C] and then gives [B, A, C]. A negative or too large index appends. Holding the child
// by value keeps it alive between the two lists.
Node* Node::AddChild(NodePtr child, int index) {
  if (!child) return nullptr;
  bool wasActive = child->activeInHierarchy();
  if (child->parent_) {
    child->parent_->BeforeChildrenChange();
    auto& sib = child->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
  }
  child->parent_ = this;
  BeforeChildrenChange();
  if (index < 0 || index > static_cast<int>(children_.size()))
    children_.push_back(child);
  else
    children_.insert(children_.begin() + index, child);
  bool nowActive = child->activeInHierarchy();
  if (wasActive != nowActive && child->active_) child->PropagateActive(nowActive);
  return child.get();
}

Node* Node::CreateChild(std::string n) { return AddChild(std::make_shared<Node>(std::move(n))); }

// World position and scale are read before the move, since they depend on the old ancestors. With
// a world scale of 2 and a new parent at 4, the local scale becomes 0.5. A parent scaled to almost
// zero leaves the local scale as it was, which avoids dividing by it.
void Node::SetParent(Node* newParent, bool keepWorld) {
  if (!newParent || newParent == parent_) return;
  Vec2 world = WorldPosition();
  Vec2 worldScale = LossyScale();
  NodePtr self = shared_from_this();
  newParent->AddChild(self);
  if (keepWorld) {
    // Keep the size on screen too (rotation is not carried over).
    Vec2 ps = newParent->LossyScale();
    if (ps.x > 1e-6f && ps.y > 1e-6f) scale = {worldScale.x / ps.x, worldScale.y / ps.y};
    SetWorldPosition(world);
  }
}

// position is measured from the anchor point, so changing the anchors would shift the node; the
// world position is therefore solved again afterwards. Equal anchors also end any stretching, and
// the node falls back to its plain size.
void Node::SetParentAnchored(Node* newParent, Vec2 anchor) {
  if (!newParent) return;
  Vec2 world = WorldPosition();
  SetParent(newParent, true);
  anchorMin = anchorMax = anchor;
  SetWorldPosition(world);
}

int Node::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

// The range is clamped with the node itself taken out: for A in [A, B, C], 1 << 30 becomes 2 and
// gives [B, C, A]. HitWalk tries the last sibling first, so this order also decides who gets a
// tap.
void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  parent_->BeforeChildrenChange();
  auto& sib = parent_->children_;
  NodePtr self = shared_from_this();
  sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, self);
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

// Each part between slashes names a direct child, and an empty path returns this node. The first
// living match is final: with two siblings of the same name, the second one's children are not
// searched.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& c : cur->children_)
      if (!c->destroyed_ && c->name == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur);
}

// Searches depth first, so a match deep under the first child wins over a direct child further on.
// The node itself is not tested.
Node* Node::FindDeep(std::string_view n) const {
  for (auto& c : children_) {
    if (c->destroyed_) continue;
    if (c->name == n) return c.get();
    if (Node* f = c->FindDeep(n)) return f;
  }
  return nullptr;
}

// The topmost node adds nothing, so the result can be passed to Find on the root.
std::string Node::Path() const {
  if (!parent_) return {};
  std::string up = parent_->Path();
  return up.empty() ? name : up + "/" + name;
}

Scene* Node::scene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->scene_;
}

// In a scene the node stays in the tree and keeps working until FlushDestroys; without one it goes
// at once. pendingDestroy_ keeps a second call from queueing it again.
void Node::Destroy() {
  if (destroyed_ || pendingDestroy_) return;
  pendingDestroy_ = true;
  if (Scene* s = scene())
    s->QueueDestroy(this);
  else
    DestroyNow();
}

void Node::DestroyImmediate() { DestroyNow(); }

void Node::DestroyChildren() {
  // Without a scene, Destroy removes the child from children_ right away, so the loop needs its
  // own copy.
  auto kids = children_;
  for (auto& c : kids) c->Destroy();
}

// Runs the callbacks and sets the flags but leaves the parent and child links in place; DestroyNow
// cuts the link to the parent. A second pass over the same node finds no living behaviour and
// calls nothing.
void Node::MarkDestroyed() {
  // Children first, as a tree leaves from the bottom up.
  auto kids = children_;
  for (auto& c : kids) c->MarkDestroyed();
  Scene* s = scene();
  if (ownedTime_) ownedTime_->EndAll();
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i].get();
    if (!b->alive_) continue;
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
    // A controller that never woke (its template failed before creation) has nothing to undo.
    if (b->awoken_) b->OnDestroy();
    b->alive_ = false;
    b->subscriptions_.clear();
  }
  if (ownedTime_) ownedTime_->EndAll();  // what the destruction callbacks started on this node
  // Set only after the callbacks, so a NodeRef to this node still resolves inside OnDisable and
  // OnDestroy. References to its children already give null there.
  destroyed_ = true;
  if (s) {
    // The objects are handed to the scene instead of being freed here, because a method of one of
    // them may be what led to this call and may still be running.
    for (auto& b : behaviours_) s->Bury(std::move(b));
    behaviours_.clear();
  }
}

// The callbacks run while the node is still linked to its parent, so scene() and Path() work
// inside them. The root has no parent and is only marked.
void Node::DestroyNow() {
  if (destroyed_) return;
  NodePtr self = shared_from_this();  // keep alive until we return
  MarkDestroyed();
  if (parent_) {
    parent_->BeforeChildrenChange();
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    parent_ = nullptr;
  }
}

// With awake false the caller has to call AwakeBehaviour later: until then PropagateActive passes
// the behaviour over, and it gets neither OnEnable nor OnDestroy.
Behaviour* Node::AttachBehaviour(std::unique_ptr<Behaviour> b, bool awake) {
  Behaviour* raw = b.get();
  raw->node_ = this;
  // The pointer is kept so that the destructor unregisters from these same lists, even if another
  // engine state is current by then.
  if (!raw->lists_) raw->lists_ = &Lists();
  if (raw->hasStart_ && !raw->started_ && !raw->waitingStart_) {
    raw->lists_->waitingStart.push_back(raw);
    raw->waitingStart_ = true;
  }
  if (raw->hasFixedUpdate_ && !raw->countedFixed_) {
    ++raw->lists_->fixedUpdaters;
    raw->countedFixed_ = true;
  }
  behaviours_.push_back(std::move(b));
  if (awake) AwakeBehaviour(raw);
  return raw;
}

// awoken_ is set first, so a nested call does nothing. Awake may destroy the node, hide it or
// toggle its activity, hence the fresh checks before OnEnable, which must not run twice in a row.
void Node::AwakeBehaviour(Behaviour* b) {
  if (b->awoken_ || !b->alive_) return;
  b->awoken_ = true;
  b->Awake();
  if (b->alive_ && !destroyed_ && activeInHierarchy() && !b->enabledCalled_) {
    b->enabledCalled_ = true;
    b->OnEnable();
  }
}

// The fields are copied before the node joins its parent, and the children are cloned before the
// behaviours. When a cloned behaviour wakes, the subtree below it is complete and the children's
// behaviours have already woken.
Node* Node::CloneInto(Node* newParent) const {
  auto copy = std::make_shared<Node>(name);
  copy->position = position;
  copy->size = size;
  copy->pivot = pivot;
  copy->anchorMin = anchorMin;
  copy->anchorMax = anchorMax;
  copy->scale = scale;
  copy->rotation = rotation;
  copy->opacity = opacity;
  copy->inputEnabled = inputEnabled;
  copy->clipChildren = clipChildren;
  copy->picture = picture;
  copy->text = text;
  if (button) {
    // Click handlers belong to the original's controllers; the copy's owner adds its own.
    copy->button = Button{button->interactable, button->pressedScale, {}};
  }
  copy->collider = collider;
  copy->canvas = canvas;
  copy->layout = layout;
  if (drawer) copy->drawer = drawer->Clone();
  copy->line = line;
  copy->active_ = active_;
  Node* raw = newParent ? newParent->AddChild(copy) : copy.get();
  for (auto& c : children_)
    if (!c->destroyed_) c->CloneInto(raw);
  for (auto& b : behaviours_) {
    if (!b->alive_) continue;
    if (auto nb = b->CloneBehaviour()) raw->AttachBehaviour(std::move(nb), true);
  }
  return raw;
}

Node* Node::Clone(Node* newParent) const {
  // Only the new parent's list owns the copy, so without a parent it would be freed before the
  // caller could use it.
  if (!newParent) return nullptr;
  return CloneInto(newParent);
}

// ---- geometry ---------------------------------------------------------------------------------

namespace {
// A canvas with no canvas above it covers the whole screen, wherever it sits in the tree.
bool IsRootCanvas(const Node* n) {
  if (!n->canvas || !n->parent()) return false;
  for (const Node* p = n->parent(); p; p = p->parent())
    if (p->canvas) return false;
  return true;
}
}  // namespace

Vec2 Node::RectSize() const {
  if (IsRootCanvas(this)) {
    Scene* s = scene();
    float f = s ? s->ScaleFactorOf(this) : 1.f;
    Vec2 screen = s ? s->screenSize() : Vec2{720, 1280};
    return screen / f;
  }
  // With equal anchors, size is the size itself. Otherwise it is added to the anchored share of
  // the parent: a parent 400 wide, anchors 0 to 1 and size.x of -40 give 360.
  if (anchorMin == anchorMax || !parent_) return size;
  Vec2 ps = parent_->parent_ ? parent_->RectSize() : (scene() ? scene()->screenSize() : Vec2{720, 1280});
  return {ps.x * (anchorMax.x - anchorMin.x) + size.x, ps.y * (anchorMax.y - anchorMin.y) + size.y};
}

// Local coordinates start at the pivot: size 100 x 40 with pivot (0.5, 0) gives a minimum of (-50,
// 0).
Vec2 Node::RectMin() const {
  Vec2 s = RectSize();
  return {-pivot.x * s.x, -pivot.y * s.y};
}

Affine Node::LocalMatrix() const {
  if (IsRootCanvas(this)) {
    Scene* s = scene();
    float f = s ? s->ScaleFactorOf(this) : 1.f;
    Vec2 screen = s ? s->screenSize() : Vec2{720, 1280};
    // The canvas rectangle is centred on the screen; its pivot is its centre.
    return Affine::Translate(screen * 0.5f) * Affine::Scale({f, f});
  }
  Vec2 t = position;
  // Adds the anchor point, taken at the pivot's fraction between the two anchors. A parent 200
  // wide with a centred pivot starts at -100; anchors 0 to 1 and a pivot of 0.25 give -100 + 50 =
  // -50. Children of the scene root have no anchor offset, and position counts from the origin.
  if (parent_ && parent_->parent_) {
    Vec2 pmin = parent_->RectMin();
    Vec2 psize = parent_->RectSize();
    Vec2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
           anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    t += Vec2{pmin.x + psize.x * a.x, pmin.y + psize.y * a.y};
  }
  // The rightmost factor applies first: scale, then rotation, both about the pivot, then the move
  // into place.
  Affine m = Affine::Translate(t);
  if (rotation != 0) m = m * Affine::RotateDegrees(rotation);
  if (scale.x != 1 || scale.y != 1) m = m * Affine::Scale(scale);
  return m;
}

Affine Node::WorldMatrix() const {
  if (!parent_) return {};
  if (IsRootCanvas(this)) return LocalMatrix();
  return parent_->WorldMatrix() * LocalMatrix();
}

Vec2 Node::WorldPosition() const { return WorldMatrix().Apply({0, 0}); }

void Node::SetWorldPosition(Vec2 world) {
  if (!parent_) {
    position = world;
    return;
  }
  // Solve for `position` so that the pivot lands on `world`.
  Affine parentWorld = parent_->WorldMatrix();
  Vec2 inParent = parentWorld.Inverse().Apply(world);
  // The current pivot in the parent's space already includes the anchor offset, so only the
  // difference goes into position: a pivot at 30 that should be at 50 adds 20.
  Vec2 current = LocalMatrix().Apply({0, 0});
  position += inParent - current;
}

Vec2 Node::WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
Vec2 Node::LocalToWorld(Vec2 local) const { return WorldMatrix().Apply(local); }

// Takes the lengths of the transformed axes, so rotation does not affect the result and a mirrored
// node still gives positive values.
Vec2 Node::LossyScale() const {
  Affine m = WorldMatrix();
  return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

// The corners start at the minimum and go clockwise with y pointing up: bottom left, top left, top
// right, bottom right, as seen in local space.
void Node::WorldCorners(Vec2 out[4]) const {
  Affine m = WorldMatrix();
  Vec2 mn = RectMin();
  Vec2 s = RectSize();
  out[0] = m.Apply(mn);
  out[1] = m.Apply({mn.x, mn.y + s.y});
  out[2] = m.Apply({mn.x + s.x, mn.y + s.y});
  out[3] = m.Apply({mn.x + s.x, mn.y});
}

// Testing in local space makes this right for rotated and scaled nodes. The edges count as inside.
bool Node::ContainsWorldPoint(Vec2 world) const {
  Vec2 p = WorldToLocal(world);
  Vec2 mn = RectMin();
  Vec2 s = RectSize();
  return p.x >= mn.x && p.x <= mn.x + s.x && p.y >= mn.y && p.y <= mn.y + s.y;
}

// ---- Scene ------------------------------------------------------------------------------------

Scene::Scene() : root_(std::make_shared<Node>("")) { root_->scene_ = this; }

// The root may outlive the scene if someone still shares it, so its back pointer is cleared, but
// only after the teardown callbacks, which may still ask for the scene.
Scene::~Scene() {
  Teardown();
  root_->scene_ = nullptr;
}

void Scene::Teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  root_->MarkDestroyed();
  graveyard_.clear();
}

Node* Scene::CreateCanvas(std::string name, int sortingOrder, Vec2 referenceResolution, float match) {
  Node* n = root_->CreateChild(std::move(name));
  n->canvas = Canvas{sortingOrder, true, referenceResolution, match};
  return n;
}

void Scene::SetScreenSize(Vec2 size) { screenSize_ = size; }

// Blends the width and height ratios by their logarithms: match 0 uses width only, 1 height only.
// Twice the reference width at the reference height with match 0.5 gives about 1.41; twice as wide
// and half as high cancels out to 1. All sizes must be above zero.
float Scene::ScaleFactorOf(const Node* canvasNode) const {
  if (!canvasNode || !canvasNode->canvas) return 1.f;
  const Canvas& c = *canvasNode->canvas;
  float m = std::clamp(c.match, 0.f, 1.f);
  float lw = std::log(screenSize_.x / c.referenceResolution.x);
  float lh = std::log(screenSize_.y / c.referenceResolution.y);
  return std::exp(lw + (lh - lw) * m);
}

// Reads the live list and copies only if a visit changes it. If A in [A, B, C] removes itself,
// index 1 of the live list would be C and B would be missed; the snapshot still gives B. Children
// added meanwhile wait for the next walk once a snapshot exists.
template <typename F>
void Scene::WalkChildren(Node* n, F&& visit) {
  if (n->children_.empty()) return;
  SceneLists& lists = Lists();
  auto& stack = lists.walkStack;
  const size_t d = lists.walkDepth++;
  if (stack.size() <= d) stack.resize(d + 1);
  stack[d].node = n;
  stack[d].copied = false;
  ++n->walkers_;
  for (size_t i = 0;; ++i) {
    SceneLists::WalkFrame& f = stack[d];  // deeper walks may grow the stack
    Node* c;
    if (f.copied) {
      if (i >= f.copy.size()) break;
      c = f.copy[i].get();
    } else {
      if (i >= n->children_.size()) break;
      c = n->children_[i].get();
    }
    visit(c);
  }
  // n is still held: by its parent's list, or by the copy its parent's walk made before dropping it.
  --n->walkers_;
  --lists.walkDepth;
  stack[d].node = nullptr;
  if (stack[d].copied) {
    stack[d].copied = false;
    std::vector<NodePtr> last = std::move(stack[d].copy);  // may free nodes: not while in the stack
    stack[d].copy = std::vector<NodePtr>();
    last.clear();
  }
}

namespace {
void UpdateWalk(Node* n, float dt, bool fixed) {
  if (!n->activeSelf() || n->destroyed()) return;
  const auto& bs = n->behaviours();
  for (size_t i = 0; i < bs.size(); ++i) {
    Behaviour* b = bs[i].get();
    if (!b || !b->alive() || !b->enabled) continue;
    if (fixed)
      b->FixedUpdate(dt);
    else
      b->Update(dt);
    // Destruction may have emptied the behaviour list, and the children are destroyed too, so
    // there is nothing left to walk.
    if (n->destroyed()) return;
  }
  Scene::WalkChildren(n, [&](Node* c) { UpdateWalk(c, dt, fixed); });
}
}  // namespace

// Only collects, so that Start callbacks can change the tree without disturbing this walk.
// Disabled behaviours are collected too, because an earlier Start may enable them; the flag is
// tested just before the call.
void Scene::StartWalk(Node* n) {
  if (!n->activeSelf() || n->destroyed()) return;
  for (auto& b : n->behaviours())
    if (b->hasStart_ && !b->started_) starting_.push_back(b.get());
  for (auto& c : n->children()) StartWalk(c.get());
}

bool Scene::AnyWaitingStart() const {
  auto& w = Lists().waitingStart;
  // Started and dead ones leave the list; the rest wait for their node to be shown.
  w.erase(std::remove_if(w.begin(), w.end(),
                         [](Behaviour* b) {
                           if (b->alive_ && !b->started_) return false;
                           b->waitingStart_ = false;
                           return true;
                         }),
          w.end());
  for (Behaviour* b : w) {
    if (!b->enabled || !b->node_) continue;
    const Node* top = b->node_;
    bool shown = true;
    // Climbs to the top even when hidden, because the list belongs to the engine state and not to
    // this scene: behaviours on detached nodes are on it too, and only those under this root
    // count.
    for (; top->parent_; top = top->parent_)
      if (!top->active_ || top->destroyed_) shown = false;
    if (shown && top == root_.get() && root_->active_ && !root_->destroyed_) return true;
  }
  return false;
}

void Scene::UpdateBehaviours(float dt) {
  // Start runs once for every behaviour before its first Update, in tree order. Only a behaviour
  // that waits, is enabled and is shown can start now; a Start may enable or show others.
  if (AnyWaitingStart()) {
    starting_.clear();
    StartWalk(root_.get());
    for (size_t i = 0; i < starting_.size(); ++i) {
      Behaviour* b = starting_[i];
      if (b->alive_ && b->enabled && !b->started_ && b->node_ && !b->node_->destroyed()) {
        b->started_ = true;
        b->Start();
      }
    }
    starting_.clear();
  }
  UpdateWalk(root_.get(), dt, false);
}

// The counter kept by AttachBehaviour and the Behaviour destructor saves the whole tree walk while
// no behaviour has a fixed update.
void Scene::FixedUpdateBehaviours(float dt) {
  if (Lists().fixedUpdaters > 0) UpdateWalk(root_.get(), dt, true);
}

void Scene::QueueDestroy(Node* node) { pendingDestroy_.push_back(NodeRef(node)); }

// Destruction callbacks may queue more nodes, so this repeats until the queue stays empty, each
// time working on a list moved out of the way of new entries. A node that is already gone resolves
// to null and is skipped.
void Scene::FlushDestroys() {
  while (!pendingDestroy_.empty()) {
    auto list = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& r : list)
      if (Node* n = r.get()) n->DestroyNow();
  }
  graveyard_.clear();
}

namespace {
// Neither the active flag nor enabled is checked, so hidden nodes and disabled behaviours are told
// as well.
void Broadcast(Node* n, const std::function<void(Behaviour*)>& fn) {
  if (n->destroyed()) return;
  for (size_t i = 0; i < n->behaviours().size(); ++i) {
    Behaviour* b = n->behaviours()[i].get();
    if (b->alive()) fn(b);
  }
  auto kids = n->children();
  for (auto& c : kids) Broadcast(c.get(), fn);
}
}  // namespace

void Scene::BroadcastFocus(bool focus) {
  Broadcast(root_.get(), [focus](Behaviour* b) { b->OnApplicationFocus(focus); });
}
void Scene::BroadcastPause(bool pause) {
  Broadcast(root_.get(), [pause](Behaviour* b) { b->OnApplicationPause(pause); });
}

namespace {
void CollectCanvases(Node* n, std::vector<Node*>& out) {
  if (!n->activeSelf() || n->destroyed()) return;
  if (n->canvas) out.push_back(n);
  for (auto& c : n->children()) CollectCanvases(c.get(), out);
}
}  // namespace

std::vector<Node*> Scene::CanvasesInOrder() const {
  std::vector<Node*> out;
  for (auto& c : root_->children()) CollectCanvases(c.get(), out);
  // The sort must be stable: canvases of equal order keep their tree order, and HitTest, going
  // backwards, tries the later one first.
  std::stable_sort(out.begin(), out.end(),
                   [](Node* a, Node* b) { return a->canvas->sortingOrder < b->canvas->sortingOrder; });
  return out;
}

namespace {
bool Hittable(const Node* n) {
  return (n->picture && n->picture->raycastTarget) || (n->text && n->text->raycastTarget);
}

// Children go before their parent and later siblings before earlier ones. A node with input off,
// or one that clips and does not contain the point, rules out its whole subtree.
Node* HitWalk(Node* n, Vec2 world, bool isCanvasRoot) {
  if (!n->activeSelf() || n->destroyed() || !n->inputEnabled) return nullptr;
  if (n->canvas && !isCanvasRoot) return nullptr;  // nested canvases are tested on their own
  if (n->clipChildren && !n->ContainsWorldPoint(world)) return nullptr;
  auto& kids = n->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Node* hit = HitWalk(it->get(), world, false)) return hit;
  if (Hittable(n) && n->ContainsWorldPoint(world)) return n;
  return nullptr;
}

// Nested canvases are tested apart from their parents, so the input and clipping checks of the
// nodes above them have to be made here.
bool AncestorsTakeInput(const Node* canvasNode, Vec2 world) {
  for (const Node* p = canvasNode->parent(); p; p = p->parent()) {
    if (!p->inputEnabled) return false;
    if (p->clipChildren && !p->ContainsWorldPoint(world)) return false;
  }
  return true;
}
}  // namespace

Node* Scene::HitTest(Vec2 world) const {
  auto canvases = CanvasesInOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (!(*it)->activeInHierarchy() || !AncestorsTakeInput(*it, world)) continue;
    if (Node* hit = HitWalk(*it, world, true)) return hit;
  }
  return nullptr;
}

namespace {
void OverlapWalk(Node* n, Vec2 c, Vec2 half, std::vector<Node*>& out) {
  if (!n->activeSelf() || n->destroyed()) return;
  if (n->collider && n->collider->enabled) {
    Vec2 center = n->LocalToWorld(n->collider->offset);
    Vec2 s = n->LossyScale();
    // Boxes are compared by centre distance against the sum of half sizes, without regard to
    // rotation. Widths 10 and 6 with centres 8 apart give 8 < 5 + 3, which is false, so they only
    // touch.
    Vec2 h{n->collider->size.x * s.x * 0.5f, n->collider->size.y * s.y * 0.5f};
    // Boxes that only touch do not overlap.
    if (std::fabs(center.x - c.x) < h.x + half.x && std::fabs(center.y - c.y) < h.y + half.y)
      out.push_back(n);
  }
  for (auto& k : n->children()) OverlapWalk(k.get(), c, half, out);
}
}  // namespace

std::vector<Node*> Scene::OverlapBox(Vec2 worldCenter, Vec2 worldSize) const {
  std::vector<Node*> out;
  OverlapWalk(root_.get(), worldCenter, worldSize * 0.5f, out);
  return out;
}

// Parents are laid out before their children. A nested group that fits its content is therefore
// measured by its parent before it resizes, and the parent follows at the next call.
void Scene::ApplyLayouts() {
  // A plain recursive lambda, and one buffer for every group's children: no allocation per frame.
  auto walk = [this](auto& self, Node* n) -> void {
    if (!n->activeSelf() || n->destroyed()) return;
    if (n->layout) {
      const LayoutGroup& L = *n->layout;
      std::vector<Node*>& kids = layoutKids_;  // used up before the walk goes deeper
      kids.clear();
      for (auto& c : n->children())
        if (c->activeSelf() && !c->destroyed()) kids.push_back(c.get());
      Vec2 size = n->RectSize();
      Vec2 mn = n->RectMin();
      // Children get centred anchors below, so their positions are stored relative to this point.
      Vec2 center = mn + size * 0.5f;
      float top = mn.y + size.y - L.paddingTop;
      float left = mn.x + L.paddingLeft;
      if (L.kind == LayoutKind::Vertical) {
        float total = L.paddingTop + L.paddingBottom;
        // Heights 30 and 20 with spacing 10 and paddings of 5 and 5 give 70; the first child adds
        // no spacing.
        for (size_t i = 0; i < kids.size(); ++i) total += kids[i]->RectSize().y + (i ? L.spacing : 0);
        if (L.fitContent) {
          n->size.y = total;
          size = n->RectSize();
          mn = n->RectMin();
          center = mn + size * 0.5f;
          top = mn.y + size.y - L.paddingTop;
        }
        float y = top;
        for (Node* k : kids) {
          Vec2 ks = k->RectSize();
          float x = L.childAlignH == HAlign::Left ? left + ks.x * k->pivot.x
                    : L.childAlignH == HAlign::Right
                        ? mn.x + size.x - L.paddingRight - ks.x * (1 - k->pivot.x)
                        : center.x + (k->pivot.x - 0.5f) * ks.x;
          k->anchorMin = k->anchorMax = {0.5f, 0.5f};
          // y is the top edge of the current child. A height of 20 with pivot 0.5 puts the pivot
          // 10 below it.
          k->position = Vec2{x, y - ks.y * (1 - k->pivot.y)} - center;
          y -= ks.y + L.spacing;
        }
      } else if (L.kind == LayoutKind::Horizontal) {
        float total = L.paddingLeft + L.paddingRight;
        for (size_t i = 0; i < kids.size(); ++i) total += kids[i]->RectSize().x + (i ? L.spacing : 0);
        if (L.fitContent) {
          n->size.x = total;
          size = n->RectSize();
          mn = n->RectMin();
          center = mn + size * 0.5f;
          left = mn.x + L.paddingLeft;
        }
        float x = L.childAlignH == HAlign::Center ? center.x - (total - L.paddingLeft - L.paddingRight) * 0.5f
                                                  : left;
        for (Node* k : kids) {
          Vec2 ks = k->RectSize();
          float y = L.childAlignV == VAlign::Upper   ? mn.y + size.y - L.paddingTop - ks.y * (1 - k->pivot.y)
                    : L.childAlignV == VAlign::Lower ? mn.y + L.paddingBottom + ks.y * k->pivot.y
                                                     : center.y + (k->pivot.y - 0.5f) * ks.y;
          k->anchorMin = k->anchorMax = {0.5f, 0.5f};
          k->position = Vec2{x + ks.x * k->pivot.x, y} - center;
          x += ks.x + L.spacing;
        }
      } else {
        // n cells need only n - 1 gaps, so one gap is added to the inner width before dividing:
        // 320 wide with cells of 100 and gaps of 10 gives 330 / 110 = 3. At least one column keeps
        // the divisions below valid.
        int cols =
            L.constraintCount > 0
                ? L.constraintCount
                : std::max(1, static_cast<int>((size.x - L.paddingLeft - L.paddingRight + L.gridSpacing.x) /
                                               (L.cellSize.x + L.gridSpacing.x)));
        // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        int rows = (static_cast<int>(kids.size()) + cols - 1) / cols;
        if (L.fitContent) {
          n->size.y =
              L.paddingTop + L.paddingBottom + rows * L.cellSize.y + std::max(0, rows - 1) * L.gridSpacing.y;
          size = n->RectSize();
          mn = n->RectMin();
          center = mn + size * 0.5f;
          top = mn.y + size.y - L.paddingTop;
        }
        float rowW = cols * L.cellSize.x + (cols - 1) * L.gridSpacing.x;
        // Centring uses the width of a full row, so a partly filled last row still lines up with
        // the columns above.
        float x0 = L.childAlignH == HAlign::Center ? center.x - rowW * 0.5f : left;
        for (size_t i = 0; i < kids.size(); ++i) {
          int r = static_cast<int>(i) / cols, c = static_cast<int>(i) % cols;
          Node* k = kids[i];
          k->anchorMin = k->anchorMax = {0.5f, 0.5f};
          k->size = L.cellSize;
          float cx = x0 + c * (L.cellSize.x + L.gridSpacing.x) + L.cellSize.x * k->pivot.x;
          float cy = top - r * (L.cellSize.y + L.gridSpacing.y) - L.cellSize.y * (1 - k->pivot.y);
          k->position = Vec2{cx, cy} - center;
        }
      }
    }
    for (auto& c : n->children()) self(self, c.get());
  };
  walk(walk, root_.get());
}

// ---- Binder -----------------------------------------------------------------------------------

Binder::Binder(Node* root, std::string templateName,
               const std::vector<std::pair<std::string, std::string>>* paths)
    : root_(root), template_(std::move(templateName)), paths_(paths) {}

// found tells whether the field is listed, apart from whether its node exists, so the caller can
// report the two failures differently. An empty path or "." means the root itself.
Node* Binder::Resolve(const char* field, bool* found) {
  if (paths_) {
    for (auto& [f, path] : *paths_) {
      if (f == field) {
        *found = true;
        if (path.empty() || path == ".") return root_;
        return root_->Find(path);
      }
    }
  }
  // Only what the template lists: a search by name would bind whatever node happens to share it.
  *found = false;
  return nullptr;
}

// A failure leaves the target unchanged and records an error instead of stopping, so one pass can
// gather every missing binding.
void Binder::operator()(const char* field, NodeRef& target) {
  bool listed = false;
  Node* n = Resolve(field, &listed);
  if (!n) {
    std::string path;
    if (paths_)
      for (auto& [f, p] : *paths_)
        if (f == field) path = p;
    Fail(listed ? std::string(field) + " -> " + path + " not found"
                : std::string(field) + ": not listed in the template's \"bind\"");
    return;
  }
  target = NodeRef(n);
}

// A missing node is no error here, but the target is cleared, so an earlier reference does not
// survive.
void Binder::Optional(const char* field, NodeRef& target) {
  bool listed = false;
  Node* n = Resolve(field, &listed);
  target = n ? NodeRef(n) : NodeRef();
}

void Binder::Fail(const std::string& what) {
  errors_.push_back("template " + template_ + ": binding " + what);
}

}  // namespace tw
