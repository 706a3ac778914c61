// Tween engine: easing curves, loops, sequences and the property tweens.
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/random.h"

namespace tw {

namespace {
// Turns elapsed frame time into eased values written to node fields or passed to callbacks. The
// runner's Update steps its standalone tweens through Advance, which handles delay, pause and
// speed; GoTo folds the time into one loop, and ApplyRaw eases it and hands it to Apply. A
// sequence replaces ApplyRaw and drives its parts through GoTo itself, so a part is marked
// inSequence_ and the runner leaves it alone. Shared flags carry the state: killed_ stops a tween,
// and ended_ also makes it drop its callbacks once busy_ is back to zero. Tweens must be held by
// shared_ptr, since Kill and sequences call shared_from_this.
constexpr float kPi = 3.14159265358979f;

// Four parabolas joined where each reaches 1. n1 is d1 squared, so the first arc is at 1 when t =
// 1 / d1, and the added constants do the same for the later arcs; changing one number alone breaks
// the joins. For t = 0.5 the second arc gives 0.015625 + 0.75 = 0.765625.
float BounceOut(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
}  // namespace

float EaseValue(Ease e, float t) {
  // Progress outside 0..1 is cut off here, so the curves need no range checks of their own; their
  // results may still leave that range.
  t = std::clamp(t, 0.f, 1.f);
  const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1, c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint:
      return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint:
      return t < 0.5f ? 16 * std::pow(t, 5.f) : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    // The power alone gives about 0.001 at t = 0 rather than 0, so the ends of the Expo and
    // Elastic curves are pinned to land exactly on the start and target values.
    case Ease::InExpo:
      return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo:
      return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      return t == 0     ? 0
             : t == 1   ? 1
             : t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2
                        : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
    // c3 is c1 + 1, so the curve still ends at c3 - c1 = 1. In between it dips below zero: t = 0.5
    // gives about -0.088, which moves the value slightly backwards first.
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InElastic:
      return t == 0 ? 0 : t == 1 ? 1 : -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic:
      return t == 0 ? 0 : t == 1 ? 1 : std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t == 0     ? 0
             : t == 1   ? 1
             : t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                        : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    // The other bounces are mirrored from BounceOut: InOutBounce at t = 0.25 is (1 -
    // BounceOut(0.5)) / 2, about 0.117.
    case Ease::InBounce:
      return 1 - BounceOut(1 - t);
    case Ease::OutBounce:
      return BounceOut(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
  }
  // Reached only for a value that matches no case; it then behaves as Linear.
  return t;
}

Ease EaseByName(std::string_view name) {
  // The keys are views of string literals, which live as long as the program, so the map never
  // dangles. Lookup is case-sensitive and only "linear" has a lower-case entry: "outcubic" falls
  // through to the default.
  static const std::unordered_map<std::string_view, Ease> kNames = {
      {"Linear", Ease::Linear},           {"InSine", Ease::InSine},
      {"OutSine", Ease::OutSine},         {"InOutSine", Ease::InOutSine},
      {"InQuad", Ease::InQuad},           {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad},     {"InCubic", Ease::InCubic},
      {"OutCubic", Ease::OutCubic},       {"InOutCubic", Ease::InOutCubic},
      {"InQuart", Ease::InQuart},         {"OutQuart", Ease::OutQuart},
      {"InOutQuart", Ease::InOutQuart},   {"InQuint", Ease::InQuint},
      {"OutQuint", Ease::OutQuint},       {"InOutQuint", Ease::InOutQuint},
      {"InExpo", Ease::InExpo},           {"OutExpo", Ease::OutExpo},
      {"InOutExpo", Ease::InOutExpo},     {"InCirc", Ease::InCirc},
      {"OutCirc", Ease::OutCirc},         {"InOutCirc", Ease::InOutCirc},
      {"InBack", Ease::InBack},           {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack},     {"InElastic", Ease::InElastic},
      {"OutElastic", Ease::OutElastic},   {"InOutElastic", Ease::InOutElastic},
      {"InBounce", Ease::InBounce},       {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce}, {"linear", Ease::Linear},
  };
  auto it = kNames.find(name);
  return it == kNames.end() ? kDefaultEase : it->second;
}

// ---- Tween ------------------------------------------------------------------------------------

void Tween::ApplyRaw(float localTime) {
  // A tween without length counts as finished, so it lands on its target instead of dividing by
  // zero.
  float frac = duration_ > 0 ? localTime / duration_ : 1.f;
  Apply(EaseValue(ease_, frac));
}

Tween::Busy::Busy(Tween& tween) : t(tween) { ++t.busy_; }

// The outermost guard to go does the release that End put off. It touches the tween after the
// guarded code has run, so whoever creates a Busy must hold a reference that outlives it.
Tween::Busy::~Busy() {
  if (--t.busy_ == 0 && t.releasePending_) {
    t.releasePending_ = false;
    t.Release();
  }
}

void Tween::Release() {
  onComplete_ = nullptr;
  onUpdate_ = nullptr;
  ReleaseCallbacks();
}

// Unlike Kill, this never jumps to the end state or runs the completion, and it lets go of the
// callbacks. With a call under way the release waits, because destroying a std::function while it
// runs would pull its captures from under it. Calling it again does nothing.
void Tween::End() {
  if (ended_) return;
  ended_ = true;
  killed_ = true;
  if (busy_ > 0)
    releasePending_ = true;
  else
    Release();
}

Tween& Tween::SetLink(NodeRef node) {
  link_ = node;
  hasLink_ = true;
  if (Node* n = node.get()) {
    // The lock yields null while no shared_ptr owns the tween; the link is then still recorded for
    // LinkAlive, but the tween is not handed to the owner.
    if (auto self = weak_from_this().lock()) TimeOwner(n).Adopt(self);
  } else {
    End();  // a node already gone: nothing to animate
  }
  return *this;
}

Tween& Tween::SetOwner(TimeOwner owner) {
  // An owner that is a node becomes a link, so KillAll on that node finds the tween as well.
  if (owner.node()) return SetLink(NodeRef(owner.node()));
  if (auto self = weak_from_this().lock()) owner.Adopt(self);
  return *this;
}

// Places the tween at an absolute time, so it works for jumps and for backward play as well as for
// steps. With duration 2 and 3 loops, time 3.5 is loop 1 at 1.5 s, or at 0.5 s when Yoyo runs that
// loop in reverse.
bool Tween::GoTo(float time) {
  if (ended_) return true;
  Busy busy(*this);
  // Start values are captured on the first run and kept for later loops, so each loop covers the
  // same range.
  if (!begun_) {
    begun_ = true;
    OnBegin();
  }
  if (duration_ <= 0) {
    ApplyRaw(0);
    // With no length there is no loop to count: one application finishes it, unless it loops
    // forever, in which case it stays active.
    return loops_ >= 0;
  }
  float full = FullDuration();
  bool done = full >= 0 && time >= full;
  int loop;
  float local;
  if (done) {
    // At the end the last loop is chosen directly, since dividing would give the start of a loop
    // that does not exist: 3 loops of 2 s at time 6 would yield loop 3 at 0. A Yoyo with an even
    // loop count thus finishes back at its start.
    loop = std::max(loops_, 1) - 1;
    local = duration_;
  } else {
    loop = static_cast<int>(std::floor(time / duration_));
    local = time - static_cast<float>(loop) * duration_;
  }
  if (loopType_ == LoopType::Yoyo && (loop % 2) == 1) local = duration_ - local;
  ApplyRaw(local);
  return done;
}

bool Tween::Advance(float dt) {
  if (killed_) return false;
  // Checked before the pause, so a paused tween whose node has gone is still dropped.
  if (!LinkAlive()) {
    killed_ = true;
    return false;
  }
  if (paused_) return true;
  // A negative timeScale_ can bring this down to zero at most, so a tween played backwards can be
  // turned forward again without first working off a debt of time.
  elapsed_ = std::max(0.f, elapsed_ + dt * timeScale_);
  if (elapsed_ < delay_) {
    if (!begun_) return true;
    elapsed_ = delay_;  // played back to its start: it rests there
  }
  // The runner's snapshot keeps this alive while callbacks drop other references.
  Busy busy(*this);
  bool done = GoTo(elapsed_ - delay_);
  // Applying the value may have ended the tween or destroyed its node, so both are checked again
  // before its callback runs.
  if (onUpdate_ && !ended_ && LinkAlive()) onUpdate_();
  if (done && !killed_) {
    // Both flags are set before the callback, so a Kill or Complete from inside it returns at once
    // and the completion cannot run twice.
    completed_ = true;
    killed_ = true;
    if (onComplete_ && LinkAlive()) {
      // The copy keeps the running function alive even if the callback sets a new OnComplete on
      // this tween.
      auto fn = onComplete_;
      fn();
    }
    return false;
  }
  return !killed_;
}

void Tween::Kill(bool complete) {
  if (killed_) return;
  // Declared before the guard so that it is destroyed after it: callbacks may drop every other
  // reference, and the guard still writes to busy_ on its way out.
  auto self = shared_from_this();
  Busy busy(*this);
  if (complete && !completed_ && LinkAlive()) {
    float end = FullDuration() < 0 ? duration_ : FullDuration();
    // Time here excludes the delay, so a tween still waiting begins and jumps straight to its end.
    // killed_ is set only afterwards, because a sequence stops walking its items once it is killed
    // but not completed.
    GoTo(end);
    completed_ = true;
    killed_ = true;
    if (onComplete_) {
      auto fn = onComplete_;
      fn();
    }
    return;
  }
  killed_ = true;
}

// ---- Sequence ---------------------------------------------------------------------------------

namespace {
// An endless tween counts for one pass, as it has no end to measure. At 1 with delay 0.5 and
// duration 2, three loops end at 7.5 and endless loops at 3.5.
float ItemEnd(float at, const TweenPtr& t) {
  float full = t->FullDuration();
  return at + t->delay() + (full < 0 ? t->duration() : full);
}
}  // namespace

Sequence& Sequence::Insert(float at, TweenPtr t) {
  if (!t) return *this;
  if (ended_) {  // a sequence that has ended takes its parts with it
    t->End();
    return *this;
  }
  // The runner skips the tween from now on, even if it was already started, so its own pause and
  // time scale no longer have an effect; those are applied only in Advance.
  t->inSequence_ = true;
  items_.push_back(Item{at, t, nullptr, false});
  // The end is measured once, here. Delay and loops have to be set before the tween is inserted,
  // or the sequence's length will not include them.
  duration_ = std::max(duration_, ItemEnd(at, t));
  return *this;
}

Sequence& Sequence::Append(TweenPtr t) {
  // Remembered for Join. After appending 1 s and then 2 s, lastStart_ is 1 and the length 3;
  // joining a 3 s tween puts it at 1 and extends the length to 4. Intervals and callbacks leave
  // lastStart_ as it is.
  lastStart_ = duration_;
  return Insert(duration_, std::move(t));
}

Sequence& Sequence::Join(TweenPtr t) { return Insert(lastStart_, std::move(t)); }

Sequence& Sequence::AppendInterval(float seconds) {
  duration_ += std::max(0.f, seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  return InsertCallback(duration_, std::move(fn));
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (ended_) return *this;
  items_.push_back(Item{at, nullptr, std::move(fn), false});
  duration_ = std::max(duration_, at);
  return *this;
}

// Works in seconds on the sequence's timeline and bypasses EaseValue, so an ease set on a sequence
// changes nothing. Items are visited in insertion order, not by time: callbacks passed in the same
// step run in the order they were added.
void Sequence::ApplyRaw(float t) {
  // lastTime_ starts at -1, so the first step never counts as a rewind.
  if (t < lastTime_) {
    // A restarted loop: everything plays again.
    for (auto& it : items_) {
      it.fired = false;
      if (it.tween) it.tween->completed_ = false;
    }
  }
  lastTime_ = t;
  auto self = shared_from_this();
  // Indexed, with the size read anew each time, because callbacks may add items and reallocate the
  // vector. For the same reason the function and the tween pointer are copied out, and the item
  // reference is not used after a callback.
  for (size_t i = 0; i < items_.size(); ++i) {
    // A callback may have killed the sequence; the remaining items must then not run.
    if (killed_ && !completed_) return;
    Item& it = items_[i];
    if (it.call) {
      if (!it.fired && t >= it.at) {
        it.fired = true;
        auto fn = it.call;
        fn();
      }
      continue;
    }
    TweenPtr tw = it.tween;
    // A part killed on its own is left out, while one that completed is still positioned, so that
    // it holds its end value.
    if (tw->ended_ || (tw->killed_ && !tw->completed_)) continue;
    if (!tw->LinkAlive()) continue;
    Busy busy(*tw);
    float local = t - it.at - tw->delay_;
    if (local < 0) {
      // The time now lies before a part that has already run, as after a loop restarts, so it is
      // put back to its start value.
      if (tw->begun_ && tw->completed_ == false) tw->GoTo(0);
      continue;
    }
    bool done = tw->GoTo(local);
    if (tw->onUpdate_) tw->onUpdate_();
    // completed_ rather than killed_ marks a finished part, so that a later loop can clear it and
    // play the part again.
    if (done && !tw->completed_) {
      tw->completed_ = true;
      if (tw->onComplete_) {
        auto fn = tw->onComplete_;
        fn();
      }
    }
  }
}

// ---- engine -----------------------------------------------------------------------------------

TweenPtr TweenRunner::Add(TweenPtr t) {
  (updating_ ? pending_ : active_).push_back(t);
  return t;
}

// Steps a copy of the list, since callbacks may kill, start or clear tweens during the walk, and
// the copy also keeps each tween alive through its own step. Tweens added meanwhile get their
// first step in the next Update.
void TweenRunner::Update(float dt) {
  updating_ = true;
  // Tweens started meanwhile wait in pending_; the walk's copy reuses the last one's storage.
  std::vector<TweenPtr> snapshot = std::move(snapshot_);
  snapshot.assign(active_.begin(), active_.end());
  for (auto& t : snapshot) {
    if (t->inSequence_) continue;
    t->Advance(dt);
  }
  updating_ = false;
  auto& a = active_;
  // Parts of a sequence leave the list here; the sequence's items keep them alive.
  a.erase(std::remove_if(a.begin(), a.end(), [](const TweenPtr& t) { return t->killed_ || t->inSequence_; }),
          a.end());
  for (auto& p : pending_)
    if (!p->killed_ && !p->inSequence_) a.push_back(p);
  pending_.clear();
  snapshot.clear();
  if (snapshot.capacity() > snapshot_.capacity()) snapshot_ = std::move(snapshot);
}

// Returns how many tweens it killed. It walks a copy because completions may start new tweens, and
// checks IsActive at each one because an earlier completion may have killed it already. Parts of a
// sequence are left to their sequence.
int TweenRunner::KillAll(const Node* node, bool complete) {
  int n = 0;
  auto all = active_;
  all.insert(all.end(), pending_.begin(), pending_.end());
  for (auto& t : all) {
    if (t->IsActive() && !t->inSequence_ && t->hasLink_ && t->link_.get() == node) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

int TweenRunner::KillById(const std::string& id, bool complete) {
  int n = 0;
  auto all = active_;
  all.insert(all.end(), pending_.begin(), pending_.end());
  for (auto& t : all)
    if (t->IsActive() && t->id_ == id) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

// The lists are emptied before anything is ended, because releasing callbacks destroys their
// captures, which may run further code that reaches this runner.
void TweenRunner::Clear() {
  auto all = std::move(active_);
  all.insert(all.end(), pending_.begin(), pending_.end());
  active_.clear();
  pending_.clear();
  for (auto& t : all) t->End();
}

size_t TweenRunner::ActiveCount() const {
  size_t n = 0;
  for (auto& t : active_)
    if (!t->killed_ && !t->inSequence_) ++n;
  for (auto& t : pending_)
    if (!t->killed_ && !t->inSequence_) ++n;
  return n;
}

TweenRunner& TweenEngine::Current() {
  if (Engine* e = Engine::Current()) return e->tweens();
  return Detached();
}

TweenRunner& TweenEngine::Detached() {
  static TweenRunner* detached = new TweenRunner;  // never destroyed: items may outlive other statics
  return *detached;
}

TweenPtr TweenEngine::Add(TweenPtr t) { return Current().Add(std::move(t)); }
int TweenEngine::KillAll(const Node* node, bool complete) { return Current().KillAll(node, complete); }
int TweenEngine::KillById(const std::string& id, bool complete) { return Current().KillById(id, complete); }
void TweenEngine::Clear() { Current().Clear(); }
size_t TweenEngine::ActiveCount() { return Current().ActiveCount(); }

// ---- property tweens --------------------------------------------------------------------------

namespace {

// A tween with begin/apply written as lambdas over a captured node reference.
class LambdaTween : public Tween {
 public:
  LambdaTween(float duration, std::function<void()> begin, std::function<void(float)> apply)
      : Tween(duration), begin_(std::move(begin)), apply_(std::move(apply)) {}

 protected:
  void OnBegin() override {
    if (begin_) begin_();
  }
  void Apply(float t) override {
    if (apply_) apply_(t);
  }
  // Both lambdas usually share one state object, so letting go of them frees it even if someone
  // still holds the ended tween.
  void ReleaseCallbacks() override {
    begin_ = nullptr;
    apply_ = nullptr;
  }

 private:
  std::function<void()> begin_;
  std::function<void(float)> apply_;
};

// Adding it before the caller chains its settings works because the first step comes only with a
// later Update, so ease, delay and loops are in place by then. The reference stays valid only
// while the runner, a sequence or another shared_ptr holds the tween. A null node leaves it
// unlinked: it runs its time and completes without touching anything.
Tween& Start(Node* node, float duration, std::function<void()> begin, std::function<void(float)> apply) {
  auto t = std::make_shared<LambdaTween>(duration, std::move(begin), std::move(apply));
  if (node) t->SetLink(NodeRef(node));
  TweenEngine::Add(t);
  return *t;
}

// Node fields are reached through the ref on every step so that a gone node is never touched.
struct VecState {
  NodeRef ref;
  Vec2 from, to;
};

// The picture wins when a node has both. The result is fetched anew on each step and not kept, as
// the node may go or change in between.
Color* GraphicColor(Node* n) {
  if (n->picture) return &n->picture->color;
  if (n->text) return &n->text->color;
  return nullptr;
}

}  // namespace

namespace Tweens {

Tween& Move(Node* node, Vec2 worldTarget, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, worldTarget});
  return Start(
      node, duration,
      [st] {
        // Read when the tween first runs, not when it is made, so after a delay or inside a
        // sequence it starts from wherever the node is by then.
        if (Node* n = st->ref.get()) st->from = n->WorldPosition();
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->SetWorldPosition(Lerp(st->from, st->to, t));
      });
}

Tween& LocalMove(Node* node, Vec2 target, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, target});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->position;
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->position = Lerp(st->from, st->to, t);
      });
}

Tween& LocalMoveX(Node* node, float x, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {x, 0}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->position;
      },
      [st](float t) {
        // Writes x alone, so it can run alongside LocalMoveY on the same node.
        if (Node* n = st->ref.get()) n->position.x = Lerp(st->from.x, st->to.x, t);
      });
}

