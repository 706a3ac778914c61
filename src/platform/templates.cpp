// Template loading, style lookups and controller binding.
#include "platform/templates.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine_state.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/resources.h"
#include "platform/text_field.h"

namespace tw {
namespace {

// The controllers by name: a table of the program's own types, the same for every engine.
std::unordered_map<std::string, Templates::Factory>& Factories() {
  // A function-local static exists from its first use, so a registration that runs during static
  // initialisation finds the table ready.
  static std::unordered_map<std::string, Templates::Factory> factories;
  return factories;
}

// What was read from data: each engine state reads its own.
struct Registry {
  // A template is kept parsed once it is asked for a second time: a screen is built once, while
  // what is built again and again (tiles, cells, pop-ups) is worth keeping. The parsed form of a
  // big screen is several times the size of its file.
  std::unordered_map<std::string, std::shared_ptr<const Json>> cache;
  // Names parsed successfully at least once since the last ClearCache. LoadTemplate uses it to
  // tell a first request from a repeated one.
  std::unordered_set<std::string> built;
  Json style;
  bool styleLoaded = false;
  // Why the style could not be read. Only ValidateStyle reports it; elsewhere the style is simply
  // empty and each "@name" comes out as unknown.
  std::string styleError;
};
Registry& R() { return EngineState::Current().Get<Registry>(); }

const Json& Style() {
  auto& r = R();
  if (!r.styleLoaded) {
    // Set before reading, so a missing or malformed file is tried once and not on every lookup.
    // ClearCache allows another try.
    r.styleLoaded = true;
    if (auto text = Resources::LoadText("ui/style")) {
      auto j = ParseJson(*text);
      if (j && j->is_object())
        r.style = *j;
      else
        r.styleError = "style: data/ui/style.json is not a JSON object";
    } else {
      r.styleError = "style: data/ui/style.json is missing";
    }
  }
  return r.style;
}

// Answers the parsed tree, or null for a refused name, a missing file or text that is not a JSON
// object. The caller must hold the pointer while it reads the tree, since on a first request
// nothing else owns it.
std::shared_ptr<const Json> LoadTemplate(const std::string& name) {
  auto& r = R();
  auto it = r.cache.find(name);
  if (it != r.cache.end()) return it->second;
  // Template names are our own identifiers; refuse anything that looks like a path.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
    return nullptr;
  // Failures are not remembered: a name that could not be loaded is looked up again at the next
  // request.
  auto text = Resources::LoadText("ui/" + name);
  if (!text) return nullptr;
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) return nullptr;
  auto parsed = std::make_shared<const Json>(std::move(*j));
  // The first request inserts the name and leaves the cache alone; the second parses again, finds
  // the name present and stores the tree; the third is answered from the cache at the top.
  if (!r.built.insert(name).second) r.cache[name] = parsed;
  return parsed;
}

// ---- strict reading ---------------------------------------------------------------------------
// Every key, kind, enum value, sprite, font and style name a template uses must be one the loader
// knows: a typo is a load error naming the template, the node and the key, never a silent default.

// Coordinates, sizes and factors beyond this are no layout of ours and would overflow the integer
// conversions of the layout pass.
constexpr double kMaxNumber = 1e6;
// Bounds how many "@name" steps one colour may take, so a lookup ends even on a very long chain.
constexpr int kMaxStyleChain = 16;
constexpr float kMaxFontSize = 500;

// Stream formatting keeps the limits short in messages: 0.05 reads "0.05", where std::to_string
// would give "0.050000".
std::string Num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// Builds the dotted key of an error message: "rect" and "anchor" give "rect.anchor", while the
// empty prefix of a node's own entry leaves the key as it is.
std::string Join(std::string_view prefix, std::string_view key) {
  return prefix.empty() ? std::string(key) : std::string(prefix) + "." + std::string(key);
}

// Where a value sits: the template, the node path inside it, and the errors to add to.
struct Where {
  // Borrowed from the Builder, as is the template name from the caller of Build, so a Where must
  // not outlive the Build call that made it. Pointing at the list also lets const readers add
  // errors.
  std::vector<std::string>* errors;
  const std::string* templateName;
  std::string node;
  void Fail(const std::string& at, const std::string& what) const {
    errors->push_back("template " + *templateName + ": " + node + ": " + at + ": " + what);
  }
};

// Writes `out` only on success; the readers below depend on that to keep a field's earlier value
// when the data is wrong. The size check happens on the double, before the narrowing to float.
bool ToFloat(const Json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > kMaxNumber) return false;
  out = static_cast<float>(d);
  return true;
}

bool ToInt(const Json& v, int& out) {
  // Non-negative integers are parsed as unsigned, so they are checked as such. Read as int64_t,
  // 18446744073709551615 would turn into -1 and pass the range check below.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int>(u);
    return true;
  }
  // A number written with a fraction is refused even when it is whole: 3 is accepted, 3.0 is not.
  if (!v.is_number_integer()) return false;
  auto i = v.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int>(i);
  return true;
}

// Takes a pair or one number for both axes: 0.5 gives {0.5, 0.5}. An array of another length, or
// with one bad element, fails and leaves `out` untouched, because x and y are read into locals
// first.
bool ToVec2(const Json& v, Vec2& out) {
  float x = 0, y = 0;
  if (v.is_array() && v.size() == 2 && ToFloat(v[0], x) && ToFloat(v[1], y)) {
    out = {x, y};
    return true;
  }
  if (ToFloat(v, x)) {
    out = {x, x};
    return true;
  }
  return false;
}

