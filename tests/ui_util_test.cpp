// Screen utilities: scale factors, the front canvas, centres, counts, underlined links, spinners.
#include "shell/ui/ui_util.h"

#include "support/game_fixture.h"

namespace tw {
namespace {

// Builds small scenes by hand, without booting the game, and compares the screen helpers with
// worked numbers. Underlines depend on laid-out text and the spinner on passing time, so those
// tests draw or step first.
class UiUtilTest : public testing::GameTest {
 protected:
  UiUtilTest() : GameTest(true) {}
};

TEST_F(UiUtilTest, ScaleFactorFrontCanvasCentreAndCount) {
  Scene& s = harness->scene();
  Node* main = s.CreateCanvas("Canvas", 0, {720, 1280}, 0.5f);
  s.CreateCanvas("PopCanvas", 10, {1080, 1920}, 1.f);
  EXPECT_FLOAT_EQ(UIUtil::GetScaleFactor("Canvas"), 1.f);
  // Both canvases are measured against the same screen, 1280 high: 1280 / 1920 is about 0.667. An
  // unknown canvas name counts as 1.
  EXPECT_NEAR(UIUtil::GetScaleFactor("PopCanvas"), 1280.f / 1920.f, 1e-5f);
  EXPECT_FLOAT_EQ(UIUtil::GetScaleFactor("Nowhere"), 1.f);
  EXPECT_EQ(UIUtil::GetFrontCanvas()->name, "PopCanvas");

  Node* n = main->CreateChild("n");
  n->size = {200, 100};
  n->pivot = {0, 1};
  n->position = {10, 20};
  // With the scale left out, the offsets below would be 100 and 50.
  n->scale = {2, 2};
  Vec2 c = UIUtil::GetCenterPosition(n);
  Vec2 pivotWorld = n->WorldPosition();
  EXPECT_NEAR(c.x, pivotWorld.x + 200, 1e-3);  // half of 400 world units to the right
  EXPECT_NEAR(c.y, pivotWorld.y - 100, 1e-3);  // half of 200 down from the top pivot
  EXPECT_EQ(UIUtil::CountStr(3), "x3");
}

TEST_F(UiUtilTest, LinkTextUnderlinesEachLineAndDimsWhilePressed) {
  Node* canvas = harness->scene().CreateCanvas("Canvas", 0);
  Node* n = canvas->CreateChild("link");
  n->size = {260, 200};
  Text t;
  t.value = "Terms of service and privacy";
  t.fontSize = 24;
  t.raycastTarget = true;
  n->text = t;
  auto* link = n->AddBehaviour<LinkText>();
  harness->engine().Draw();  // lays the text out
  // The link builds its underlines from the measured lines, so the frame comes after the draw.
  harness->Frame();
  ASSERT_EQ(n->text->metrics.lines.size(), 2u);
  ASSERT_EQ(link->underlines.size(), 2u);
  Node* u0 = link->underlines[0].get();
  EXPECT_FLOAT_EQ(u0->size.y, 2.f);  // 24 / 10
  // Cut to a whole number before halving: a length of 301.7 gives 150.
  EXPECT_FLOAT_EQ(u0->size.x, static_cast<float>(static_cast<int>(link->text_length) / 2));
  EXPECT_EQ(u0->name, "underline0");

  PointerEvent ev;
  // Kept from before the press, as the release must bring back exactly this value.
  float a = u0->picture->color.a;
  link->OnPointerDown(ev);
  EXPECT_NEAR(u0->picture->color.a, a * 0.7f, 1e-5);
  link->OnPointerUp(ev);
  EXPECT_NEAR(u0->picture->color.a, a, 1e-5);
}

TEST_F(UiUtilTest, RotationSelfTurnsClockwise) {
  Node* canvas = harness->scene().CreateCanvas("Canvas", 0);
  auto* r = canvas->CreateChild("spin")->AddBehaviour<RotationSelf>();
  r->rotationSpeed = 90;
  harness->Step(1.f);
  EXPECT_NEAR(r->node()->rotation, -90.f, 0.5f);
}

}  // namespace
}  // namespace tw
