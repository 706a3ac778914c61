// The engine layer on its own: tweens and easings, sequences, timers, lifetimes, frame walks, hit
// testing.
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/engine_state.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"
#include "platform/templates.h"
#include "platform/tween.h"

namespace tw {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  Engine engine{nullptr};
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  void Step(float seconds, float dt = 1.f / 60) {
    for (float t = 0; t < seconds - 1e-5f; t += dt) engine.Frame(dt, false);
  }
};

TEST(EaseTest, EndpointsAndKnownShapes) {
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0.f), 0.f, 1e-4f) << e;
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1.f), 1.f, 1e-4f) << e;
  }
  EXPECT_NEAR(EaseValue(Ease::OutCubic, 0.5f), 0.875f, 1e-5f);
  EXPECT_NEAR(EaseValue(Ease::InCirc, 0.5f), 1 - std::sqrt(0.75f), 1e-5f);
  EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.f);  // it pulls back before it goes
  EXPECT_EQ(EaseByName("OutQuart"), Ease::OutQuart);
  EXPECT_EQ(EaseByName("nonsense"), kDefaultEase);
}

TEST_F(EngineTest, TweenMovesWithDelayEaseAndCompletes) {
  Node* n = canvas->CreateChild("n");
  int done = 0;
  Tweens::LocalMove(n, {100, 0}, 1.f).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { ++done; });
  Step(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(n->position.x, 0.f);
  Step(0.5f, 0.25f);
  EXPECT_NEAR(n->position.x, 50.f, 1e-3f);
  Step(1.f, 0.25f);
  EXPECT_FLOAT_EQ(n->position.x, 100.f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(TweenEngine::ActiveCount(), 0u);
}

TEST_F(EngineTest, YoyoLoopsEndWhereTheyStartedAndKillCompletes) {
  Node* n = canvas->CreateChild("n");
  Tweens::Scale(n, 2.f, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  Step(0.75f, 0.25f);
  EXPECT_NEAR(n->scale.x, 1.5f, 1e-4f);
  Step(0.25f, 0.25f);
  EXPECT_NEAR(n->scale.x, 1.f, 1e-4f);

  int done = 0;
  Tween& t = Tweens::Rotate(n, 90, 10).OnComplete([&] { ++done; });
  t.Kill(true);
  EXPECT_FLOAT_EQ(n->rotation, 90.f);
  EXPECT_EQ(done, 1);
  Tween& u = Tweens::Rotate(n, 0, 10).OnComplete([&] { ++done; });
  Step(1);
  u.Kill(false);
  EXPECT_EQ(done, 1);
  EXPECT_GT(n->rotation, 0.f);
}

TEST_F(EngineTest, SequenceRunsAppendedJoinedInsertedAndCallbacksInOrder) {
  Node* n = canvas->CreateChild("n");
  std::vector<std::string> log;
  Sequence& s = Tweens::NewSequence(n);
  s.Append(Tweens::LocalMoveX(n, 100, 1).SetEase(Ease::Linear).OnComplete([&] { log.push_back("move"); }));
  s.Join(Tweens::Scale(n, 2, 1).SetEase(Ease::Linear));
  s.AppendInterval(0.5f);
  s.AppendCallback([&] { log.push_back("call"); });
  s.Insert(0.25f, Tweens::Rotate(n, 45, 0.25f).SetEase(Ease::Linear));
  s.OnComplete([&] { log.push_back("done"); });
  EXPECT_FLOAT_EQ(s.duration(), 1.5f);
  Step(0.5f, 0.125f);
  EXPECT_NEAR(n->position.x, 50, 1e-3);
  EXPECT_NEAR(n->scale.x, 1.5f, 1e-3);
  EXPECT_NEAR(n->rotation, 45, 1e-3);
  Step(1.f, 0.125f);
  EXPECT_EQ(log, (std::vector<std::string>{"move", "call", "done"}));
}

TEST_F(EngineTest, NodeTweensTimersAndListenersDieWithIt) {
  Node* n = canvas->CreateChild("n");
  Node* child = n->CreateChild("c");
  int calls = 0;
  Tweens::LocalMove(child, {10, 10}, 1).OnComplete([&] { ++calls; });
  Scheduler::Delay(child, 0.5f, [&] { ++calls; });
  Scheduler::Repeat(n, 0, 0.1f, [&] { ++calls; });
  Event<> ev;
  struct Listener : Behaviour {
    int* c;
    void Awake() override {}
  };
  auto* l = n->AddBehaviour<Listener>();
  l->c = &calls;
  l->Listen(ev, [l] { ++*l->c; });
  n->Destroy();
  EXPECT_EQ(ev.HandlerCount(), 1u);  // deferred to the end of the frame
  engine.Frame(1.f / 60, false);
  int after = calls;
  EXPECT_EQ(ev.HandlerCount(), 0u);
  Step(2);
  ev.Raise();
  EXPECT_EQ(calls, after);
  EXPECT_EQ(Scheduler::ActiveCount(), 0u);
  EXPECT_EQ(TweenEngine::ActiveCount(), 0u);
}

TEST_F(EngineTest, TimersRepeatDelayAndTimedSequencesResume) {
  std::vector<float> at;
  Scheduler::Repeat(canvas, 1.f, 0.5f, [&] { at.push_back(static_cast<float>(engine.time())); });
  std::vector<std::string> log;
  TimerHandle h = TimedSequence()
                      .Call([&] { log.push_back("a"); })
                      .Wait(1)
                      .Call([&] { log.push_back("b"); })
                      .Wait(1)
                      .Call([&] { log.push_back("c"); })
                      .Start(canvas);
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  Step(1.5f, 0.25f);
  h.Pause();
  Step(5, 0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  h.Resume();
  Step(1, 0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_GE(at.size(), 3u);
  EXPECT_NEAR(at[0], 1.0f, 1e-4);
  EXPECT_NEAR(at[1], 1.5f, 1e-4);
  // A long frame owes every call of a repeating timer.
  size_t before = at.size();
  engine.Frame(2.f, false);
  EXPECT_EQ(at.size(), before + 4);
}

// A timer's call may start timers (they first run in the next frame), end itself, or clear them all
// (the rest of that walk is not called, and the one running keeps its function until it returns).
TEST_F(EngineTest, TimersStartedEndedOrClearedFromACallWaitForTheNextFrame) {
  std::vector<std::string> log;
  std::string name = "first";  // too big to sit inside std::function: freed if the call ends early
  int calls = 0;
  Scheduler::EveryFrame(canvas, [&, name](float) {
    log.push_back(name);
    if (++calls == 1) Scheduler::EveryFrame(canvas, [&](float) { log.push_back("started"); });
    if (calls == 3) {
      Scheduler::Clear();
      Scheduler::EveryFrame(canvas, [&](float) { log.push_back("after"); });
      log.push_back(name);  // still callable after the clear ended it
    }
  });
  Scheduler::EveryFrame(canvas, [&](float) { log.push_back("second"); });
  for (int i = 0; i < 4; ++i) engine.Frame(1.f / 60, false);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "second", "started", "first", "first",
                                           "after"}));
}

TEST_F(EngineTest, HitTestTakesTopmostCanvasThenDrawingOrderAndClicksRoute) {
  Node* top = engine.scene().CreateCanvas("Pop", 10);
  auto mk = [](Node* parent, const char* name, Vec2 pos) {
    Node* n = parent->CreateChild(name);
    n->position = pos;
    n->picture = Picture{};
    n->button = Button{};
    return n;
  };
  Node* under = mk(canvas, "under", {0, 0});
  Node* over = mk(canvas, "over", {20, 0});
  int underClicks = 0, overClicks = 0;
  under->button->AddListener([&] { ++underClicks; });
  over->button->AddListener([&] { ++overClicks; });
  Vec2 screenCenter{360, 640};
  EXPECT_EQ(engine.scene().HitTest(engine.input().ScreenToWorld(screenCenter)), over);
  Vec2 leftOnly{360 - 45, 640};
  EXPECT_EQ(engine.scene().HitTest(engine.input().ScreenToWorld(leftOnly)), under);

  engine.input().PointerDown(screenCenter);
  engine.input().PointerUp(screenCenter);
  EXPECT_EQ(overClicks, 1);

  // A drag beyond the threshold is no click; a non-interactable button takes none.
  engine.input().PointerDown(screenCenter);
  engine.input().PointerMove(screenCenter + Vec2{30, 0});
  engine.input().PointerUp(screenCenter);
  over->button->interactable = false;
  engine.input().PointerDown(screenCenter);
  engine.input().PointerUp(screenCenter);
  EXPECT_EQ(overClicks, 1);

  // A picture on a higher canvas blocks, unless input is off for it.
  Node* blocker = top->CreateChild("blocker");
  blocker->picture = Picture{};
  blocker->size = {720, 1280};
  EXPECT_EQ(engine.scene().HitTest(engine.input().ScreenToWorld(leftOnly)), blocker);
  blocker->inputEnabled = false;
  EXPECT_EQ(engine.scene().HitTest(engine.input().ScreenToWorld(leftOnly)), under);
  over->SetActive(false);
  EXPECT_EQ(engine.scene().HitTest(engine.input().ScreenToWorld(screenCenter)), under);
}

TEST_F(EngineTest, GeometryAnchorsScaleAndOverlapQuery) {
  // The canvas is 720 x 1280 units on a 720 x 1280 screen.
  Node* full = canvas->CreateChild("full");
  full->anchorMin = {0, 0};
  full->anchorMax = {1, 1};
  full->size = {0, 0};
  EXPECT_EQ(full->RectSize(), (Vec2{720, 1280}));
  Node* corner = full->CreateChild("corner");
  corner->anchorMin = corner->anchorMax = {0, 1};
  corner->pivot = {0, 1};
  corner->size = {50, 50};
  Vec2 c[4];
  corner->WorldCorners(c);
  EXPECT_NEAR(c[1].x, 0, 1e-3);
  EXPECT_NEAR(c[1].y, 1280, 1e-3);

  Node* board = canvas->CreateChild("board");
  board->scale = {0.5f, 0.5f};
  auto tile = [&](Vec2 p) {
    Node* t = board->CreateChild("t");
    t->position = p;
    t->collider = BoxCollider{};
    return t;
  };
  Node* a = tile({0, 0});
  tile({200, 0});  // exactly touching at this scale: not overlapping
  Node* b = tile({50, 50});
  auto hits = engine.scene().OverlapBox(a->WorldPosition(), {50, 50});
  EXPECT_EQ(hits, (std::vector<Node*>{a, b}));
  b->collider->enabled = false;
  EXPECT_EQ(engine.scene().OverlapBox(a->WorldPosition(), {50, 50}).size(), 1u);

  // World positions round-trip through nested scales.
  Node* deep = b->CreateChild("deep");
  deep->SetWorldPosition({100, 200});
  EXPECT_NEAR(deep->WorldPosition().x, 100, 1e-3);
  EXPECT_NEAR(deep->WorldPosition().y, 200, 1e-3);

  // Moving a node under a parent of another size, scale and pivot, anchored at that pivot, keeps its
  // place and size on screen (a tile leaving the board for the tray starts its flight where it was).
  Node* tray = canvas->CreateChild("tray");
  tray->size = {600, 100};
  tray->pivot = {0, 0.5f};
  tray->position = {-300, -400};
  tray->scale = {0.8f, 0.8f};
  Vec2 before = a->WorldPosition();
  a->SetParentAnchored(tray, tray->pivot);
  EXPECT_EQ(a->parent(), tray);
  EXPECT_EQ(a->anchorMin, tray->pivot);
  EXPECT_NEAR(a->WorldPosition().x, before.x, 1e-3);
  EXPECT_NEAR(a->WorldPosition().y, before.y, 1e-3);
  EXPECT_NEAR(a->LossyScale().x, 0.5f, 1e-4);
}

struct Panel : Behaviour {
  NodeRef title, ok;
  int awakeSawTitle = 0;
  void Bind(Binder& b) override {
    b("title", title);
    b("ok", ok);
  }
  void Awake() override { awakeSawTitle = title ? 1 : 0; }
};

TEST_F(EngineTest, TemplatesBindFieldsAndRefuseMissingPaths) {
  Templates::RegisterController<Panel>("Panel");
  Json good = Json::parse(R"({"name":"Panel","controller":"Panel","bind":{"title":"Top/Title","ok":"ok"},
      "children":[{"name":"Top","children":[{"name":"Title","text":{"value":"Hi"}}]},
                  {"name":"ok","button":{}}]})");
  Node* n = Templates::InstantiateJson(good, "Panel", canvas, nullptr);
  ASSERT_NE(n, nullptr);
  auto* p = n->GetBehaviour<Panel>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->awakeSawTitle, 1);
  EXPECT_EQ(p->title->text->value, "Hi");

  Json bad = good;
  bad["bind"]["title"] = "Top/Missing";
  std::vector<std::string> errors;
  EXPECT_EQ(Templates::InstantiateJson(bad, "Panel", canvas, &errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("Panel"), std::string::npos);
  EXPECT_NE(errors[0].find("Top/Missing"), std::string::npos);
  EXPECT_EQ(canvas->childCount(), 1u);  // the broken copy left nothing behind

  // A field the template does not list is not searched for by name, even when a node has it.
  Json unlisted = good;
  unlisted["bind"].erase("ok");
  errors.clear();
  EXPECT_EQ(Templates::InstantiateJson(unlisted, "Panel", canvas, &errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("template Panel: binding ok: not listed"), std::string::npos) << errors[0];
  EXPECT_EQ(canvas->childCount(), 1u);

  Node* copy = n->Clone(canvas);
  EXPECT_EQ(copy->Find("Top/Title")->text->value, "Hi");
  EXPECT_TRUE(copy->Find("ok")->button->onClick.empty());
  // The copy's parts are its own, not shared with the original.
  copy->Find("Top/Title")->text->value = "Bye";
  copy->Find("ok")->button->AddListener([] {});
  EXPECT_EQ(n->Find("Top/Title")->text->value, "Hi");
  EXPECT_TRUE(n->Find("ok")->button->onClick.empty());
}

// Logs its callbacks as "S:name", "U:name" and "F:name"; `once` runs in its first Update.
struct Recorder : Behaviour {
  std::vector<std::string>* log = nullptr;
  std::function<void()> once;
  void Start() override { log->push_back("S:" + node()->name); }
  void Update(float) override {
    log->push_back("U:" + node()->name);
    if (auto f = std::exchange(once, nullptr)) f();
  }
};
struct FixedRecorder : Behaviour {
  int steps = 0;
  void FixedUpdate(float) override { ++steps; }
};

TEST_F(EngineTest, FrameWalksSeeTheTreeAsItWasWhenTheyBeganAndStartOnlyWhatIsShown) {
  std::vector<std::string> log;
  auto add = [&](Node* parent, const char* name) {
    Node* n = parent->CreateChild(name);
    n->AddBehaviour<Recorder>()->log = &log;
    return n;
  };
  Node* a = add(canvas, "A");
  Node* b = add(canvas, "B");
  Node* c = add(canvas, "C");
  Node* e = add(canvas, "E");
  engine.Frame(1.f / 60, false);
  EXPECT_EQ(log, (std::vector<std::string>{"S:A", "S:B", "S:C", "S:E", "U:A", "U:B", "U:C", "U:E"}));

  // A changes its siblings mid-walk: the gone one is skipped, the new one waits for the next frame,
  // the moved ones are visited where they were (and E again under A, where it now is).
  a->GetBehaviour<Recorder>()->once = [&] {
    b->DestroyImmediate();
    add(canvas, "D");
    c->SetAsFirstSibling();
    e->SetParent(a);
  };
  log.clear();
  engine.Frame(1.f / 60, false);
  EXPECT_EQ(log, (std::vector<std::string>{"U:A", "U:E", "U:C", "U:E"}));
  log.clear();
  engine.Frame(1.f / 60, false);
  EXPECT_EQ(log, (std::vector<std::string>{"S:D", "U:C", "U:A", "U:E", "U:D"}));

  // Hidden or disabled, a behaviour does not start; shown and enabled, it starts before its Update.
  Node* hidden = canvas->CreateChild("H");
  hidden->SetActive(false);
  add(hidden, "h");
  Node* off = add(canvas, "O");
  off->GetBehaviour<Recorder>()->enabled = false;
  log.clear();
  Step(0.5f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "S:h"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "S:O"), 0);
  hidden->SetActive(true);
  off->GetBehaviour<Recorder>()->enabled = true;
  log.clear();
  engine.Frame(1.f / 60, false);
  EXPECT_EQ(log, (std::vector<std::string>{"S:h", "S:O", "U:C", "U:A", "U:E", "U:D", "U:h", "U:O"}));

  // Fixed steps reach a behaviour that has one, at 50 per second, also when it came after the rest.
  auto* fixed = add(canvas, "F")->AddBehaviour<FixedRecorder>();
  Step(1.f);
  EXPECT_NEAR(fixed->steps, 50, 1);
}