// Turns two hex digits into 0 to 1: "FF" gives 1 and "80" gives 128 / 255, about 0.5. The caller
// must have checked the digits, since std::stoi throws on text it cannot convert.
float Hex2(const std::string& s, size_t at) {
  return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f;
}

// A style table entry ("colors", "fonts", "frames", "sizes"), or nullptr.
const Json* StyleEntry(const char* table, const std::string& name) {
  // The answer points into the registry's style, so it must not be kept across ClearCache. With no
  // style loaded the value is null, and find on it gives end(), which ends in nullptr.
  const Json& s = Style();
  auto t = s.find(table);
  if (t == s.end() || !t->is_object()) return nullptr;
  auto it = t->find(name);
  return it == t->end() ? nullptr : &*it;
}

// "#RRGGBB", "#RRGGBBAA", [r, g, b(, a)] in 0..1, or "@name" of the style's colours (which may name
// another, but never itself through any chain). On failure `error` says why.
std::optional<Color> ReadColor(const Json& value, std::string& error) {
  // Follows names by moving this pointer through the style until it reaches a literal. With a =
  // "@b" and b = "#FF0000", "@a" takes two steps and gives red.
  const Json* v = &value;
  std::vector<std::string> chain;
  while (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (s.starts_with("@")) {
      std::string name = s.substr(1);
      // With a = "@b" and b = "@a", the third step meets a again and stops. The length test stops
      // the seventeenth name of a chain without repeats, under the same message.
      if (std::find(chain.begin(), chain.end(), name) != chain.end() || chain.size() >= kMaxStyleChain) {
        error = "style colour @" + name + " names itself";
        return std::nullopt;
      }
      chain.push_back(name);
      v = StyleEntry("colors", name);
      if (!v) {
        error = "unknown style colour @" + name;
        return std::nullopt;
      }
      continue;
    }
    bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
               std::all_of(s.begin() + 1, s.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) {
      error = "colour " + s + " is not #RRGGBB, #RRGGBBAA or @name";
      return std::nullopt;
    }
    // Digit pairs start at 1, 3, 5 and 7, behind the '#'. The six-digit form is opaque.
    return Color{Hex2(s, 1), Hex2(s, 3), Hex2(s, 5), s.size() == 9 ? Hex2(s, 7) : 1.f};
  }
  if (v->is_array() && (v->size() == 3 || v->size() == 4)) {
    // Starts at 1 so that a three-number array keeps full alpha.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v->size(); ++i)
      if (!ToFloat((*v)[i], c[i]) || c[i] < 0 || c[i] > 1) {
        error = "colour array holds something other than numbers from 0 to 1";
        return std::nullopt;
      }
    return Color{c[0], c[1], c[2], c[3]};
  }
  error = "colour is not a string or an array of 3 or 4 numbers";
  return std::nullopt;
}

// Shared by the "type" key of a picture and that of a style frame, so both accept the same names.
constexpr std::initializer_list<std::pair<const char*, PictureType>> kPictureTypes = {
    {"simple", PictureType::Simple}, {"sliced", PictureType::Sliced}, {"filled", PictureType::Filled}};

bool KnownSprite(const std::string& s) {
  static const char* const kShapes[] = {
      "rect", "round_rect_small", "round_rect",  "round_rect_large", "round_frame", "circle", "ring", "glow",
      "star", "tile_face",        "tile_shadow", "gradient_v",       "triangle",    "check",  "cross"};
  if (s.starts_with("shape/"))
    return std::any_of(std::begin(kShapes), std::end(kShapes),
                       [&](const char* k) { return s.substr(6) == k; });
  if (s.starts_with("emoji/")) {
    std::string hex = s.substr(6);
    // The length is checked before converting: six hex digits cannot overflow std::stoul, and the
    // empty text on which it would throw never gets there.
    if (hex.empty() || hex.size() > 6 || !std::all_of(hex.begin(), hex.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c));
        }))
      return false;
    // The last Unicode code point: "emoji/1F600" is accepted, "emoji/110000" is not.
    return std::stoul(hex, nullptr, 16) <= 0x10FFFF;
  }
  // A picture file under data/.
  return !Resources::PathOf(s).empty();
}

bool KnownFont(const std::string& s) { return s == "regular" || s == "bold"; }

// A named frame of the style: a sprite and, optionally, how it is drawn.
bool ReadFrame(const std::string& name, Picture& pic, std::string& error) {
  const Json* f = StyleEntry("frames", name);
  if (!f) {
    error = "unknown style frame @" + name;
    return false;
  }
  // find may only be trusted on an object here; for other kinds end() stands in, and the test
  // below reports them together with a missing or unknown sprite.
  auto sprite = f->is_object() ? f->find("sprite") : f->end();
  if (!f->is_object() || sprite == f->end() || !sprite->is_string() ||
      !KnownSprite(sprite->get<std::string>())) {
    error = "style frame @" + name + " names no known sprite";
    return false;
  }
  // Without a "type" the frame leaves the picture's current type. `pic` is written only at the
  // end, after all checks, so a bad frame changes nothing.
  PictureType type = pic.type;
  if (auto t = f->find("type"); t != f->end()) {
    auto known =
        std::find_if(kPictureTypes.begin(), kPictureTypes.end(), [&](auto& k) { return *t == k.first; });
    if (known == kPictureTypes.end()) {
      error = "style frame @" + name + " has an unknown type";
      return false;
    }
    type = known->second;
  }
  for (auto it = f->begin(); it != f->end(); ++it)
    if (it.key() != "sprite" && it.key() != "type") {
      error = "style frame @" + name + ": unknown key " + it.key();
      return false;
    }
  pic.sprite = sprite->get<std::string>();
  pic.type = type;
  return true;
}