Tween& LocalMoveY(Node* node, float y, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {0, y}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->position;
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->position.y = Lerp(st->from.y, st->to.y, t);
      });
}

Tween& Scale(Node* node, Vec2 target, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, target});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->scale;
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->scale = Lerp(st->from, st->to, t);
      });
}

Tween& Scale(Node* node, float target, float duration) { return Scale(node, Vec2{target, target}, duration); }

Tween& Rotate(Node* node, float degrees, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {degrees, 0}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from.x = n->rotation;
      },
      [st](float t) {
        // Goes through the plain numbers and not the shorter way round: from 350 to 10 it passes
        // 180.
        if (Node* n = st->ref.get()) n->rotation = Lerp(st->from.x, st->to.x, t);
      });
}

Tween& Fade(Node* node, float alpha, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {alpha, 0}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get())
          if (Color* c = GraphicColor(n)) st->from.x = c->a;
      },
      [st](float t) {
        if (Node* n = st->ref.get())
          if (Color* c = GraphicColor(n)) c->a = Lerp(st->from.x, st->to.x, t);
      });
}

Tween& FadeGroup(Node* node, float opacity, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {opacity, 0}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from.x = n->opacity;
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->opacity = Lerp(st->from.x, st->to.x, t);
      });
}

Tween& ColorTo(Node* node, Color target, float duration) {
  struct S {
    NodeRef ref;
    Color from, to;
  };
  auto st = std::make_shared<S>(S{NodeRef(node), {}, target});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get())
          if (Color* c = GraphicColor(n)) st->from = *c;
      },
      [st](float t) {
        if (Node* n = st->ref.get())
          if (Color* c = GraphicColor(n)) *c = Lerp(st->from, st->to, t);
      });
}

