// Tweens and sequences over node properties, stepped by the engine's frame loop; a tween ends the
// moment its node (or the lifetime token that owns it) goes.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lifetime.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace tw {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};
// The easing of a tween that names none.
constexpr Ease kDefaultEase = Ease::OutQuad;

// By the names used in our screens ("OutCubic", "InBack", "Linear", …); unknown names give the default.
Ease EaseByName(std::string_view name);
float EaseValue(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class Tween : public Timed, public std::enable_shared_from_this<Tween> {
 public:
  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  Tween& SetEase(std::string_view name) {
    ease_ = EaseByName(name);
    return *this;
  }
  Tween& SetDelay(float d) {
    delay_ = d;
    return *this;
  }
  // loops: how many times it plays (-1 = forever).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops;
    loopType_ = type;
    return *this;
  }
  // An ended tween keeps no callbacks: these are dropped.
  Tween& OnComplete(std::function<void()> fn) {
    if (!ended_) onComplete_ = std::move(fn);
    return *this;
  }
  Tween& OnUpdate(std::function<void()> fn) {
    if (!ended_) onUpdate_ = std::move(fn);
    return *this;
  }
  // Ties the tween to a node: it ends silently, at once, when the node goes.
  Tween& SetLink(NodeRef node);
  // Hands the tween to an owner (a node or a lifetime token): it ends silently when the owner goes.
  Tween& SetOwner(TimeOwner owner);
  Tween& SetId(std::string id) {
    id_ = std::move(id);
    return *this;
  }

  // Stops the tween; with complete, first jumps to its end state and runs its completion.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void End() override;
  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && !paused_; }
  const std::string& id() const { return id_; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  // Duration of all loops after the delay; negative when it loops forever.
  float FullDuration() const {
    return loops_ < 0 ? -1.f : duration_ * static_cast<float>(std::max(loops_, 1));
  }
  bool LinkAlive() const { return !hasLink_ || static_cast<bool>(link_); }
  // Signed speed factor of the tween's own time, changeable while it runs: 2 plays twice as fast,
  // a negative factor plays it backwards (it stops at its start rather than running past it).
  Tween& SetTimeScale(float scale) {
    timeScale_ = scale;
    return *this;
  }
  float timeScale() const { return timeScale_; }
  // Seconds played since its delay ended (backward play counts down).
  float Elapsed() const { return std::max(0.f, elapsed_ - delay_); }
  Ease ease() const { return ease_; }

 protected:
  explicit Tween(float duration) : duration_(duration) {}
  // Called once when the tween first runs (after its delay): capture start values here.
  virtual void OnBegin() {}
  // t is the eased progress of the current loop, 0..1 (may overshoot for Back/Elastic).
  virtual void Apply(float t) = 0;
  virtual void ApplyRaw(float localTime);  // sequences override: they work in seconds
  // Lets go of the callbacks a subclass holds (the tween has ended and none of them is running).
  virtual void ReleaseCallbacks() {}

 private:
  friend class TweenRunner;
  friend class Sequence;
  friend class TweenAccess;
  // Moves to `time` seconds after the delay; returns true when finished.
  bool GoTo(float time);
  // Advances by dt; returns false when done or killed.
  bool Advance(float dt);
  // Counts the calls of this tween under way, so that ending it from inside one of its own callbacks
  // lets go of them only once they have returned.
  struct Busy {
    explicit Busy(Tween& t);
    ~Busy();
    Tween& t;
  };
  void Release();

  float duration_;
  float delay_ = 0;
  float elapsed_ = 0;  // including the delay
  float timeScale_ = 1;
  Ease ease_ = kDefaultEase;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  std::function<void()> onComplete_, onUpdate_;
  NodeRef link_;
  bool hasLink_ = false;
  std::string id_;
  bool begun_ = false, killed_ = false, paused_ = false, completed_ = false, inSequence_ = false;
  bool ended_ = false, releasePending_ = false;
  int busy_ = 0;
};

using TweenPtr = std::shared_ptr<Tween>;

// Appended and inserted tweens, intervals and callbacks on one timeline.
class Sequence : public Tween {
 public:
  Sequence() : Tween(0) { SetEase(Ease::Linear); }
  Sequence& Append(TweenPtr t);
  Sequence& Join(TweenPtr t);  // at the start of the last appended tween
  Sequence& Insert(float at, TweenPtr t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);
  // The same for tweens made by the helpers below (they hand out references).
  Sequence& Append(Tween& t) { return Append(t.shared_from_this()); }
  Sequence& Join(Tween& t) { return Join(t.shared_from_this()); }
  Sequence& Insert(float at, Tween& t) { return Insert(at, t.shared_from_this()); }