// A named font of the style: a face and a size.
bool ReadFont(const std::string& name, Text& tx, std::string& error) {
  const Json* f = StyleEntry("fonts", name);
  if (!f) {
    error = "unknown style font @" + name;
    return false;
  }
  float size = 0;
  // Exactly two entries, both of them required, leaves no room for an unknown key. The presence
  // checks must come before the [] reads, which on a const object need an existing key.
  if (!f->is_object() || f->size() != 2 || !f->contains("font") || !(*f)["font"].is_string() ||
      !KnownFont((*f)["font"].get<std::string>()) || !f->contains("size") || !ToFloat((*f)["size"], size) ||
      size < 1 || size > kMaxFontSize) {
    error = "style font @" + name + " is not {\"font\": regular or bold, \"size\": a number}";
    return false;
  }
  tx.font = (*f)["font"].get<std::string>();
  tx.fontSize = size;
  return true;
}

// Typed readers over one JSON object of a node: an absent key keeps the field, a present one must
// hold the right type; unknown keys are listed by CheckKeys.
class Obj {
 public:
  // Keeps references to both the position and the JSON, so it is meant to live on the stack of the
  // Build call whose tree it reads.
  Obj(const Where& w, const Json& j, std::string prefix) : w_(w), j_(j), prefix_(std::move(prefix)) {}
  const Json* Find(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void Fail(const char* key, const std::string& what) const { w_.Fail(Join(prefix_, key), what); }
  // Reports unknown keys without stopping, as the other readers do with bad values, so one load
  // shows all the mistakes of a template instead of the first.
  void CheckKeys(std::initializer_list<std::string_view> known) const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (std::find(known.begin(), known.end(), it.key()) == known.end())
        w_.Fail(Join(prefix_, it.key()), "unknown key");
  }
  void Float(const char* key, float& out) const {
    if (auto v = Find(key); v && !ToFloat(*v, out)) Fail(key, "not a number within ±1e6");
  }
  // A number from lo to hi: the values the drawing and layout passes can take without overflow.
  void Float(const char* key, float& out, float lo, float hi) const {
    // Read into a copy: the plain conversion succeeds for a number outside lo to hi, and the field
    // must not take it. An absent key copies the field back onto itself.
    float f = out;
    if (auto v = Find(key); v && (!ToFloat(*v, f) || f < lo || f > hi))
      Fail(key, "not a number from " + Num(lo) + " to " + Num(hi));
    else
      out = f;
  }
  void Int(const char* key, int& out) const {
    if (auto v = Find(key); v && !ToInt(*v, out)) Fail(key, "not a 32-bit integer");
  }
  void Bool(const char* key, bool& out) const {
    if (auto v = Find(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        Fail(key, "not true or false");
    }
  }
  // False means both "absent" and "present but not a string"; the second has already been
  // reported, so callers just move on.
  bool String(const char* key, std::string& out) const {
    auto v = Find(key);
    if (!v) return false;
    if (!v->is_string()) {
      Fail(key, "not a string");
      return false;
    }
    out = v->get<std::string>();
    return true;
  }
  // [x, y], one number for both, or "@name" of the style's sizes.
  void Vec(const char* key, Vec2& out) const {
    auto v = Find(key);
    if (!v) return;
    if (v->is_string() && v->get_ref<const std::string&>().starts_with("@")) {
      std::string name = v->get<std::string>().substr(1);
      const Json* s = StyleEntry("sizes", name);
      if (!s)
        Fail(key, "unknown style size @" + name);
      else if (!ToVec2(*s, out))
        Fail(key, "style size @" + name + " is not [x, y]");
      return;
    }
    if (!ToVec2(*v, out)) Fail(key, "not [x, y] or a number within ±1e6");
  }
  void Vec(const char* key, Vec2& out, float lo, float hi) const {
    if (!Find(key)) return;
    Vec2 v = out;
    // The plain reader returns nothing, so a grown error list is how its failure shows. Returning
    // then avoids a second message for the same key. For an anchor of [2, 0] the plain read
    // succeeds and the range test refuses it.
    size_t before = w_.errors->size();
    Vec(key, v);
    if (w_.errors->size() != before) return;
    if (v.x < lo || v.x > hi || v.y < lo || v.y > hi)
      Fail(key, "not [x, y] of numbers from " + Num(lo) + " to " + Num(hi));
    else
      out = v;
  }
  void Colour(const char* key, Color& out) const {
    auto v = Find(key);
    if (!v) return;
    std::string error;
    if (auto c = ReadColor(*v, error))
      out = *c;
    else
      Fail(key, error);
  }
  template <typename E>
  void Enum(const char* key, std::initializer_list<std::pair<const char*, E>> values, E& out) const {
    std::string s;
    if (!String(key, s)) return;
    for (auto& [name, value] : values)
      if (s == name) {
        out = value;
        return;
      }
    // The message lists the accepted names in table order, for example "one of simple, sliced,
    // filled".
    std::string known;
    for (auto& [name, value] : values) known += std::string(known.empty() ? "" : ", ") + name;
    Fail(key, "unknown value " + s + " (one of " + known + ")");
  }
  // A nested object of this one; nullopt (with an error when present) unless it is an object.
  std::optional<Obj> Child(const char* key) const {
    // An absent key gives nullopt silently, which is how ApplyOverrides skips the components an
    // entry does not mention.
    auto v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) {
      Fail(key, "not an object");
      return std::nullopt;
    }
    return Obj(w_, *v, Join(prefix_, key));
  }