Tween& Fill(Node* node, float amount, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, {amount, 0}});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get())
          if (n->picture) st->from.x = n->picture->fillAmount;
      },
      [st](float t) {
        if (Node* n = st->ref.get())
          if (n->picture) n->picture->fillAmount = Lerp(st->from.x, st->to.x, t);
      });
}

Tween& SizeTo(Node* node, Vec2 size, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, size});
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->size;
      },
      [st](float t) {
        if (Node* n = st->ref.get()) n->size = Lerp(st->from, st->to, t);
      });
}

namespace {
// Offsets that shrink to zero; the last is exactly zero so the shake settles where it began.
std::vector<Vec2> ShakeOffsets(float duration, Vec2 strength, int vibrato) {
  // At least two segments, so there is always one random point between the zeros and SampleOffsets
  // can subtract 2 from the size. A 0.5 s shake with vibrato 10 gives n = 5: zero, four points
  // scaled by 0.8, 0.6, 0.4 and 0.2, then zero.
  int n = std::max(2, static_cast<int>(std::lround(vibrato * std::max(duration, 0.1f))));
  std::vector<Vec2> pts;
  pts.push_back({0, 0});
  for (int i = 1; i < n; ++i) {
    float fade = 1.f - static_cast<float>(i) / static_cast<float>(n);
    float ang = EffectRandom::Range(0.f, 2 * kPi);
    pts.push_back({std::cos(ang) * strength.x * fade, std::sin(ang) * strength.y * fade});
  }
  pts.push_back({0, 0});
  return pts;
}

Vec2 SampleOffsets(const std::vector<Vec2>& pts, float t) {
  float f = std::clamp(t, 0.f, 1.f) * static_cast<float>(pts.size() - 1);
  // Capped so that t = 1 uses the last segment in full instead of reading past the end. With 6
  // points, t = 0.5 gives f = 2.5, halfway between points 2 and 3; t = 1 gives f = 5, i = 4 and
  // fraction 1.
  size_t i = std::min(static_cast<size_t>(f), pts.size() - 2);
  return Lerp(pts[i], pts[i + 1], f - static_cast<float>(i));
}
}  // namespace

