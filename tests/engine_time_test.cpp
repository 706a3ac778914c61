// The engine's time: who owns tweens and timers and when they end, controllers that never woke, the
// wall clock that follows game time, countdowns read from it, the pause report, the effect stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/countdown.h"
#include "platform/engine.h"
#include "platform/harness.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/templates.h"
#include "platform/tween.h"

namespace tw {
namespace {

class EngineTimeTest : public ::testing::Test {
 protected:
  Engine engine{nullptr};
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  void Step(float seconds, float dt = 1.f / 60) {
    for (float t = 0; t < seconds - 1e-5f; t += dt) engine.Frame(dt, false);
  }
};

// One of everything an owner can hold; each callback keeps a share of `held` and counts its calls.
// Five timers and two tweens.
void StartAll(TimeOwner owner, const std::shared_ptr<int>& held, int& calls) {
  Scheduler::Delay(owner, 0.5f, [held, &calls] { ++calls; });
  Scheduler::Repeat(owner, 0.f, 0.1f, [held, &calls] { ++calls; });
  Scheduler::EveryFrame(owner, [held, &calls](float) { ++calls; });
  Scheduler::FixedStep(owner, [held, &calls](float) { ++calls; });
  TimedSequence().Wait(0.2f).Call([held, &calls] { ++calls; }).Loop().Start(owner);
  Tweens::Value(owner, 0, 1, 1, [held, &calls](float) { ++calls; }).OnComplete([held, &calls] { ++calls; });
  Sequence& s = Tweens::NewSequence(owner);
  s.AppendInterval(0.3f);
  s.AppendCallback([held, &calls] { ++calls; });
}

TEST_F(EngineTimeTest, WhatANodeOwnsEndsTheMomentItGoesNotAtTheNextStep) {
  Node* a = canvas->CreateChild("a");
  Node* b = canvas->CreateChild("b");
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  int calls = 0;
  StartAll(a, held, calls);
  StartAll(b, held, calls);
  const long perOwner = (watch.use_count() - 1) / 2;
  held.reset();
  Step(0.05f);
  EXPECT_GT(calls, 0);

  // Destroyed now: out of the engine and their callbacks let go of, before any further step.
  a->DestroyImmediate();
  EXPECT_EQ(Scheduler::ActiveCount(), 5u);
  EXPECT_EQ(TweenEngine::ActiveCount(), 2u);
  EXPECT_EQ(watch.use_count(), perOwner);

  // Destroyed at the end of the frame: they run until it happens, and not a moment after.
  b->Destroy();
  int before = calls;
  engine.Frame(1.f / 60, false);
  EXPECT_GT(calls, before);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Scheduler::ActiveCount(), 0u);
  EXPECT_EQ(TweenEngine::ActiveCount(), 0u);
  before = calls;
  Step(2);
  EXPECT_EQ(calls, before);

  // Owned by a node that is already gone: ended as soon as made.
  NodePtr gone = canvas->CreateChild("gone")->shared_from_this();
  gone->DestroyImmediate();
  held = std::make_shared<int>(0);
  watch = held;
  StartAll(gone.get(), held, calls);
  Tweens::LocalMove(gone.get(), {1, 1}, 1);
  held.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Scheduler::ActiveCount() + TweenEngine::ActiveCount(), 0u);
}

TEST_F(EngineTimeTest, ALifetimeTokenEndsWhatAPlainManagerStartedWhenItGoes) {
  struct Manager {
    int calls = 0;
    Lifetime lifetime;
  };
  auto m = std::make_unique<Manager>();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  StartAll(m->lifetime, held, m->calls);
  held.reset();
  Step(0.05f);
  EXPECT_GT(m->calls, 0);

  // Reset ends everything so far; the token owns new items as before.
  m->lifetime.Reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Scheduler::ActiveCount() + TweenEngine::ActiveCount(), 0u);
  held = std::make_shared<int>(0);
  watch = held;
  StartAll(m->lifetime, held, m->calls);
  held.reset();
  EXPECT_EQ(Scheduler::ActiveCount(), 5u);

  // The manager goes: nothing it started may call into it again (the sanitizer would see it).
  m.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Scheduler::ActiveCount() + TweenEngine::ActiveCount(), 0u);
  Step(2);
}

TEST_F(EngineTimeTest, AnItemWhoseOwnCallbackEndsItFinishesThatCallSafely) {
  // Each callback destroys its owner and then still reads what it captured: its captures must
  // outlive the call (the sanitizer watches), and it is never called again.
  std::vector<std::string> log;
  auto word = std::make_shared<std::string>("ran");
  Node* timerOwner = canvas->CreateChild("timer");
  Scheduler::Repeat(timerOwner, 0.f, 0.1f, [timerOwner, word, &log] {
    timerOwner->DestroyImmediate();
    log.push_back("timer " + *word);
  });
  Node* frameOwner = canvas->CreateChild("frame");
  Scheduler::EveryFrame(frameOwner, [frameOwner, word, &log](float) {
    frameOwner->DestroyImmediate();
    log.push_back("frame " + *word);
  });
  Node* tweened = canvas->CreateChild("tweened");
  Tweens::LocalMoveX(tweened, 10, 1).OnUpdate([tweened, word, &log] {
    tweened->DestroyImmediate();
    log.push_back("tween " + *word);
  });
  auto token = std::make_unique<Lifetime>();
  Tweens::Value(*token, 0, 1, 1, [&token, word, &log](float) {
    token.reset();
    log.push_back("value " + *word);
  });
  Step(1);
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"frame ran", "timer ran", "tween ran", "value ran"}));
  EXPECT_EQ(word.use_count(), 1);
}