 private:
  const Where& w_;
  const Json& j_;
  std::string prefix_;
};

constexpr std::initializer_list<std::pair<const char*, HAlign>> kHAligns = {
    {"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}};
constexpr std::initializer_list<std::pair<const char*, VAlign>> kVAligns = {{"upper", VAlign::Upper},
                                                                            {"top", VAlign::Upper},
                                                                            {"middle", VAlign::Middle},
                                                                            {"lower", VAlign::Lower},
                                                                            {"bottom", VAlign::Lower}};

// A controller that is attached but neither bound nor awake. Build collects these and Finish works
// through them once the whole tree stands. The template name is a copy, because the string Build
// was given may be gone by then.
struct Pending {
  Node* node;
  Behaviour* behaviour;
  std::string templateName;
  std::vector<std::pair<std::string, std::string>> paths;
  Node* bindRoot;
};

// A rect: anchors, position, size and pivot.
void ApplyRect(const Obj& r, Node* n) {
  r.CheckKeys({"stretch", "anchor", "anchorMin", "anchorMax", "pos", "size", "pivot"});
  bool stretch = false;
  r.Bool("stretch", stretch);
  // Goes first so that more specific keys win: {"stretch": true, "anchorMax": [1, 0.5]} ends with
  // anchors {0, 0} and {1, 0.5}. Read last, it would overwrite them and the size.
  if (stretch) {
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->size = {0, 0};
  }
  Vec2 anchor = n->anchorMin;
  // Sets both corners to one point; "anchorMin" and "anchorMax" are read afterwards and can still
  // move either.
  if (r.Find("anchor")) {
    r.Vec("anchor", anchor, 0, 1);
    n->anchorMin = n->anchorMax = anchor;
  }
  r.Vec("anchorMin", n->anchorMin, 0, 1);
  r.Vec("anchorMax", n->anchorMax, 0, 1);
  r.Vec("pos", n->position);
  r.Vec("size", n->size);
  r.Vec("pivot", n->pivot, 0, 1);
}

// A picture: its sprite or frame, colour and fill.
void ApplyPicture(const Obj& p, Node* n) {
  p.CheckKeys({"sprite", "color", "type", "fill", "origin", "amount", "clockwise", "raycast",
               "preserveAspect", "borderScale"});
  // Starts from the picture the node already has, so an entry that includes a template changes
  // only the keys it names. The other components follow the same pattern.
  Picture pic = n->picture.value_or(Picture{});
  std::string sprite;
  if (p.String("sprite", sprite)) {
    if (sprite.starts_with("@")) {
      std::string error;
      if (!ReadFrame(sprite.substr(1), pic, error)) p.Fail("sprite", error);
    } else if (!KnownSprite(sprite)) {
      p.Fail("sprite", "unknown sprite " + sprite);
    } else {
      pic.sprite = sprite;
    }
  }
  p.Colour("color", pic.color);
  // Read after the sprite, so an explicit type overrides the one a style frame brought along.
  p.Enum("type", kPictureTypes, pic.type);
  p.Enum<FillMethod>("fill",
                     {{"horizontal", FillMethod::Horizontal},
                      {"vertical", FillMethod::Vertical},
                      {"radial", FillMethod::Radial360}},
                     pic.fillMethod);
  p.Int("origin", pic.fillOrigin);
  // Checks the resulting value even when the key is absent, so the default has to lie within the
  // range too.
  if (pic.fillOrigin < 0 || pic.fillOrigin > 3) p.Fail("origin", "not 0 to 3");
  p.Float("amount", pic.fillAmount, 0, 1);
  p.Bool("clockwise", pic.fillClockwise);
  p.Bool("raycast", pic.raycastTarget);
  p.Bool("preserveAspect", pic.preserveAspect);
  p.Float("borderScale", pic.borderScale, 0.01f, 100);
  n->picture = pic;
}

// A text: its words, font, size, colour, alignment and effects.
void ApplyText(const Obj& t, Node* n) {
  t.CheckKeys({"key", "value", "font", "size", "color", "align", "valign", "wrap", "raycast", "fit",
               "minSize", "outline", "outlineWidth", "shadow", "shadowOffset"});
  Text tx = n->text.value_or(Text{});
  std::string s;
  // The text is looked up once, while building, and stored as plain words. A "value" in the same
  // entry is read next and replaces it.
  if (t.String("key", s)) tx.value = Localization::Get(s);
  t.String("value", tx.value);
  if (t.String("font", s)) {
    if (s.starts_with("@")) {
      std::string error;
      if (!ReadFont(s.substr(1), tx, error)) t.Fail("font", error);
    } else if (!KnownFont(s)) {
      t.Fail("font", "unknown font " + s + " (regular, bold or @name)");
    } else {
      tx.font = s;
    }
  }
  // Comes after the font, because "@name" sets both face and size: with a style font of size 40,
  // "size": 32 gives its face at 32.
  t.Float("size", tx.fontSize, 1, kMaxFontSize);
  t.Colour("color", tx.color);
  t.Enum("align", kHAligns, tx.align);
  t.Enum("valign", kVAligns, tx.valign);
  t.Bool("wrap", tx.wrap);
  t.Bool("raycast", tx.raycastTarget);
  t.Bool("fit", tx.fit);
  t.Float("minSize", tx.minSize, 1, kMaxFontSize);
  // Compared only now that the final size is known, and only for a minimum the entry itself gives.
  if (t.Find("minSize") && tx.minSize > tx.fontSize) t.Fail("minSize", "above the text's size");
  if (t.Find("outline")) {
    // The colour reader needs a starting value. Black remains only when the key is wrong, and then
    // the recorded error discards the whole tree in Finish.
    Color c = Color::Black();
    t.Colour("outline", c);
    tx.outline = c;
  }
  t.Float("outlineWidth", tx.outlineWidth, 0, 20);
  if (t.Find("shadow")) {
    Color c = Color::Black();
    t.Colour("shadow", c);
    tx.shadow = c;
  }
  t.Vec("shadowOffset", tx.shadowOffset, -50, 50);
  n->text = tx;
}

// A button, with a clear picture to hit when the node has none.
void ApplyButton(const Obj& bt, Node* n) {
  bt.CheckKeys({"interactable", "pressedScale"});
  Button b = n->button.value_or(Button{});
  bt.Bool("interactable", b.interactable);
  bt.Float("pressedScale", b.pressedScale);
  n->button = std::move(b);
  // A button needs something to hit.
  if (!n->picture) {
    // Invisible, and added only when neither the entry nor an included template supplied a
    // picture. ApplyOverrides therefore has to apply the picture before the button.
    Picture pic;
    pic.color = Color::Clear();
    n->picture = pic;
  }
}

// A box collider.
void ApplyCollider(const Obj& co, Node* n) {
  co.CheckKeys({"size", "offset", "enabled"});
  BoxCollider c = n->collider.value_or(BoxCollider{});
  co.Vec("size", c.size, 0, static_cast<float>(kMaxNumber));
  co.Vec("offset", c.offset);
  co.Bool("enabled", c.enabled);
  n->collider = c;
}

// A canvas: its order and the resolution it scales from.
void ApplyCanvas(const Obj& ca, Node* n) {
  ca.CheckKeys({"sortingOrder", "reference", "match"});
  Canvas c = n->canvas.value_or(Canvas{});
  ca.Int("sortingOrder", c.sortingOrder);
  // The lower limit of 1 on each axis keeps zero out of the resolution that scaling starts from.
  ca.Vec("reference", c.referenceResolution, 1, static_cast<float>(kMaxNumber));
  ca.Float("match", c.match, 0, 1);
  n->canvas = c;
}

// A particle emitter.
void ApplyParticles(const Obj& pa, Node* n) {
  pa.CheckKeys({"sprite", "color", "endColor", "lifetime", "lifetimeJitter", "speed", "angle", "spread",
                "gravity", "size", "spin", "burst"});
  ParticleSettings ps;
  // An included template may already have given the node an emitter; its settings are the starting
  // point then, and the defaults otherwise.
  if (ParticleEmitter* e = EmitterOf(n)) ps = e->settings;
  std::string sprite;
  if (pa.String("sprite", sprite)) {
    // Style frames are refused here: the settings take a plain sprite name, and nothing in this
    // function resolves "@name".
    if (!KnownSprite(sprite) || sprite.starts_with("@"))
      pa.Fail("sprite", "unknown sprite " + sprite);
    else
      ps.sprite = sprite;
  }
  pa.Colour("color", ps.color);
  pa.Colour("endColor", ps.endColor);
  pa.Float("lifetime", ps.lifetime, 0.05f, 10);
  pa.Float("lifetimeJitter", ps.lifetimeJitter, 0, 0.9f);
  // The pair travels as one Vec2, x as minimum and y as maximum. A single number sets both, so
  // "speed": 200 gives every particle the same limits.
  Vec2 speed{ps.speedMin, ps.speedMax};
  pa.Vec("speed", speed, 0, 10000);
  if (speed.x > speed.y) pa.Fail("speed", "[min, max] with min above max");
  ps.speedMin = speed.x;
  ps.speedMax = speed.y;
  pa.Float("angle", ps.angle, -360, 360);
  pa.Float("spread", ps.spread, 0, 360);
  pa.Vec("gravity", ps.gravity, -10000, 10000);
  // Here the pair is start and end, not a range, so x may be above y for particles that shrink.
  Vec2 size{ps.sizeStart, ps.sizeEnd};
  pa.Vec("size", size, 0, 1000);
  ps.sizeStart = size.x;
  ps.sizeEnd = size.y;
  pa.Float("spin", ps.spin, 0, 3600);
  pa.Int("burst", ps.burst);
  if (ps.burst < 0 || ps.burst > 1000) pa.Fail("burst", "not 0 to 1000");
  AddEmitter(n).settings = ps;
}

// A line through points.
void ApplyLine(const Obj& li, Node* n) {
  li.CheckKeys({"points", "width", "sprite", "color", "tileLength", "offset"});
  Line line = n->line.value_or(Line{});
  if (auto pts = li.Find("points")) {
    // A given list replaces the points of an included template instead of adding to them; an empty
    // array leaves the line without points.
    line.points.clear();
    bool ok = pts->is_array();
    for (size_t i = 0; ok && i < pts->size(); ++i) {
      Vec2 v;
      // The array test is needed because ToVec2 would also take a bare number: [5, 5] would
      // otherwise pass as the two points (5, 5) and (5, 5). The first bad point ends the loop.
      ok = (*pts)[i].is_array() && ToVec2((*pts)[i], v);
      if (ok) line.points.push_back(v);
    }
    if (!ok) li.Fail("points", "not a list of [x, y] numbers within ±1e6");
  }
  li.Float("width", line.width, 0, static_cast<float>(kMaxNumber));
  std::string sprite;
  if (li.String("sprite", sprite)) {
    if (!KnownSprite(sprite))
      li.Fail("sprite", "unknown sprite " + sprite);
    else
      line.sprite = sprite;
  }
  li.Colour("color", line.color);
  li.Float("tileLength", line.tileLength, 0, static_cast<float>(kMaxNumber));
  li.Float("offset", line.textureOffset);
  n->line = line;
}

// A text field; it needs the text of its node, and gets a clear picture to hit.
void ApplyTextField(const Obj& tf, const Obj& o, Node* n) {
  tf.CheckKeys({"placeholder", "placeholderKey", "placeholderColor", "maxLength"});
  auto field = std::make_unique<TextField>();
  std::string s;
  // The literal "placeholder" is read after the localised one and wins when both are given.
  if (tf.String("placeholderKey", s)) field->placeholder = Localization::Get(s);
  tf.String("placeholder", field->placeholder);
  tf.Colour("placeholderColor", field->placeholderColor);
  tf.Int("maxLength", field->maxLength);
  if (field->maxLength < 1 || field->maxLength > 4096) tf.Fail("maxLength", "not 1 to 4096");
  // The field shows itself through its text and is hit through its picture.
  if (!n->text) o.Fail("textField", "a text field needs a text component on its node");
  // Text and picture are looked for on the node itself, so they must be applied before this runs;
  // an included template may have supplied them as well.
  if (!n->picture) {
    Picture pic;
    pic.color = Color::Clear();
    n->picture = pic;
  }
  n->AttachBehaviour(std::move(field));
}

// A layout group.
void ApplyLayout(const Obj& l, Node* n) {
  l.CheckKeys({"kind", "spacing", "gridSpacing", "padding", "cell", "columns", "alignH", "alignV", "fit"});
  LayoutGroup g = n->layout.value_or(LayoutGroup{});
  l.Enum<LayoutKind>("kind",
                     {{"horizontal", LayoutKind::Horizontal},
                      {"vertical", LayoutKind::Vertical},
                      {"grid", LayoutKind::Grid}},
                     g.kind);
  l.Float("spacing", g.spacing);
  l.Vec("gridSpacing", g.gridSpacing, 0, static_cast<float>(kMaxNumber));
  if (auto p = l.Find("padding")) {
    float v[4];
    // All four or none: the values go to a local array first, and the fields change only when each
    // one is good. [10, 20, 5, 0] means left 10, right 20, top 5 and bottom 0.
    if (p->is_array() && p->size() == 4 && ToFloat((*p)[0], v[0]) && ToFloat((*p)[1], v[1]) &&
        ToFloat((*p)[2], v[2]) && ToFloat((*p)[3], v[3])) {
      g.paddingLeft = v[0];
      g.paddingRight = v[1];
      g.paddingTop = v[2];
      g.paddingBottom = v[3];
    } else {
      l.Fail("padding", "not [left, right, top, bottom] numbers within ±1e6");
    }
  }
  l.Vec("cell", g.cellSize, 1, static_cast<float>(kMaxNumber));
  // Stored as the constraint count; 0 is accepted, negative numbers are not.
  l.Int("columns", g.constraintCount);
  if (g.constraintCount < 0) l.Fail("columns", "below 0");
  l.Enum("alignH", kHAligns, g.childAlignH);
  l.Enum("alignV", kVAligns, g.childAlignV);
  l.Bool("fit", g.fitContent);
  n->layout = g;
}

// A node's own settings, then each component the entry names, in this order.
void ApplyOverrides(const Obj& o, Node* n) {
  // The presence test keeps SetActive from being called on nodes whose entry says nothing about
  // it.
  if (o.Find("active")) {
    bool active = n->activeSelf();
    o.Bool("active", active);
    n->SetActive(active);
  }
  if (auto r = o.Child("rect")) ApplyRect(*r, n);
  o.Vec("scale", n->scale, -100, 100);
  o.Float("rotation", n->rotation);
  o.Float("opacity", n->opacity, 0, 1);
  o.Bool("input", n->inputEnabled);
  o.Bool("clip", n->clipChildren);
  // The order matters below: the button and the text field add a clear picture only if none is
  // there, and the text field also needs the text in place.
  if (auto p = o.Child("picture")) ApplyPicture(*p, n);
  if (auto t = o.Child("text")) ApplyText(*t, n);
  if (auto bt = o.Child("button")) ApplyButton(*bt, n);
  if (auto co = o.Child("collider")) ApplyCollider(*co, n);
  if (auto ca = o.Child("canvas")) ApplyCanvas(*ca, n);
  if (auto pa = o.Child("particles")) ApplyParticles(*pa, n);
  if (auto li = o.Child("line")) ApplyLine(*li, n);
  if (auto tf = o.Child("textField")) ApplyTextField(*tf, o, n);
  if (auto l = o.Child("layout")) ApplyLayout(*l, n);
}

// Turns one JSON tree into nodes and gathers every error and unbound controller on the way. One
// builder serves one instantiation, included templates too, and is then handed to Finish.
class Builder {
 public:
  std::vector<std::string> errors;
  std::vector<Pending> pending;
  int depth = 0;

  // Creates the node of one entry under `parent`, then its children by recursion. Null means that
  // this call created nothing, so the caller has nothing to take back. Most mistakes do not stop
  // it: they are added to `errors`, and Finish decides about the whole tree.
  Node* Build(const Json& e, Node* parent, const std::string& templateName, const std::string& nodePath) {
    // Counts children and includes alike, so a template that includes itself stops at level 65
    // instead of exhausting the stack. Each return path must lower the count again, because
    // building goes on with the next sibling.
    if (++depth > 64) {
      errors.push_back("template " + templateName + ": nested too deeply (a template that includes itself?)");
      --depth;
      return nullptr;
    }
    Where w{&errors, &templateName, nodePath};
    if (!e.is_object()) {
      w.Fail("children", "an entry is not an object");
      --depth;
      return nullptr;
    }
    Obj o(w, e, "");
    o.CheckKeys({"name",   "template", "controller", "bind",   "children",  "active",  "rect",
                 "scale",  "rotation", "opacity",    "input",  "clip",      "picture", "text",
                 "button", "collider", "canvas",     "layout", "particles", "line",    "textField"});
    std::string name;
    bool named = o.String("name", name);
    Node* n = nullptr;
    if (o.Find("template")) {
      std::string inner;
      if (!o.String("template", inner)) {
        --depth;
        return nullptr;
      }
      // Held for the rest of this block: a template loaded for the first time is not in the cache
      // and would vanish while it is being read.
      std::shared_ptr<const Json> t = LoadTemplate(inner);
      if (!t) {
        errors.push_back("template " + templateName + ": includes unknown template " + inner);
        --depth;
        return nullptr;
      }
      // The root of the included template becomes this entry's node, with no wrapper around it.
      // The overrides, children and controller of this entry are then applied on top. Errors
      // inside carry the inner template's name and start a new path.
      n = Build(*t, parent, inner, inner);
      if (!n) {
        --depth;
        return nullptr;
      }
      // Without a name of its own, the entry keeps the one the included template gave its root.
      if (named) n->name = name;
    } else {
      n = parent->CreateChild(named ? name : "Node");
    }
    w.node = nodePath;
    // Runs for plain and included nodes alike. If an included template sets a text's size and this
    // entry only its colour, the node ends up with both.
    ApplyOverrides(o, n);
    if (auto c = o.Find("children")) {
      if (!c->is_array())
        o.Fail("children", "not an array");
      else
        for (size_t i = 0; i < c->size(); ++i) {
          const Json& child = (*c)[i];
          // Used only in error paths: an unnamed third child of "shop" shows as "shop/[2]", while
          // its node is called "Node".
          std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                      ? child["name"].get<std::string>()
                                      : "[" + std::to_string(i) + "]";
          Build(child, n, templateName, nodePath + "/" + childName);
        }
    }
    std::string cname;
    if (o.String("controller", cname)) {
      auto f = Factories().find(cname);
      // An unknown controller is only noted, so the rest of the tree is still checked.
      if (f == Factories().end()) {
        errors.push_back("template " + templateName + ": unknown controller " + cname);
      } else {
        // Not awake yet: its creation callback has to wait until its fields are bound, which
        // happens in Finish.
        Behaviour* b = n->AttachBehaviour(f->second(), /*awake=*/false);
        // Paths are resolved from the controller's own node, so a template binds the same way
        // wherever it is included.
        Pending p{n, b, templateName, {}, n};
        if (auto bi = o.Find("bind")) {
          if (!bi->is_object())
            o.Fail("bind", "not an object");
          else
            for (auto it = bi->begin(); it != bi->end(); ++it) {
              if (it->is_string())
                p.paths.emplace_back(it.key(), it->get<std::string>());
              else
                w.Fail("bind." + it.key(), "not a string");
            }
        }
        pending.push_back(std::move(p));
      }
    } else if (o.Find("bind")) {
      o.Fail("bind", "bindings without a controller");
    }
    --depth;
    return n;
  }
};

// Binds, then either keeps the whole tree or none of it: a single error from building or binding
// destroys the root and answers null before any controller in the list is woken.
Node* Finish(Builder& b, Node* root, const std::string& name, std::vector<std::string>* errorsOut) {
  // Bind every controller before any creation callback runs, so a parent may reach its children's.
  for (auto& p : b.pending) {
    // The tree is complete at this point, so a path may lead to any node below the controller.
    // Problems the binder meets join the build errors and do not stop the loop.
    Binder binder(p.bindRoot, p.templateName, &p.paths);
    p.behaviour->Bind(binder);
    for (auto& e : binder.errors()) b.errors.push_back(e);
    // Paths listed in the template must exist even if the controller did not ask for them.
    for (auto& [field, path] : p.paths)
      if (!path.empty() && path != "." && !p.bindRoot->Find(path))
        b.errors.push_back("template " + p.templateName + ": binding " + field + " -> " + path +
                           " not found");
  }
  if (!b.errors.empty()) {
    // A cell template with one typo, included five times, yields five identical messages; sorting
    // brings them together so that unique leaves one. It also makes the output independent of the
    // build order.
    std::sort(b.errors.begin(), b.errors.end());
    b.errors.erase(std::unique(b.errors.begin(), b.errors.end()), b.errors.end());
    for (auto& e : b.errors) Log::Error(e);
    if (errorsOut) *errorsOut = b.errors;
    // The root is null when the top entry itself could not be built, and then there are no nodes
    // to remove.
    if (root) root->DestroyImmediate();
    return nullptr;
  }
  // A creation callback runs game code that may destroy the tree. The reference is tested before
  // each further callback, and it makes the result null instead of a dangling pointer.
  NodeRef keep(root);
  // Children first: their controllers are ready when their parents' creation callbacks run.
  for (auto it = b.pending.rbegin(); it != b.pending.rend(); ++it)
    if (keep && it->behaviour->alive()) it->node->AwakeBehaviour(it->behaviour);
  (void)name;
  return keep.get();
}

}  // namespace

void Templates::RegisterFactory(const std::string& name, Factory factory) {
  // A later registration under the same name replaces the earlier one.
  Factories()[name] = std::move(factory);
}

bool Templates::HasController(const std::string& name) { return Factories().count(name) > 0; }

Node* Templates::Instantiate(const std::string& name, Node* parent) {
  // A null parent gives null without a log line, unlike a missing template.
  if (!parent) return nullptr;
  std::shared_ptr<const Json> t = LoadTemplate(name);
  if (!t) {
    Log::Error("template " + name + ": not found or not a JSON object (data/ui/" + name + ".json)");
    return nullptr;
  }
  return InstantiateJson(*t, name, parent, nullptr);
}

Node* Templates::InstantiateJson(const Json& tree, const std::string& name, Node* parent,
                                 std::vector<std::string>* errors) {
  Builder b;
  Node* root = b.Build(tree, parent, name, name);
  // Gives an unnamed root the template's name instead of "Node". A root that includes another
  // template is left out, since its name came from there.
  if (root && !tree.contains("template") && !tree.contains("name")) root->name = name;
  return Finish(b, root, name, errors);
}

bool Templates::Validate(const std::string& name, Node* scratchParent, std::vector<std::string>& errors) {
  std::shared_ptr<const Json> t = LoadTemplate(name);
  if (!t) {
    errors.push_back("template " + name + ": not found or not a JSON object");
    return false;
  }
  // A real build under the scratch parent: when it succeeds, the controllers' creation callbacks
  // have run by the time the tree is destroyed again.
  Node* n = InstantiateJson(*t, name, scratchParent, &errors);
  if (n) n->DestroyImmediate();
  return errors.empty();
}

std::vector<std::string> Templates::AllTemplateNames() {
  std::vector<std::string> out;
  // With an error code the iterator does not throw on a missing folder; it starts at its end and
  // the list stays empty.
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(Resources::DataDir() + "/ui", ec)) {
    if (e.path().extension() == ".json" && e.path().stem() != "style")
      out.push_back(e.path().stem().string());
  }
  // Directory order is unspecified, so sorting gives the same list on each system.
  std::sort(out.begin(), out.end());
  return out;
}

