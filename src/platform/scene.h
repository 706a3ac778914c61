// The retained scene: named nodes owned by their parents, components, and controllers (behaviours).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/boxed.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/line.h"
#include "platform/math.h"
#include "platform/render.h"

namespace tw {

class Node;
class Scene;
class Behaviour;
class Binder;
struct SceneLists;
using NodePtr = std::shared_ptr<Node>;

// A weak handle to a node: it tells when the node is gone (destroyed or freed).
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const NodePtr& node) : node_(node), raw_(node.get()) {}  // NOLINT: implicit on purpose
  NodeRef(Node* node);                                             // NOLINT: from a live node in the tree
  Node* get() const;
  Node* operator->() const { return get(); }
  Node& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  NodePtr lock() const;
  bool operator==(const NodeRef& o) const { return get() == o.get(); }
  void reset() {
    node_.reset();
    raw_ = nullptr;
  }

 private:
  // Nodes live and die on the main thread: while the weak handle has not expired, the raw pointer
  // is the node, and get() needs no lock (no reference count going up and down).
  std::weak_ptr<Node> node_;
  Node* raw_ = nullptr;
};

// ---- components ---------------------------------------------------------------------------

enum class PictureType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

struct Picture {
  std::string sprite = "shape/rect";
  Color color = Color::White();
  PictureType type = PictureType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 top
  float fillAmount = 1.f;
  bool fillClockwise = true;
  bool preserveAspect = false;
  bool raycastTarget = true;
  float borderScale = 1.f;  // canvas units per source pixel of a nine-slice border
};

struct Text {
  std::string value;
  std::string font = "regular";
  float fontSize = 32;
  Color color = Color::White();
  HAlign align = HAlign::Center;
  VAlign valign = VAlign::Middle;
  bool wrap = true;
  bool raycastTarget = false;
  // Shrinks to stay inside its box: a line that would run wider (or, wrapping, a text that would
  // run taller) is drawn smaller, down to `minSize` (0: half of fontSize); a single line that still
  // does not fit is cut with an ellipsis.
  bool fit = false;
  float minSize = 0;
  // An outline keeps a text readable over any backing; a shadow only lifts it.
  std::optional<Color> outline;
  float outlineWidth = 3;
  std::optional<Color> shadow;
  Vec2 shadowOffset{0, -4};
  // What the fit chose, kept until the text, its font or its box change.
  struct Fitted {
    std::string value, font, shown;
    float fontSize = 0, minSize = 0;
    int boxW = 0, boxH = 0, pixelSize = 0;
    bool wrap = false;
    int maxPx = 0;
  } fitted;
  // Filled when drawn: the laid-out lines, in image pixels; `metricsScale` converts to canvas units.
  struct Metrics {
    std::vector<TextImage::Line> lines;
    float totalAdvance = 0, lineHeight = 0;
    Vec2 imageSize;
    float metricsScale = 1.f;
  } metrics;
};

struct Button {
  bool interactable = true;
  float pressedScale = 0.95f;  // the press look
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  void RemoveAllListeners() { onClick.clear(); }
};

struct BoxCollider {
  Vec2 size{100, 100};
  Vec2 offset;
  bool enabled = true;
};

struct Canvas {
  int sortingOrder = 0;
  bool overrideSorting = true;
  Vec2 referenceResolution{720, 1280};
  float match = 0.5f;  // 0 = match width, 1 = match height
};

enum class LayoutKind { Horizontal, Vertical, Grid };
struct LayoutGroup {
  LayoutKind kind = LayoutKind::Vertical;
  float spacing = 0;
  Vec2 gridSpacing;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  Vec2 cellSize{100, 100};
  int constraintCount = 0;  // grid: columns (0 = as many as fit)
  HAlign childAlignH = HAlign::Center;
  VAlign childAlignV = VAlign::Upper;
  bool fitContent = false;  // grow this node to hold its children along the main axis
};

