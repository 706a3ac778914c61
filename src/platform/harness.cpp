// Headless harness.
#include "platform/harness.h"

#include "platform/log.h"

namespace tw {

// Drives an Engine without a window, frame by frame, on a wall clock that follows game time. Nodes
// are looked up by path and tapped by injecting pointer events that the next frame handles. The
// constructor notes how the clock was set, and the destructor decides from that what to put back
// once the engine is gone.
Harness::Harness(bool draw, Vec2 screen)
    : clockWasFixed_(WallClock::isFixed()), clockFollowed_(WallClock::followsGameTime()) {
  WallClock::FollowGameTime(true);
  if (draw) {
    BackendOptions o;
    o.headless = true;
    o.width = static_cast<int>(screen.x);
    o.height = static_cast<int>(screen.y);
    backend_ = CreateSdlBackend(o);
    if (!backend_) Log::Error("harness: no headless back end; running without drawing");
  }
  engine_ = std::make_unique<Engine>(backend_.get(), screen);
}

Harness::~Harness() {
  // Engine teardown may still run callbacks, so it comes before the back end it points to is freed
  // and before the clock changes.
  engine_.reset();
  backend_.reset();
  // A clock a test fixed stays where the run left it (a relaunch carries on from there).
  if (clockWasFixed_)
    WallClock::FollowGameTime(clockFollowed_);
  else
    WallClock::UseSystem();
}

void Harness::Step(float seconds, float dt) {
  // Rounds to the nearest whole frame: 0.04 s at 1/60 s is 2.4 and runs 2 frames.
  int frames = static_cast<int>(seconds / dt + 0.5f);
  for (int i = 0; i < frames; ++i) Frame(dt);
}

bool Harness::StepUntil(const std::function<bool()>& condition, float maxSeconds, float dt) {
  // The condition is tested before each frame, so one that already holds costs no frame.
  for (float t = 0; t <= maxSeconds; t += dt) {
    if (condition()) return true;
    Frame(dt);
  }
  return condition();
}

Node* Harness::Find(const std::string& path) const {
  Node* root = engine_->scene().root();
  if (path.find('/') == std::string::npos) return root->FindDeep(path);
  if (Node* n = root->Find(path)) return n;
  // Allow a path that starts below the scene root, at the first node of its first name.
  size_t slash = path.find('/');
  // Only the first match is tried: for "Home/Play", a later Home that does have a Play is not
  // searched.
  Node* first = root->FindDeep(path.substr(0, slash));
  return first ? first->Find(path.substr(slash + 1)) : nullptr;
}

Vec2 Harness::ScreenPointOf(const Node* node) const {
  Vec2 mn = node->RectMin(), sz = node->RectSize();
  Vec2 world = node->LocalToWorld(mn + sz * 0.5f);
  return engine_->input().WorldToScreen(world);
}

bool Harness::TapNode(Node* node) {
  if (!node || !node->activeInHierarchy()) return false;
  Vec2 p = ScreenPointOf(node);
  Node* hit = engine_->scene().HitTest(engine_->input().ScreenToWorld(p));
  bool reaches = false;
  // A hit on a descendant counts, because input routing also climbs from the hit node to its
  // parents.
  for (Node* n = hit; n; n = n->parent())
    if (n == node) reaches = true;
  if (!reaches) return false;
  InputEvent down{InputEvent::Type::PointerDown, p};
  InputEvent up{InputEvent::Type::PointerUp, p};
  engine_->PushEvent(down);
  engine_->PushEvent(up);
  Frame();
  return true;
}

bool Harness::Tap(const std::string& path) { return TapNode(Find(path)); }

bool Harness::Screenshot(const std::string& path) {
  if (!backend_) return false;
  engine_->Draw();
  return backend_->SaveScreenshot(path);
}

}  // namespace tw