Color Templates::StyleColor(const std::string& name, Color fallback) {
  std::string error;
  // Takes the name without its "@", which is added here so that the lookup follows chains like any
  // template colour. The reason of a failure is dropped and the fallback answers.
  return ReadColor(Json("@" + name), error).value_or(fallback);
}

bool Templates::ValidateStyle(std::vector<std::string>& errors) {
  const Json& s = Style();
  auto& r = R();
  if (!r.styleError.empty()) errors.push_back(r.styleError);
  for (auto it = s.begin(); it != s.end(); ++it) {
    const std::string& table = it.key();
    if (table != "colors" && table != "fonts" && table != "frames" && table != "sizes") {
      errors.push_back("style: unknown table " + table);
      continue;
    }
    if (!it->is_object()) {
      errors.push_back("style: " + table + " is not an object");
      continue;
    }
    // Each entry goes through the same reader that templates use, into scratch values, so what
    // passes here is what a template will accept. Colours are asked for by name, which brings
    // broken and circular chains to light.
    for (auto e = it->begin(); e != it->end(); ++e) {
      std::string error;
      bool ok = true;
      Picture pic;
      Text tx;
      Vec2 size;
      if (table == "colors")
        ok = ReadColor(Json("@" + e.key()), error).has_value();
      else if (table == "fonts")
        ok = ReadFont(e.key(), tx, error);
      else if (table == "frames")
        ok = ReadFrame(e.key(), pic, error);
      else if (!ToVec2(*e, size))
        ok = false, error = "style size @" + e.key() + " is not [x, y]";
      if (!ok) errors.push_back("style: " + table + "." + e.key() + ": " + error);
    }
  }
  return errors.empty();
}

// Forgetting the built names as well makes the next request count as the first again. Trees still
// held through their shared pointers stay valid; pointers into the style do not.
void Templates::ClearCache() {
  R().cache.clear();
  R().built.clear();
  R().styleLoaded = false;
  R().style = Json();
  R().styleError.clear();
}

Color ParseColor(const Json& value, Color fallback) {
  // Accepts any form a template colour may take, "@name" included, and answers the fallback
  // without a message when it cannot be read.
  std::string error;
  return ReadColor(value, error).value_or(fallback);
}

std::string Templates::ClassName(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
  // fails, the raw type name is used instead.
  std::unique_ptr<char, void (*)(void*)> full(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  std::string name = status == 0 && full ? full.get() : type.name();
  // Drops the namespaces: for "tw::TextField" the last "::" is at 2, and the text from 4 on is
  // "TextField".
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace tw