// Drawing for components other than pictures and texts (particles, effects): the hook draws
// sprites in its node's local space, after the node's picture and text and before its children.
class DrawList {
 public:
  virtual ~DrawList() = default;
  // A sprite quad centred at `center` in node-local units, rotated by `rotation` degrees.
  virtual void Sprite(std::string_view sprite, Vec2 center, Vec2 size, float rotation, Color color) = 0;
  // Engine time in seconds, for hooks that animate by time rather than by frame.
  virtual double time() const = 0;
};

class NodeDrawer {
 public:
  virtual ~NodeDrawer() = default;
  virtual void Draw(const Node& node, DrawList& out) = 0;
  // Copies made by Node::Clone keep the hook's settings.
  virtual std::unique_ptr<NodeDrawer> Clone() const = 0;
};

// ---- behaviours (controllers) -----------------------------------------------------------------

struct PointerEvent {
  Vec2 screen;        // logical screen pixels, origin top-left
  Vec2 world;         // world space: screen pixels, origin bottom-left, y up
  Vec2 delta;         // world-space movement since the previous drag event
  Vec2 pressWorld;    // where the pointer went down
  bool used = false;  // a drag handler may mark it
};

enum PointerMask : unsigned {
  kPointerNone = 0,
  kPointerDown = 1,
  kPointerUp = 2,
  kPointerClick = 4,
  kPointerDrag = 8,
};

// Which engine callbacks a controller class has of its own, known where its type is.
struct BehaviourHooks;

class Behaviour {
 public:
  virtual ~Behaviour();
  Node* node() const { return node_; }
  NodeRef nodeRef() const;
  bool enabled = true;
  bool alive() const { return alive_; }

  // Engine callbacks, in the order the engine calls them.
  virtual void Bind(Binder&) {}  // template field bindings, before Awake
  virtual void Awake() {}        // created
  virtual void OnEnable() {}     // shown (active in the hierarchy)
  virtual void Start() {}        // before the first Update
  virtual void Update(float dt) {}
  virtual void FixedUpdate(float dt) {}
  virtual void OnDisable() {}  // hidden
  virtual void OnDestroy() {}  // only for a behaviour whose Awake ran
  virtual void OnApplicationFocus(bool focus) {}
  virtual void OnApplicationPause(bool pause) {}

  // Pointer handlers; the engine only routes kinds named in pointerMask().
  virtual unsigned pointerMask() const { return kPointerNone; }
  virtual void OnPointerDown(PointerEvent&) {}
  virtual void OnPointerUp(PointerEvent&) {}
  virtual void OnPointerClick(PointerEvent&) {}
  virtual void OnBeginDrag(PointerEvent&) {}
  virtual void OnDrag(PointerEvent&) {}
  virtual void OnEndDrag(PointerEvent&) {}

  // Copies made by Node::Clone keep behaviours that can copy themselves.
  virtual std::unique_ptr<Behaviour> CloneBehaviour() const { return nullptr; }

  // Adds a handler that lives as long as this behaviour (removed when it is destroyed).
  template <typename... A, typename F>
  void Listen(Event<A...>& event, F&& handler) {
    subscriptions_.push_back(event.Add(std::forward<F>(handler)));
  }
  void StopListening() { subscriptions_.clear(); }

 private:
  friend class Node;
  friend class Scene;
  friend struct BehaviourHooks;
  Node* node_ = nullptr;
  bool alive_ = true;
  bool started_ = false;
  // Unknown types (made behind a base pointer) count as having both, so nothing is ever skipped.
  bool hasStart_ = true, hasFixedUpdate_ = true;
  bool waitingStart_ = false, countedFixed_ = false;  // entered in the engine's lists
  SceneLists* lists_ = nullptr;                       // the lists of the state it was attached in
  bool awoken_ = false;
  bool enabledCalled_ = false;
  std::vector<Subscription> subscriptions_;
};

struct BehaviourHooks {
  // A class that does not override a callback names Behaviour's own through its member pointer.
  template <typename T>
  static void Note(T* b) {
    b->hasStart_ = !std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>;
    b->hasFixedUpdate_ = !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)(float)>;
  }
  template <typename T, typename... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto b = std::make_unique<T>(std::forward<Args>(args)...);
    Note(b.get());
    return b;
  }
};