struct Waker : Behaviour {
  static inline std::vector<std::string> log;
  NodeRef target;
  void Bind(Binder& b) override { b("target", target); }
  void Awake() override { log.push_back("awake " + node()->name); }
  void OnDestroy() override { log.push_back("destroy " + node()->name); }
};

TEST_F(EngineTimeTest, ATemplateFailingHalfWayCallsNoOnDestroyOnControllersThatNeverWoke) {
  Templates::RegisterController<Waker>("Waker");
  Json tree = Json::parse(R"({"name":"Outer","controller":"Waker","bind":{"target":"Inner"},
      "children":[{"name":"Inner","controller":"Waker","bind":{"target":"Label"},
                   "children":[{"name":"Label","text":{"value":"Hi"}}]}]})");
  Waker::log.clear();
  Node* good = Templates::InstantiateJson(tree, "Outer", canvas, nullptr);
  ASSERT_NE(good, nullptr);
  good->DestroyImmediate();
  std::sort(Waker::log.begin(), Waker::log.end());
  EXPECT_EQ(Waker::log,
            (std::vector<std::string>{"awake Inner", "awake Outer", "destroy Inner", "destroy Outer"}));

  // The inner binding fails after both controllers were made: the tree goes, neither woke.
  tree["children"][0]["bind"]["target"] = "Missing";
  Waker::log.clear();
  std::vector<std::string> errors;
  EXPECT_EQ(Templates::InstantiateJson(tree, "Outer", canvas, &errors), nullptr);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(Waker::log, std::vector<std::string>{});
  EXPECT_EQ(canvas->childCount(), 0u);
}

TEST_F(EngineTimeTest, ShakesDrawFromTheEffectStreamAndLeaveTheGameStreamAlone) {
  Node* n = canvas->CreateChild("n");
  // The game's draws around an optional shake, and where the shake had put the node a moment in.
  auto run = [&](bool shake) {
    Random::Seed(99);
    std::vector<float> out{Random::Value()};
    if (shake) {
      Tweens::ShakePosition(n, 0.5f, {10, 10});
      Tweens::ShakeRotation(n, 0.5f, 10);
      Tweens::ShakeScale(n, 0.5f, 0.2f);
      Step(0.1f);
      out.push_back(n->position.x);
      out.push_back(n->rotation);
      Step(0.5f);
    }
    out.push_back(Random::Value());
    out.push_back(static_cast<float>(Random::Range(0, 1000000)));
    return out;
  };
  std::vector<float> plain = run(false), shaken = run(true);
  ASSERT_EQ(shaken.size(), 5u);
  EXPECT_EQ(plain, (std::vector<float>{shaken[0], shaken[3], shaken[4]}));
  EXPECT_NE(shaken[1], 0.f);
  // The same seed shakes the same way, so a seeded run's pictures replay too.
  EXPECT_EQ(run(true), shaken);
}

TEST(WallClockTest, FollowsTheHarnessCountdownsReadItAndPausesAreReported) {
  WallClock::Set(DateTime::FromCivil(2027, 3, 28, 23, 59, 50));
  {
    Harness h(false);
    EXPECT_TRUE(WallClock::followsGameTime());
    h.Step(10, 0.25f);
    EXPECT_EQ(WallClock::Now().ToString(), "2027-03-29 00:00:00");

    // Ticks report the time left from the clock, so a jump of the clock shows at the next tick.
    Countdown c(WallClock::Now().AddSeconds(30));
    std::vector<int64_t> seen;
    c.Run(h.scene().root(), 1.f, 1.f,
          [&](std::optional<int64_t> left) { seen.push_back(left.value_or(-1)); });
    h.Step(3, 0.25f);
    WallClock::Advance(20);
    h.Step(1, 0.25f);
    h.Step(10, 0.25f);
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(std::vector<int64_t>(seen.begin(), seen.begin() + 6),
              (std::vector<int64_t>{29, 28, 27, 6, 5, 4}));
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(Countdown().WholeSecondsLeft(), std::nullopt);

    // A pause lasts as long as the wall clock says: game time and a jump (the phone slept) alike.
    Engine& e = h.engine();
    std::vector<double> heard;
    struct Pausable : Behaviour {
      std::vector<double>* heard;
      void OnApplicationPause(bool pause) override {
        if (!pause) heard->push_back(Engine::Current()->lastPauseSeconds());
      }
    };
    h.scene().root()->CreateChild("p")->AddBehaviour<Pausable>()->heard = &heard;
    Subscription s = e.Resumed.Add([&](double seconds) { heard.push_back(seconds); });
    e.PushEvent({InputEvent::Type::Pause, {}, 0});
    h.Frame(0.25f);
    EXPECT_TRUE(e.appPaused());
    h.Step(2, 0.25f);
    WallClock::Advance(3600);
    e.PushEvent({InputEvent::Type::Resume, {}, 0});
    h.Frame(0.25f);
    EXPECT_FALSE(e.appPaused());
    EXPECT_EQ(heard, (std::vector<double>{3602.25, 3602.25}));  // the event first, then the controllers
    e.PushEvent({InputEvent::Type::Pause, {}, 0});
    h.Frame(0.25f);
    e.PushEvent({InputEvent::Type::Resume, {}, 0});
    h.Frame(0.25f);
    EXPECT_DOUBLE_EQ(e.lastPauseSeconds(), 0.25);
    EXPECT_DOUBLE_EQ(e.totalPauseSeconds(), 3602.5);
  }
  // A clock the test fixed stays where the run left it, no longer following.
  EXPECT_FALSE(WallClock::followsGameTime());
  EXPECT_EQ(WallClock::Now().ToString(), "2027-03-29 01:00:37");
  WallClock::UseSystem();
}

}  // namespace
}  // namespace tw