Tween& ShakePosition(Node* node, float duration, Vec2 strength, int vibrato) {
  struct S {
    NodeRef ref;
    Vec2 base;
    std::vector<Vec2> pts;
  };
  // The offsets are drawn once, when the tween is made, so a looped shake repeats the same path.
  auto st = std::make_shared<S>(S{NodeRef(node), {}, ShakeOffsets(duration, strength, vibrato)});
  return Start(
             node, duration,
             [st] {
               if (Node* n = st->ref.get()) st->base = n->position;
             },
             [st](float t) {
               if (Node* n = st->ref.get()) n->position = st->base + SampleOffsets(st->pts, t);
             })
      .SetEase(Ease::Linear);
}

Tween& ShakeRotation(Node* node, float duration, float strength, int vibrato) {
  struct S {
    NodeRef ref;
    float base = 0;
    std::vector<Vec2> pts;
  };
  auto st = std::make_shared<S>(S{NodeRef(node), 0, ShakeOffsets(duration, {strength, strength}, vibrato)});
  return Start(
             node, duration,
             [st] {
               if (Node* n = st->ref.get()) st->base = n->rotation;
             },
             [st](float t) {
               if (Node* n = st->ref.get()) n->rotation = st->base + SampleOffsets(st->pts, t).x;
             })
      .SetEase(Ease::Linear);
}