// ---- nodes ----------------------------------------------------------------------------------

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;

  // Rect transform. The node's rectangle is `size` around its pivot (0..1 of the size). Its pivot
  // sits at `position` from its anchor point in the parent's rectangle; with anchorMin != anchorMax
  // the size stretches with the parent (size then adds to the stretched size).
  Vec2 position;
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 scale{1, 1};
  float rotation = 0;         // degrees, counter-clockwise
  float opacity = 1;          // multiplies down the subtree (the group opacity)
  bool inputEnabled = true;   // false: nothing in this subtree takes pointer input
  bool clipChildren = false;  // children are drawn and hit only inside this node's rectangle

  // Most nodes are a picture: it sits inline; the rarer parts are boxed, so that a node without
  // them stays small (a board holds thousands of nodes).
  std::optional<Picture> picture;
  Boxed<Text> text;
  Boxed<Button> button;
  Boxed<BoxCollider> collider;
  Boxed<Canvas> canvas;
  Boxed<LayoutGroup> layout;
  std::unique_ptr<NodeDrawer> drawer;
  Boxed<Line> line;

  // Activity.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // Tree.
  Node* parent() const { return parent_; }
  const std::vector<NodePtr>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  Node* AddChild(NodePtr child, int index = -1);
  Node* CreateChild(std::string name);
  // Moves this node under a new parent; keepWorld keeps its world position.
  void SetParent(Node* newParent, bool keepWorld = false);
  // Moves under a new parent, anchored at `anchor` of its rectangle, keeping place and size on screen.
  void SetParentAnchored(Node* newParent, Vec2 anchor);
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // A direct child by name, or a path "A/B/C" of names below this node.
  Node* Find(std::string_view path) const;
  // The first node of that name anywhere below (depth-first).
  Node* FindDeep(std::string_view name) const;
  std::string Path() const;  // names from the scene root, joined by '/'

  // Destruction. Destroy() takes effect at the end of the frame; DestroyImmediate() now. Either
  // way the tweens and timers the node owns end when it actually goes, before its controllers hear.
  void Destroy();
  void DestroyImmediate();
  bool destroyed() const { return destroyed_; }
  void DestroyChildren();

  // Deep copy (components, children, cloneable behaviours) under a new parent.
  Node* Clone(Node* newParent) const;

  // Behaviours.
  template <typename T, typename... Args>
  T* AddBehaviour(Args&&... args) {
    auto b = BehaviourHooks::Make<T>(std::forward<Args>(args)...);
    T* raw = b.get();
    AttachBehaviour(std::move(b));
    return raw;
  }
  // Attaches without running Awake (templates bind fields first).
  Behaviour* AttachBehaviour(std::unique_ptr<Behaviour> b, bool awake = true);
  void AwakeBehaviour(Behaviour* b);
  template <typename T>
  T* GetBehaviour() const {
    for (auto& b : behaviours_)
      if (b->alive_)
        if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  template <typename T>
  T* GetBehaviourInChildren() const {
    if (auto* t = GetBehaviour<T>()) return t;
    for (auto& c : children_)
      if (auto* t = c->GetBehaviourInChildren<T>()) return t;
    return nullptr;
  }
  template <typename T>
  T* GetBehaviourInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetBehaviour<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  // Geometry. World space is screen pixels with the origin bottom-left and y up.
  Vec2 RectSize() const;       // size after anchor stretching
  Vec2 RectMin() const;        // local-space lower-left corner (relative to the pivot)
  Affine LocalMatrix() const;  // local space -> parent local space
  Affine WorldMatrix() const;  // local space -> world
  Vec2 WorldPosition() const;  // the pivot in world space
  void SetWorldPosition(Vec2 world);
  Vec2 WorldToLocal(Vec2 world) const;  // into this node's local space
  Vec2 LocalToWorld(Vec2 local) const;
  Vec2 LossyScale() const;
  // World corners: bottom-left, top-left, top-right, bottom-right.
  void WorldCorners(Vec2 out[4]) const;
  bool ContainsWorldPoint(Vec2 world) const;

  Scene* scene() const;

 private:
  friend class Scene;
  friend class NodeRef;
  friend class TimeOwner;
  void DestroyNow();
  void PropagateActive(bool wasActive);
  void MarkDestroyed();
  Node* CloneInto(Node* newParent) const;
  // Before children_ changes: a walk that is going through them goes on over the list as it was.
  void BeforeChildrenChange();

  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on the scene root, found through parents otherwise
  std::vector<NodePtr> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  std::unique_ptr<OwnedTime> ownedTime_;  // made by the first tween or timer the node owns
  bool active_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  int walkers_ = 0;  // walks now going through children_
};

