// Engine pieces the push mode brought: the local path tween with its signed time scale, the line
// component's strip, HTML colours, and the text field with its template entry.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/line.h"
#include "platform/path_tween.h"
#include "platform/templates.h"
#include "platform/text_field.h"

namespace tw {
namespace {

class PiecesTest : public ::testing::Test {
 protected:
  Engine engine{nullptr};
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  static InputEvent Ev(InputEvent::Type type, Vec2 at = {}, int key = 0, std::string text = {}) {
    InputEvent e;
    e.type = type;
    e.position = at;
    e.key = key;
    e.text = std::move(text);
    return e;
  }
  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine.Frame(dt, false);
  }
};

// Going back at the same speed passes back through the very same places: the position depends on
// the elapsed time alone, with nothing accumulated on the way.
TEST_F(PiecesTest, PathTweenReversedReturnsExactlyWhereItWasAtTheSameTime) {
  Node* parent = canvas->CreateChild("p");
  parent->position = {37, -12};  // local space: the parent's offset must not leak in
  Node* n = parent->CreateChild("n");
  const std::vector<Vec2> pts = {{0, 0}, {300, 0}, {300, -200}, {-100, -200}};
  PathTween& t = Tweens::LocalPath(n, pts, 9.f);
  auto keep = t.shared_from_this();  // read after it completes
  t.SetEase(Ease::Linear);
  EXPECT_EQ(n->position, Vec2(0, 0));
  EXPECT_FLOAT_EQ(t.Length(), 900.f);
  const float dt = 1.f / 64;  // exact in binary: elapsed times repeat bit for bit
  std::vector<std::pair<float, Vec2>> forward;
  for (int i = 0; i < 300; ++i) {
    engine.Frame(dt, false);
    forward.push_back({t.Elapsed(), n->position});
  }
  EXPECT_NEAR(n->position.x, 300.f, 1e-3f);  // 300/64 s of 9 s: past the first corner
  EXPECT_LT(n->position.y, 0.f);
  t.SetTimeScale(-1);
  for (int i = 298; i >= 0; --i) {
    engine.Frame(dt, false);
    ASSERT_EQ(t.Elapsed(), forward[i].first) << i;
    ASSERT_EQ(n->position, forward[i].second) << i;
  }
  // Past the start it rests at the start instead of running off the path, and is still running.
  t.SetTimeScale(-4);
  Frames(10, dt);
  EXPECT_EQ(t.Elapsed(), 0.f);
  EXPECT_EQ(n->position, pts.front());
  EXPECT_TRUE(t.IsActive());
  // A faster forward factor reaches the end sooner and completes once.
  int done = 0;
  t.OnComplete([&] { ++done; });
  t.SetTimeScale(3);
  Frames(3 * 64 + 2, dt);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(n->position, pts.back());
  EXPECT_EQ(t.PositionAt(4.5f), Vec2(300, -150));
}

TEST(LineTest, StripRepeatsAndScrollsAlongTheLine) {
  Line line;
  line.points = {{0, 0}, {100, 0}, {100, -50}};
  line.width = 20;
  line.tileLength = 40;
  auto q = LineQuads(line);
  // 100 units = 2.5 repeats, then 50 units = 1.25 more (starting mid-repeat at 0.5).
  ASSERT_EQ(q.size(), 3u + 2u);
  EXPECT_EQ(q[0].corners[0], Vec2(0, 10));  // left of travel is up on a rightward piece
  EXPECT_EQ(q[0].corners[2], Vec2(40, -10));
  EXPECT_FLOAT_EQ(q[2].u1, 0.5f);
  EXPECT_FLOAT_EQ(q[3].u0, 0.5f);            // the pattern runs on round the corner
  EXPECT_EQ(q[3].corners[0], Vec2(110, 0));  // left of a downward piece is +x
  line.textureOffset = 0.25f;                // scrolled: the first piece starts a quarter in
  q = LineQuads(line);
  EXPECT_FLOAT_EQ(q[0].u0, 0.25f);
  EXPECT_NEAR((q[0].corners[1] - q[0].corners[0]).Length(), 30.f, 1e-4f);
  line.points.resize(1);
  EXPECT_TRUE(LineQuads(line).empty());
}

TEST(ColorTest, HtmlNotation) {
  struct Case {
    const char* text;
    std::optional<Color> want;
  } cases[] = {
      {"#FF0000", Color{1, 0, 0, 1}},
      {"#00ff0080", Color{0, 1, 0, 128 / 255.f}},
      {" #fff ", Color{1, 1, 1, 1}},
      {"#0008", Color{0, 0, 0, 136 / 255.f}},
      {"FF0000", std::nullopt},
      {"#12345", std::nullopt},
      {"#GG0000", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"red", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(ParseHtmlColor(c.text), c.want) << c.text;
}

TEST_F(PiecesTest, TextFieldFromTemplateFocusTypeDeleteSubmit) {
  Json tree = Json::parse(R"({"name": "Form", "rect": {"size": [400, 200]}, "children": [
      {"name": "Field", "rect": {"size": [300, 60]}, "text": {"value": ""},
       "textField": {"placeholder": "Type here", "maxLength": 5}}]})");
  Node* form = Templates::InstantiateJson(tree, "Form", canvas, nullptr);
  ASSERT_NE(form, nullptr);
  Node* field = form->Find("Field");
  auto* tf = field->GetBehaviour<TextField>();
  ASSERT_NE(tf, nullptr);
  EXPECT_EQ(field->text->value, "Type here");
  // Typing without the focus goes nowhere.
  engine.PushEvent(Ev(InputEvent::Type::TextInput, {}, 0, "x"));
  engine.Frame(0.01f, false);
  EXPECT_EQ(tf->text(), "");
  Vec2 centre = engine.input().WorldToScreen(field->WorldPosition());
  engine.PushEvent(Ev(InputEvent::Type::PointerDown, centre));
  engine.PushEvent(Ev(InputEvent::Type::PointerUp, centre));
  engine.Frame(0.01f, false);
  ASSERT_TRUE(tf->focused());
  std::string submitted;
  auto sub = tf->Submitted.Add([&](const std::string& s) { submitted = s; });
  engine.PushEvent(Ev(InputEvent::Type::TextInput, {}, 0, "1,2\n"));  // control characters are dropped
  engine.PushEvent(Ev(InputEvent::Type::TextInput, {}, 0, ",345"));   // cut at five characters
  engine.Frame(0.01f, false);
  EXPECT_EQ(tf->text(), "1,2,3");
  EXPECT_EQ(field->text->value, "1,2,3|");  // the caret
  engine.PushEvent(Ev(InputEvent::Type::Key, {}, 8));
  engine.PushEvent(Ev(InputEvent::Type::Key, {}, 13));
  engine.Frame(0.01f, false);
  EXPECT_EQ(submitted, "1,2,");
  EXPECT_FALSE(tf->focused());
  EXPECT_EQ(field->text->value, "1,2,");
  // A press elsewhere takes the focus away.
  tf->Focus();
  engine.PushEvent(Ev(InputEvent::Type::PointerDown, {5, 5}));
  engine.PushEvent(Ev(InputEvent::Type::PointerUp, {5, 5}));
  engine.Frame(0.01f, false);
  EXPECT_FALSE(tf->focused());

  // A text field without a text, and bad line entries, are load errors naming the path.
  Json bad = Json::parse(R"({"name": "Bad", "children": [
      {"name": "F", "textField": {"maxLength": 0, "colour": 1}},
      {"name": "L", "line": {"points": [[0, 0], [1]], "sprite": "shape/nope", "width": -1}}]})");
  std::vector<std::string> errors;
  EXPECT_EQ(Templates::InstantiateJson(bad, "Bad", canvas, &errors), nullptr);
  std::string all;
  for (auto& e : errors) all += e + "\n";
  for (const char* want :
       {"Bad/F: textField: a text field needs a text", "textField.maxLength", "textField.colour: unknown key",
        "Bad/L: line.points", "line.sprite: unknown sprite shape/nope", "line.width"})
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
}

}  // namespace
}  // namespace tw