Tween& Punch(Node* node, float amount, float duration) {
  std::string id = "punch@" + std::to_string(reinterpret_cast<uintptr_t>(node));
  // The id is built from the node's address, so only this node's punch is matched. Completing it
  // brings the scale back to its base and runs its completion callback before this call goes on;
  // it must come before the scale is read below.
  TweenEngine::KillById(id, true);
  struct S {
    NodeRef ref;
    Vec2 base;
  };
  // The base is taken now, after the previous punch settled, so a punch never starts from mid-swell.
  auto st = std::make_shared<S>(S{NodeRef(node), node ? node->scale : Vec2{1, 1}});
  return Start(
             node, duration, [] {},
             [st, amount](float t) {
               // Half a sine wave: with amount 0.15 the scale is 1.15 times the base at t = 0.5
               // and back at the base at the end.
               if (Node* n = st->ref.get()) n->scale = st->base * (1 + amount * std::sin(3.14159265f * t));
             })
      .SetEase(Ease::Linear)
      .SetId(id);
}

Tween& ShakeScale(Node* node, float duration, float strength, int vibrato) {
  struct S {
    NodeRef ref;
    Vec2 base;
    std::vector<Vec2> pts;
  };
  auto st = std::make_shared<S>(S{NodeRef(node), {}, ShakeOffsets(duration, {strength, strength}, vibrato)});
  return Start(
             node, duration,
             [st] {
               if (Node* n = st->ref.get()) st->base = n->scale;
             },
             [st](float t) {
               if (Node* n = st->ref.get()) {
                 Vec2 o = SampleOffsets(st->pts, t);
                 n->scale = st->base + Vec2{o.x, o.x};
               }
             })
      .SetEase(Ease::Linear);
}