// ---- the scene --------------------------------------------------------------------------------

class Scene {
 public:
  Scene();
  ~Scene();
  Node* root() const { return root_.get(); }
  // Destroys every node now (the engine does it while it is still the running one).
  void Teardown();

  // A full-screen canvas under the root.
  Node* CreateCanvas(std::string name, int sortingOrder, Vec2 referenceResolution = {720, 1280},
                     float match = 0.5f);
  void SetScreenSize(Vec2 size);
  Vec2 screenSize() const { return screenSize_; }
  // Scale factor of a canvas from the screen size and its reference resolution.
  float ScaleFactorOf(const Node* canvasNode) const;

  // Frame steps, called by the engine.
  void UpdateBehaviours(float dt);
  void FixedUpdateBehaviours(float dt);
  void FlushDestroys();
  void ApplyLayouts();
  void BroadcastFocus(bool focus);
  void BroadcastPause(bool pause);

  // Canvases in drawing order (sorting order, then order found).
  std::vector<Node*> CanvasesInOrder() const;
  // The topmost node under a world point that takes pointer input, or nullptr.
  Node* HitTest(Vec2 world) const;
  // All enabled colliders whose boxes overlap the given world-space box (axis-aligned).
  std::vector<Node*> OverlapBox(Vec2 worldCenter, Vec2 worldSize) const;

  void QueueDestroy(Node* node);
  // Behaviours of destroyed nodes are kept until the end of the frame so that a controller may
  // destroy its own node from inside one of its handlers.
  void Bury(std::unique_ptr<Behaviour> b) { graveyard_.push_back(std::move(b)); }

  // Calls visit(child) for each child of n as they were when the walk began, without copying the
  // list unless it changes on the way (then the walk goes on over a copy of it as it was).
  template <typename F>
  static void WalkChildren(Node* n, F&& visit);

 private:
  void StartWalk(Node* n);
  bool AnyWaitingStart() const;

  NodePtr root_;
  Vec2 screenSize_{720, 1280};
  std::vector<NodeRef> pendingDestroy_;
  std::vector<std::unique_ptr<Behaviour>> graveyard_;
  bool tornDown_ = false;
  // Kept between frames so that the start and layout walks do not allocate.
  std::vector<Behaviour*> starting_;
  std::vector<Node*> layoutKids_;
};

// Walks a subtree's behaviours for Bind: resolves controller fields to nodes by path.
class Binder {
 public:
  Binder(Node* root, std::string templateName, const std::vector<std::pair<std::string, std::string>>* paths);
  // Binds a node field to the template's "bind" entry for `field`; a field the template does not
  // list is an error.
  void operator()(const char* field, NodeRef& target);
  template <typename T>
  void Behaviour(const char* field, T*& target) {
    NodeRef ref;
    (*this)(field, ref);
    target = ref ? ref->GetBehaviour<T>() : nullptr;
    if (ref && !target) Fail(std::string(field) + ": node has no such controller");
  }
  // Optional binding: leaves the target empty when the template does not list `field` (a listed
  // path must still exist).
  void Optional(const char* field, NodeRef& target);
  const std::vector<std::string>& errors() const { return errors_; }
  void Fail(const std::string& what);

 private:
  Node* Resolve(const char* field, bool* found);
  Node* root_;
  std::string template_;
  const std::vector<std::pair<std::string, std::string>>* paths_;
  std::vector<std::string> errors_;
};

}  // namespace tw