// Two engines in one process, each on a state of its own: their random streams, managers, clocks and
// the frame walks' lists do not meet, and one's state can go while the other runs on.
TEST(EngineStateTest, TwoEnginesInOneProcessKeepTheirStateApart) {
  struct Counter : Singleton<Counter> {
    int n = 0;
  };
  auto a = std::make_unique<EngineState>();
  auto b = std::make_unique<EngineState>();
  std::vector<std::string> logA, logB;
  auto setUp = [](EngineState& s, std::vector<std::string>& log, int year) {
    EngineState::Scope in(s);
    Random::Seed(99);
    WallClock::Set(DateTime::FromCivil(year, 1, 1, 0, 0, 0));
    auto engine = std::make_unique<Engine>(nullptr);
    Node* n = engine->scene().CreateCanvas("Canvas", 0)->CreateChild(year == 2030 ? "A" : "B");
    n->AddBehaviour<Recorder>()->log = &log;
    return engine;
  };
  auto engineA = setUp(*a, logA, 2030);
  auto engineB = setUp(*b, logB, 2040);
  EXPECT_EQ(&engineA->state(), a.get());
  EXPECT_NE(Engine::Current(), engineA.get());  // outside both states: the process's own

  // A's frames run A's walks and A's clock only; B's behaviours wait for B's frame.
  for (int i = 0; i < 3; ++i) engineA->Frame(1.f / 60, false);
  EXPECT_EQ(logA, (std::vector<std::string>{"S:A", "U:A", "U:A", "U:A"}));
  EXPECT_TRUE(logB.empty());
  engineB->Frame(1.f / 60, false);
  EXPECT_EQ(logB, (std::vector<std::string>{"S:B", "U:B"}));

  // The same seed gives each state the same draws, however they interleave.
  std::vector<int> drawsA, drawsB;
  for (int i = 0; i < 4; ++i) {
    {
      EngineState::Scope in(*a);
      drawsA.push_back(Random::Range(0, 1000000));
      ++Counter::instance().n;
      EXPECT_EQ(Engine::Current(), engineA.get());
      EXPECT_EQ(WallClock::Now().Year(), 2030);
    }
    EngineState::Scope in(*b);
    drawsB.push_back(Random::Range(0, 1000000));
    EXPECT_EQ(WallClock::Now().Year(), 2040);
  }
  EXPECT_EQ(drawsA, drawsB);
  {
    EngineState::Scope in(*b);
    EXPECT_FALSE(Counter::HasInstance());
  }

  engineB.reset();
  b.reset();
  engineA->Frame(1.f / 60, false);
  EXPECT_EQ(logA.size(), 5u);
  EngineState::Scope in(*a);
  EXPECT_EQ(Counter::instance().n, 4);
  engineA.reset();
}

}  // namespace
}  // namespace tw