 protected:
  void OnBegin() override {}
  void Apply(float) override {}
  void ApplyRaw(float localTime) override;
  void ReleaseCallbacks() override { items_.clear(); }

 private:
  struct Item {
    float at = 0;
    TweenPtr tween;              // or
    std::function<void()> call;  // a callback
    bool fired = false;
  };
  std::vector<Item> items_;
  float lastStart_ = 0;
  float lastTime_ = -1;
};
using SequencePtr = std::shared_ptr<Sequence>;

// A tween over any float (or a custom apply); used by the property tweens below.
class FloatTween : public Tween {
 public:
  FloatTween(std::function<float()> get, std::function<void(float)> set, float to, float duration)
      : Tween(duration), get_(std::move(get)), set_(std::move(set)), to_(to) {}
  FloatTween& From(float from) {
    from_ = from;
    hasFrom_ = true;
    return *this;
  }

 protected:
  void OnBegin() override {
    if (!hasFrom_) from_ = get_ ? get_() : 0.f;
  }
  void Apply(float t) override {
    if (set_) set_(from_ + (to_ - from_) * t);
  }
  void ReleaseCallbacks() override {
    get_ = nullptr;
    set_ = nullptr;
  }

 private:
  std::function<float()> get_;
  std::function<void(float)> set_;
  float from_ = 0, to_;
  bool hasFrom_ = false;
};

// The running tweens of one engine (Engine::tweens()).
class TweenRunner {
 public:
  TweenRunner() = default;
  ~TweenRunner() { Clear(); }
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  TweenPtr Add(TweenPtr t);
  void Update(float dt);
  int KillAll(const Node* node, bool complete);
  int KillById(const std::string& id, bool complete);
  // Ends every tween silently.
  void Clear();
  size_t ActiveCount() const;

 private:
  std::vector<TweenPtr> active_, pending_;
  std::vector<TweenPtr> snapshot_;  // Update's copy of active_, reused
  bool updating_ = false;
};

// The running engine's tweens, so call sites read the same everywhere.
class TweenEngine {
 public:
  // Starts running a tween (the helpers below do this for you).
  static TweenPtr Add(TweenPtr t);
  // Kills every tween linked to the node (DOKill); with complete they jump to their end first.
  static int KillAll(const Node* node, bool complete = false);
  static int KillById(const std::string& id, bool complete = false);
  static void Clear();
  static size_t ActiveCount();
  // The running engine's runner; with no engine, the detached one.
  static TweenRunner& Current();
  // Tweens made while no engine runs: nothing steps them; a new engine ends them.
  static TweenRunner& Detached();
};

// Property tweens. Each is linked to its node and already running; chain settings on the result.
namespace Tweens {
Tween& Move(Node* node, Vec2 worldTarget, float duration);  // world position
Tween& LocalMove(Node* node, Vec2 target, float duration);  // `position`
Tween& LocalMoveX(Node* node, float x, float duration);
Tween& LocalMoveY(Node* node, float y, float duration);
Tween& Scale(Node* node, Vec2 target, float duration);
Tween& Scale(Node* node, float target, float duration);
Tween& Rotate(Node* node, float degrees, float duration);
Tween& Fade(Node* node, float alpha, float duration);         // picture or text colour alpha
Tween& FadeGroup(Node* node, float opacity, float duration);  // the node's group opacity
Tween& ColorTo(Node* node, Color target, float duration);     // picture or text colour
Tween& Fill(Node* node, float amount, float duration);        // picture fill amount
Tween& SizeTo(Node* node, Vec2 size, float duration);
// Shakes around the position / rotation / scale it had, then settles back exactly.
Tween& ShakePosition(Node* node, float duration, Vec2 strength, int vibrato = 10);
Tween& ShakeRotation(Node* node, float duration, float strength, int vibrato = 10);
Tween& ShakeScale(Node* node, float duration, float strength, int vibrato = 10);
// A quick swell of the scale by `amount` (0.15 = 15%) and back, to show that a value changed; a
// new punch of the same node first settles the one under way.
Tween& Punch(Node* node, float amount = 0.15f, float duration = 0.25f);
// Jumps to a world position with `jumps` hops of height `power` (world units).
Tween& Jump(Node* node, Vec2 worldTarget, float power, int jumps, float duration);
// Follows world-space waypoints at constant speed.
Tween& Path(Node* node, std::vector<Vec2> worldPoints, float duration);
// A plain value; the tween belongs to `owner` (a node or a lifetime token) when given.
Tween& Value(TimeOwner owner, float from, float to, float duration, std::function<void(float)> set);
// A sequence, belonging to `owner`.
Sequence& NewSequence(TimeOwner owner);
}  // namespace Tweens

}  // namespace tw