Tween& Jump(Node* node, Vec2 worldTarget, float power, int jumps, float duration) {
  auto st = std::make_shared<VecState>(VecState{NodeRef(node), {}, worldTarget});
  int hops = std::max(1, jumps);
  return Start(
      node, duration,
      [st] {
        if (Node* n = st->ref.get()) st->from = n->WorldPosition();
      },
      [st, power, hops](float t) {
        if (Node* n = st->ref.get()) {
          Vec2 p = Lerp(st->from, st->to, t);
          // The absolute sine touches zero at every multiple of 1 / hops, giving one arc per hop:
          // two hops peak at t = 0.25 and 0.75 and land at 0.5 and 1. t is already eased, so with
          // the default ease the later hops take longer.
          p.y += power * std::fabs(std::sin(kPi * static_cast<float>(hops) * t));
          n->SetWorldPosition(p);
        }
      });
}

Tween& Path(Node* node, std::vector<Vec2> worldPoints, float duration) {
  struct S {
    NodeRef ref;
    std::vector<Vec2> pts;
    std::vector<float> cum;
  };
  auto st = std::make_shared<S>(S{NodeRef(node), std::move(worldPoints), {}});
  return Start(
      node, duration,
      [st] {
        // The node's position becomes the first point, so the path leads from where it stands; an
        // empty list leaves one point and the tween moves nothing.
        if (Node* n = st->ref.get()) st->pts.insert(st->pts.begin(), n->WorldPosition());
        st->cum.assign(1, 0.f);
        for (size_t i = 1; i < st->pts.size(); ++i)
          st->cum.push_back(st->cum.back() + (st->pts[i] - st->pts[i - 1]).Length());
      },
      [st](float t) {
        Node* n = st->ref.get();
        if (!n || st->pts.size() < 2) return;
        // Progress is measured in distance, so long and short segments pass at the same speed,
        // apart from the ease. For (0,0), (3,0), (3,4) the sums are 0, 3, 7; t = 0.5 gives d =
        // 3.5, which is 0.125 into the second segment, at (3, 0.5).
        float d = std::clamp(t, 0.f, 1.f) * st->cum.back();
        size_t i = 1;
        while (i + 1 < st->cum.size() && st->cum[i] < d) ++i;
        float seg = st->cum[i] - st->cum[i - 1];
        // Two equal points make a segment of length zero; taking its end avoids dividing by it.
        float f = seg > 0 ? (d - st->cum[i - 1]) / seg : 1.f;
        n->SetWorldPosition(Lerp(st->pts[i - 1], st->pts[i], f));
      });
}

Tween& Value(TimeOwner owner, float from, float to, float duration, std::function<void(float)> set) {
  Tween& t = Start(owner.node(), duration, nullptr,
                   [from, to, set = std::move(set)](float t) { set(Lerp(from, to, t)); });
  // Start has already linked the tween when the owner is a node; only other owners need this step.
  if (!owner.node()) t.SetOwner(owner);
  return t;
}

Sequence& NewSequence(TimeOwner owner) {
  auto s = std::make_shared<Sequence>();
  // Needs the shared_ptr to exist already, or the sequence could not be handed to its owner.
  s->SetOwner(owner);
  // The sequence is running from here on. One that is still empty at its first step has no length
  // and completes at once, so its parts have to be added before then.
  TweenEngine::Add(s);
  return *s;
}

}  // namespace Tweens
}  // namespace tw
