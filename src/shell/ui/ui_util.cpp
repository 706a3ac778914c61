// Screen utilities and decorative components.
#include "shell/ui/ui_util.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/resources.h"

namespace tw {

std::string UIUtil::CountStr(int count) { return "x" + std::to_string(count); }

namespace {
// Searches depth first and tests a node before its children. The canvas part is required as well
// as the name, so a plain node of the same name is passed over.
Node* FindCanvas(Node* n, const std::string& name) {
  if (n->canvas && n->name == name) return n;
  for (auto& c : n->children())
    if (Node* f = FindCanvas(c.get(), name)) return f;
  return nullptr;
}
}  // namespace

// Falls back to a neutral 1 when no engine runs or no canvas has that name.
float UIUtil::GetScaleFactor(const std::string& canvasName) {
  Engine* e = Engine::Current();
  if (!e) return 1.f;
  Node* c = FindCanvas(e->scene().root(), canvasName);
  return c ? e->scene().ScaleFactorOf(c) : 1.f;
}

Node* UIUtil::GetFrontCanvas() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  Node* best = nullptr;
  std::vector<Node*> all;
  std::function<void(Node*)> walk = [&](Node* n) {
    if (n->canvas) all.push_back(n);
    for (auto& c : n->children()) walk(c.get());
  };
  walk(e->scene().root());
  // The comparison is strict, so among equal orders the canvas met first in the tree wins: with 0,
  // 5, 5 it is the first 5.
  for (Node* c : all)
    if (!best || c->canvas->sortingOrder > best->canvas->sortingOrder) best = c;
  return best;
}

// Shifts the node's position, which lies at its pivot, to the middle of its box. With pivot.x 0,
// width 100 and position 200 the centre is 200 + 0.5 * 100 = 250; a pivot of 0.5 needs no shift.
Vec2 UIUtil::GetCenterPosition(const Node* obj) {
  Vec2 c[4];
  obj->WorldCorners(c);
  float w = c[3].x - c[0].x, h = c[1].y - c[0].y;
  Vec2 p = obj->WorldPosition();
  return {p.x + (0.5f - obj->pivot.x) * w, p.y + (0.5f - obj->pivot.y) * h};
}

ResourceManager& ResourceManager::instance() {
  static ResourceManager r;
  return r;
}

// Answers the path itself when the picture exists, else an empty string. Only hits are cached, so
// a missing picture is looked for again on the next call.
std::string ResourceManager::LoadSpritWithPath(const std::string& path) {
  auto it = cacheSprites.find(path);
  if (it != cacheSprites.end()) return it->second;
  Engine* e = Engine::Current();
  bool found = false;
  if (e && e->backend())
    found = e->backend()->GetSprite(path) != nullptr;
  else
    found = !Resources::PathOf(path).empty();
  if (!found) return {};
  return cacheSprites[path] = path;
}

// ---- LinkText --------------------------------------------------------------------------------

void LinkText::Awake() {
  if (node()->text) text_length = node()->text->metrics.totalAdvance;
}

std::vector<UnderlineProperty> LinkText::LineProperties() const {
  std::vector<UnderlineProperty> out;
  const Node* n = node();
  if (!n->text) return out;
  const Text& t = *n->text;
  const auto& m = t.metrics;
  float k = m.metricsScale;
  // The image's top-left in the node's local space, as the drawing places it.
  Vec2 mn = n->RectMin(), sz = n->RectSize(), isz = m.imageSize;
  // Centred text puts half of the spare width on each side: a box from -100 that is 200 wide with
  // an image 120 wide starts at -60.
  float ix = t.align == HAlign::Left    ? mn.x
             : t.align == HAlign::Right ? mn.x + sz.x - isz.x
                                        : mn.x + (sz.x - isz.x) * 0.5f;
  // This is the top edge of the image, with y growing upward. For middle alignment, a box from -50
  // that is 100 high with an image 40 high gives -50 + 70 = 20.
  float iy = t.valign == VAlign::Upper   ? mn.y + sz.y
             : t.valign == VAlign::Lower ? mn.y + isz.y
                                         : mn.y + (sz.y + isz.y) * 0.5f;
  int fontSize = static_cast<int>(t.fontSize);
  for (auto& line : m.lines) {
    UnderlineProperty p;
    p._color = t.color;
    // Whole-number division: size 24 gives a thickness of 2, and sizes below 10 get 1.
    p._height = fontSize >= 10 ? static_cast<float>(fontSize / 10) : 1.f;
    p._width = line.width * k;
    p._position = {ix + line.x * k, iy - line.y * k - m.lineHeight};
    p._privot = {t.align == HAlign::Left    ? 0.f
                 : t.align == HAlign::Right ? 1.f
                                            : 0.5f,
                 t.valign == VAlign::Upper   ? 1.f
                 : t.valign == VAlign::Lower ? 0.f
                                             : 0.5f};
    out.push_back(p);
  }
  return out;
}

