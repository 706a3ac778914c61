// Every text of every template stands out from what is drawn behind it: 4.5:1, or 3:1 for bold text
// of 24 units or more, measured against the outline when the text has one. A failure names the
// template, the node path and the colours.
#include <cmath>
#include <cstdio>
#include <set>

#include "support/game_fixture.h"

namespace tw {
namespace {

float Channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
float Ratio(Color a, Color b) {
  float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Color Over(Color top, Color under) {
  float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}
std::string Hex(Color c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
  return b;
}

// Sprites that fill their rectangle with one colour; pictures, glows and outlines are no backing.
bool SolidBacking(const Picture& p) {
  static const std::set<std::string> kSolid = {"shape/rect",       "shape/round_rect_small",
                                               "shape/round_rect", "shape/round_rect_large",
                                               "shape/circle",     "shape/tile_face"};
  return kSolid.count(p.sprite) > 0 && p.color.a > 0.01f;
}

// Whether `b` is shown whenever `t` is: every node from b up to (not including) their common ancestor
// is active as authored. Texts are checked even when authored hidden, since code shows them.
bool ShownWith(const Node* b, const Node* t) {
  std::set<const Node*> above;
  for (const Node* p = t; p; p = p->parent()) above.insert(p);
  for (const Node* p = b; p && !above.count(p); p = p->parent())
    if (!p->activeSelf()) return false;
  return true;
}

void Walk(Node* n, std::vector<Node*>& order) {
  order.push_back(n);
  for (auto& c : n->children()) Walk(c.get(), order);
}

// One line per text that falls short.
std::vector<std::string> Check(const std::string& name, Node* root, Color base) {
  std::vector<std::string> faults;
  std::vector<Node*> order;
  Walk(root, order);
  const std::string scratch = root->parent() ? root->parent()->Path() + "/" : "";
  for (size_t i = 0; i < order.size(); ++i) {
    Node* t = order[i];
    if (!t->text || t->text->color.a <= 0.01f) continue;
    const Text& tx = *t->text;
    Vec2 centre = t->LocalToWorld(t->RectMin() + t->RectSize() * 0.5f);
    // A bar that fills may or may not reach the text: it must read over both.
    for (bool withFills : {true, false}) {
      Color back = base;
      for (size_t j = 0; j <= i; ++j) {
        Node* b = order[j];
        if (!b->picture || !SolidBacking(*b->picture) || !ShownWith(b, t) || !b->ContainsWorldPoint(centre))
          continue;
        if (b->picture->type == PictureType::Filled && !withFills) continue;
        back = Over(b->picture->color, back);
      }
      Color face = Over(tx.color, back);
      float need = tx.font == "bold" && tx.fontSize >= 24 ? 3.f : 4.5f;
      float got = Ratio(face, back);
      std::string against = Hex(back);
      if (tx.outline && tx.outlineWidth >= 2) {
        Color rim = Over(*tx.outline, back);
        got = Ratio(face, rim);
        against = Hex(rim) + " (outline)";
      }
      if (got + 1e-3f < need) {
        char r[64];
        std::snprintf(r, sizeof r, "%.2f:1, needs %.1f:1", got, need);
        std::string path = t->Path();
        if (path.starts_with(scratch)) path.erase(0, scratch.size());
        faults.push_back("template " + name + ": " + path + ": text " + Hex(face) + " on " + against +
                         " is " + r);
        break;
      }
    }
  }
  return faults;
}

class ContrastTest : public testing::GameTest {};

TEST_F(ContrastTest, EveryTextOfEveryTemplateReadsAgainstItsBacking) {
  GameApp::RegisterControllers();
  Node* scratch = harness->scene().CreateCanvas("Scratch", 0);
  const Color base = Templates::StyleColor("background");
  std::vector<std::string> faults;
  for (const auto& name : Templates::AllTemplateNames()) {
    Node* n = Templates::Instantiate(name, scratch);
    ASSERT_NE(n, nullptr) << name;
    harness->scene().ApplyLayouts();
    for (auto& f : Check(name, n, base)) faults.push_back(f);
    n->DestroyImmediate();
    harness->Frame();
  }
  for (auto& f : faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace tw
