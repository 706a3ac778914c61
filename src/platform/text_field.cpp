/*
 * Edits one line of UTF-8 text and shows it on the node's Text. The focus is a single node
 * reference taken from the current engine state, so focusing one field takes it from another.
 * Typed text and keys go to the focused field through the static Route methods, and their edits
 * pass through SetText, which applies the limit and raises Changed. Refresh then rebuilds what is
 * shown.
 */
#include "platform/text_field.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/engine_state.h"

namespace tw {
namespace {

struct Focus {
  NodeRef node;
};
NodeRef& FocusedNode() { return EngineState::Current().Get<Focus>().node; }

void SetSystemTextInput(bool on) {
  if (Engine* e = Engine::Current())
    if (Backend* b = e->backend()) b->SetTextInput(on);
}

// Counts the bytes that are not UTF-8 continuations (10xxxxxx), so "é", two bytes, counts as one.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

constexpr float kBlinkPeriod = 0.5f;

}  // namespace

void TextField::Awake() {
  // Read before Refresh, which may overwrite it with the placeholder colour.
  if (node()->text) textColor_ = node()->text->color;
  Refresh();
}

std::unique_ptr<Behaviour> TextField::CloneBehaviour() const {
  auto copy = std::make_unique<TextField>();
  copy->placeholder = placeholder;
  copy->placeholderColor = placeholderColor;
  copy->maxLength = maxLength;
  copy->text_ = text_;
  copy->textColor_ = textColor_;
  return copy;
}

void TextField::SetText(std::string value) {
  // Cut at the limit, on a character boundary.
  if (static_cast<int>(CodePoints(value)) > maxLength) {
    // With maxLength 3, "añbc" stops at the lead byte of "c", i = 4, and keeps "añb".
    size_t n = 0, i = 0;
    for (; i < value.size(); ++i)
      if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && n++ == static_cast<size_t>(maxLength))
        break;
    value.resize(i);
  }
  if (value == text_) return;
  text_ = std::move(value);
  Refresh();
  Changed.Raise(text_);
}

// Without the node() test, two null pointers would compare equal.
bool TextField::focused() const { return FocusedNode().get() == node() && node(); }

TextField* TextField::Focused() {
  Node* n = FocusedNode().get();
  if (!n || n->destroyed() || !n->activeInHierarchy()) return nullptr;
  return n->GetBehaviour<TextField>();
}

void TextField::Focus() {
  if (focused()) return;
  // Must come first: the other field's Blur clears the shared reference and turns system input
  // off.
  if (TextField* other = Focused()) other->Blur();
  FocusedNode() = NodeRef(node());
  blink_ = 0;
  caretOn_ = true;
  SetSystemTextInput(true);
  Refresh();
}

void TextField::Blur() {
  if (!focused()) return;
  FocusedNode().reset();
  SetSystemTextInput(false);
  Refresh();
}

void TextField::OnDisable() { Blur(); }
void TextField::OnDestroy() { Blur(); }

void TextField::Update(float dt) {
  if (!focused()) return;
  blink_ += dt;
  // Lit for the first 0.5 of each 1.0 cycle: 0.3 shows the caret, 0.7 hides it.
  bool on = std::fmod(blink_, 2 * kBlinkPeriod) < kBlinkPeriod;
  if (on != caretOn_) {
    caretOn_ = on;
    Refresh();
  }
}

void TextField::Refresh() {
  if (!node() || !node()->text) return;
  Text& t = *node()->text;
  bool caret = focused() && caretOn_;
  if (text_.empty() && !focused()) {
    t.value = placeholder;
    t.color = placeholderColor;
  } else {
    t.value = text_ + (caret ? "|" : "");
    t.color = textColor_;
  }
}

bool TextField::RouteText(const std::string& utf8) {
  TextField* f = Focused();
  if (!f) return false;
  std::string clean;
  // Drops control bytes; the unsigned cast keeps multi-byte characters, whose bytes are 0x80 and
  // up.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  f->SetText(f->text_ + clean);
  f->blink_ = 0;
  f->caretOn_ = true;
  f->Refresh();
  return true;
}

bool TextField::RouteKey(int key) {
  TextField* f = Focused();
  if (!f) return false;
  switch (key) {
    case 8: {
      std::string s = f->text_;
      while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
      if (!s.empty()) s.pop_back();
      f->SetText(std::move(s));
      return true;
    }
    case 13: {
      // Taken before Blur, so Submitted is raised with the focus already released and only if the
      // node still exists.
      NodeRef keep(f->node());
      std::string value = f->text_;
      f->Blur();
      if (keep) f->Submitted.Raise(value);
      return true;
    }
    case 27:
      f->Blur();
      return true;
    default:
      return true;  // printable keys arrive again as typed text
  }
}

void TextField::NotePress(Node* hit) {
  TextField* f = Focused();
  if (!f) return;
  // Walking up the parents makes a press on a child count as the field; a null hit blurs.
  for (Node* n = hit; n; n = n->parent())
    if (n == f->node()) return;
  f->Blur();
}

}  // namespace tw
