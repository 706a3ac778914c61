// Scroll view: normalized positions, drags with inertia and elastic edges, axis locks, hand-over hooks.
#include "platform/scroll_rect.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace tw {
namespace {

// Hears the drags its scroll view forwards, and may switch the view's own scrolling off.
class DragSpy : public Behaviour {
 public:
  int begins = 0, drags = 0, ends = 0;
  bool lock = false;
  void OnBeginDrag(PointerEvent&) override {
    ++begins;
    if (lock) node()->GetBehaviour<ScrollRect>()->scrollEnabled = false;
  }
  void OnDrag(PointerEvent&) override { ++drags; }
  void OnEndDrag(PointerEvent&) override {
    ++ends;
    node()->GetBehaviour<ScrollRect>()->scrollEnabled = true;
  }
};

class ScrollRectTest : public ::testing::Test {
 protected:
  Engine engine{nullptr};  // 720 x 1280 at canvas scale 1: screen pixels are canvas units
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  Node* view = nullptr;
  Node* content = nullptr;
  ScrollRect* scroll = nullptr;

  // A 400 x 400 viewport in the middle of the screen over a content of `contentSize`, pinned top-left.
  void Make(Vec2 contentSize, bool horizontal, bool vertical) {
    view = canvas->CreateChild("View");
    view->size = {400, 400};
    view->picture = Picture{};
    content = view->CreateChild("Content");
    content->anchorMin = content->anchorMax = {0, 1};
    content->pivot = {0, 1};
    content->size = contentSize;
    scroll = view->AddBehaviour<ScrollRect>(horizontal, vertical);
    Frame();
  }
  void Frame(float dt = 1.f / 60) { engine.Frame(dt, false); }
  void Step(float seconds) {
    for (float t = 0; t < seconds; t += 1.f / 60) Frame();
  }
  // A finger drag from the screen centre by `by` screen pixels (y down), one move per frame.
  void Drag(Vec2 by, int frames = 10, bool release = true) {
    Vec2 p{360, 640};
    engine.PushEvent({InputEvent::Type::PointerDown, p});
    Frame();
    for (int i = 1; i <= frames; ++i) {
      engine.PushEvent({InputEvent::Type::PointerMove, p + by * (static_cast<float>(i) / frames)});
      Frame();
    }
    if (release) {
      engine.PushEvent({InputEvent::Type::PointerUp, p + by});
      Frame();
    }
  }
  float Top() const {  // the content's top edge, viewport space
    Vec2 mn, mx;
    scroll->ContentBounds(mn, mx);
    return mx.y;
  }
};

TEST_F(ScrollRectTest, NormalizedPositionsMapToContentEdgesAndClip) {
  Make({400, 1200}, false, true);
  EXPECT_TRUE(view->clipChildren);
  EXPECT_EQ(scroll->content.get(), content);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-4f);  // top at the top
  int raised = 0;
  float last = -1;
  auto sub = scroll->onValueChanged.Add([&](Vec2 v) {
    ++raised;
    last = v.y;
  });
  scroll->SetVerticalNormalizedPosition(0.f);
  EXPECT_NEAR(Top(), 200.f + 800.f, 1e-3f);  // the bottom edge sits on the view's bottom
  EXPECT_EQ(raised, 1);
  EXPECT_NEAR(last, 0.f, 1e-4f);
  scroll->SetNormalizedPosition({0, 0.25f});
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-4f);
  EXPECT_NEAR(Top(), 200.f + 600.f, 1e-3f);
  Step(0.5f);  // nothing moves on its own inside the bounds
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-4f);
  EXPECT_EQ(raised, 2);
}

TEST_F(ScrollRectTest, DragFollowsTheFingerThenGlidesAndStops) {
  Make({400, 3000}, false, true);
  Drag({0, -200}, 10, false);  // finger up the screen: content goes up
  float held = Top();
  EXPECT_GT(held, 200.f + 150.f);
  EXPECT_LE(held, 200.f + 200.f + 1e-3f);
  engine.PushEvent({InputEvent::Type::PointerUp, {360, 440}});
  Frame();
  EXPECT_GT(scroll->velocity.y, 100.f);
  Step(5.f);  // a fast flick takes a few seconds to come to rest
  float rest = Top();
  EXPECT_GT(rest, held + 50.f);  // it glided on
  EXPECT_NEAR(scroll->velocity.y, 0.f, 1e-3f);
  Step(1.f);
  EXPECT_FLOAT_EQ(Top(), rest);
}

TEST_F(ScrollRectTest, PastTheEdgeItStretchesLessAndSpringsBack) {
  // Each row: movement type, and whether the content may leave its bounds during the drag.
  struct Row {
    ScrollRect::MovementType type;
    bool overshoots;
  } rows[] = {{ScrollRect::MovementType::Elastic, true}, {ScrollRect::MovementType::Clamped, false}};
  for (const Row& r : rows) {
    Make({400, 1200}, false, true);
    scroll->movementType = r.type;
    Drag({0, 150}, 10, false);  // finger down at the top: pulls the content down past its edge
    float pulled = 200.f - Top();
    if (r.overshoots) {
      EXPECT_GT(pulled, 10.f);
      EXPECT_LT(pulled, 150.f - 10.f);  // rubber band: less than the finger moved
    } else {
      EXPECT_NEAR(pulled, 0.f, 1e-3f);
    }
    engine.PushEvent({InputEvent::Type::PointerUp, {360, 790}});
    Step(1.5f);
    EXPECT_NEAR(Top(), 200.f, 0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-3f);
    view->DestroyImmediate();
  }
}

TEST_F(ScrollRectTest, OnlyItsOwnAxesMoveAndCodeMayStillSetTheOther) {
  Make({1600, 400}, true, false);
  float y0 = Top();
  Drag({-150, -120});
  EXPECT_FLOAT_EQ(Top(), y0);
  Vec2 mn, mx;
  scroll->ContentBounds(mn, mx);
  EXPECT_LT(mn.x, -200.f - 100.f);
  scroll->inertia = false;
  scroll->SetHorizontalNormalizedPosition(1.f);
  scroll->ContentBounds(mn, mx);
  EXPECT_NEAR(mx.x, 200.f, 1e-3f);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1.f, 1e-4f);
}

TEST_F(ScrollRectTest, BehavioursBesideItHearEveryDragAndCanHoldItStill) {
  Make({400, 3000}, false, true);
  DragSpy* spy = view->AddBehaviour<DragSpy>();
  float top = Top();
  spy->lock = true;
  Drag({0, -200});
  EXPECT_EQ(spy->begins, 1);
  EXPECT_GE(spy->drags, 5);
  EXPECT_EQ(spy->ends, 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(Top(), top);  // its own scrolling was off for that gesture
  spy->lock = false;
  Drag({0, -200});
  EXPECT_EQ(spy->begins, 2);
  EXPECT_GT(Top(), top + 150.f);
}

}  // namespace
}  // namespace tw