// Destroys every child of the node, not just the old underlines, so nothing else can be kept under
// a link text.
void LinkText::Rebuild() {
  Node* n = node();
  for (auto& c : n->children()) c->Destroy();
  underlines.clear();
  auto props = LineProperties();
  // The count also splits text_length at the end, replacing the measured widths: 305 over 2 lines
  // gives each underline 152, the fraction dropped.
  int lines = static_cast<int>(props.size());
  for (int i = 0; i < lines; ++i) {
    const auto& p = props[static_cast<size_t>(i)];
    Node* u = n->CreateChild("underline" + std::to_string(i));
    u->size = {p._width, p._height};
    u->pivot = p._privot;
    Picture pic;
    pic.color = p._color;
    pic.raycastTarget = false;
    u->picture = pic;
    HAlign a = n->text->align;
    // Picks the edge that matches the underline's pivot: the left end, the right end, or 0 for the
    // middle.
    float x = a == HAlign::Center ? 0.f : a == HAlign::Right ? p._position.x + p._width : p._position.x;
    // Positions are relative to the text node's pivot; its anchor is its parent's centre.
    u->anchorMin = u->anchorMax = {0.5f, 0.5f};
    Vec2 centre = n->RectMin() + n->RectSize() * 0.5f;
    // Subtracting the box's centre turns a position relative to the pivot into one relative to the
    // centre anchor. Centred text already has x at 0, so only y is shifted.
    u->position = Vec2{x, p._position.y} - (a == HAlign::Center ? Vec2{0, centre.y} : centre);
    underlines.push_back(NodeRef(u));
  }
  // Each underline gets an equal share of the whole text's length.
  if (lines > 0)
    for (auto& r : underlines)
      if (Node* u = r.get()) u->size.x = static_cast<float>(static_cast<int>(text_length) / lines);
  underlined = true;
}

void LinkText::Update(float) {
  Node* n = node();
  if (!n->text) return;
  const auto& m = n->text->metrics;
  size_t chars = 0;
  for (auto& l : m.lines) chars += static_cast<size_t>(l.charCount);
  // Without laid-out lines nothing is touched, so the first Rebuild waits until the text has been
  // measured.
  if (m.lines.empty()) return;
  // Refreshed before Rebuild, which divides this length among the underlines.
  text_length = m.totalAdvance;
  // Rebuilds on the first pass and when the number of characters changes; on other frames the
  // underlines are left as they are.
  if (!underlined || chars != lastCharCount_) {
    lastCharCount_ = chars;
    Rebuild();
  }
}

void LinkText::OnPointerDown(PointerEvent&) {
  for (auto& r : underlines)
    if (Node* u = r.get()) u->picture->color.a *= 0.7f;
}

// Divides by the factor that the press multiplied by, so an opacity of 1 goes to 0.7 and back to
// 1. The two factors must stay equal.
void LinkText::OnPointerUp(PointerEvent&) {
  for (auto& r : underlines)
    if (Node* u = r.get()) u->picture->color.a /= 0.7f;
}

// Scaling by dt keeps the turning rate independent of the frame rate; a positive speed lowers the
// angle, so 90 over half a second takes off 45.
void RotationSelf::Update(float dt) { node()->rotation -= rotationSpeed * dt; }

}  // namespace tw
