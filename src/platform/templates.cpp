// Template loading, style lookups and controller binding.
#include "platform/templates.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tw {
namespace {

struct Registry {
  std::unordered_map<std::string, Templates::Factory> factories;
  std::unordered_map<std::string, Json> cache;
  Json style;
  bool styleLoaded = false;
};
Registry& R() {
  static Registry r;
  return r;
}

const Json& Style() {
  auto& r = R();
  if (!r.styleLoaded) {
    r.styleLoaded = true;
    if (auto text = Resources::LoadText("ui/style")) {
      auto j = ParseJson(*text);
      if (j && j->is_object()) r.style = *j;
    }
  }
  return r.style;
}

const Json* LoadTemplate(const std::string& name) {
  auto& r = R();
  auto it = r.cache.find(name);
  if (it != r.cache.end()) return &it->second;
  // Template names are our own identifiers; refuse anything that looks like a path.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  auto text = Resources::LoadText("ui/" + name);
  if (!text) return nullptr;
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) return nullptr;
  return &(r.cache[name] = std::move(*j));
}

float Hex2(const std::string& s, size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f; }

Vec2 V2(const Json& j, Vec2 def) {
  if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number()) return {j[0].get<float>(), j[1].get<float>()};
  if (j.is_number()) return {j.get<float>(), j.get<float>()};
  return def;
}

template <typename T>
T Get(const Json& j, const char* key, T def) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  try {
    return it->get<T>();
  } catch (...) {
    return def;
  }
}

HAlign ParseHAlign(const std::string& s) { return s == "left" ? HAlign::Left : s == "right" ? HAlign::Right : HAlign::Center; }
VAlign ParseVAlign(const std::string& s) { return s == "upper" || s == "top" ? VAlign::Upper : s == "lower" || s == "bottom" ? VAlign::Lower : VAlign::Middle; }

struct Pending {
  Node* node;
  Behaviour* behaviour;
  std::string templateName;
  std::vector<std::pair<std::string, std::string>> paths;
  Node* bindRoot;
};

class Builder {
 public:
  std::vector<std::string> errors;
  std::vector<Pending> pending;
  int depth = 0;

  Node* Build(const Json& e, Node* parent, const std::string& templateName) {
    if (++depth > 64) {
      errors.push_back("template " + templateName + ": nested too deeply (a template that includes itself?)");
      --depth;
      return nullptr;
    }
    Node* n = nullptr;
    if (auto it = e.find("template"); it != e.end() && it->is_string()) {
      std::string inner = it->get<std::string>();
      const Json* t = LoadTemplate(inner);
      if (!t) {
        errors.push_back("template " + templateName + ": includes unknown template " + inner);
        --depth;
        return nullptr;
      }
      n = Build(*t, parent, inner);
      if (!n) {
        --depth;
        return nullptr;
      }
      ApplyOverrides(e, n, templateName, /*isInclude=*/true);
    } else {
      n = parent->CreateChild(Get<std::string>(e, "name", "Node"));
      ApplyOverrides(e, n, templateName, false);
    }
    if (auto it = e.find("children"); it != e.end() && it->is_array())
      for (auto& c : *it) Build(c, n, templateName);
    if (auto it = e.find("controller"); it != e.end() && it->is_string()) {
      std::string cname = it->get<std::string>();
      auto f = R().factories.find(cname);
      if (f == R().factories.end()) {
        errors.push_back("template " + templateName + ": unknown controller " + cname);
      } else {
        Behaviour* b = n->AttachBehaviour(f->second(), /*awake=*/false);
        Pending p{n, b, templateName, {}, n};
        if (auto bi = e.find("bind"); bi != e.end() && bi->is_object())
          for (auto& [k, v] : bi->items())
            if (v.is_string()) p.paths.emplace_back(k, v.get<std::string>());
        pending.push_back(std::move(p));
      }
    }
    --depth;
    return n;
  }

  void ApplyOverrides(const Json& e, Node* n, const std::string& templateName, bool isInclude) {
    if (isInclude) {
      if (auto it = e.find("name"); it != e.end() && it->is_string()) n->name = it->get<std::string>();
    }
    if (auto it = e.find("active"); it != e.end() && it->is_boolean()) n->SetActive(it->get<bool>());
    if (auto it = e.find("rect"); it != e.end() && it->is_object()) {
      const Json& r = *it;
      if (Get<bool>(r, "stretch", false)) {
        n->anchorMin = {0, 0};
        n->anchorMax = {1, 1};
        n->size = {0, 0};
      }
      if (r.contains("anchor")) n->anchorMin = n->anchorMax = V2(r["anchor"], n->anchorMin);
      if (r.contains("anchorMin")) n->anchorMin = V2(r["anchorMin"], n->anchorMin);
      if (r.contains("anchorMax")) n->anchorMax = V2(r["anchorMax"], n->anchorMax);
      if (r.contains("pos")) n->position = V2(r["pos"], n->position);
      if (r.contains("size")) n->size = V2(r["size"], n->size);
      if (r.contains("pivot")) n->pivot = V2(r["pivot"], n->pivot);
    }
    if (e.contains("scale")) n->scale = V2(e["scale"], n->scale);
    n->rotation = Get<float>(e, "rotation", n->rotation);
    n->opacity = Get<float>(e, "opacity", n->opacity);
    n->inputEnabled = Get<bool>(e, "input", n->inputEnabled);
    n->clipChildren = Get<bool>(e, "clip", n->clipChildren);
    if (auto it = e.find("picture"); it != e.end() && it->is_object()) {
      const Json& p = *it;
      Picture pic = n->picture.value_or(Picture{});
      pic.sprite = Get<std::string>(p, "sprite", pic.sprite);
      if (p.contains("color")) pic.color = ParseColor(p["color"], pic.color);
      std::string type = Get<std::string>(p, "type", "");
      if (type == "sliced") pic.type = PictureType::Sliced;
      else if (type == "filled") pic.type = PictureType::Filled;
      else if (type == "simple") pic.type = PictureType::Simple;
      std::string fill = Get<std::string>(p, "fill", "");
      if (fill == "vertical") pic.fillMethod = FillMethod::Vertical;
      else if (fill == "radial") pic.fillMethod = FillMethod::Radial360;
      else if (fill == "horizontal") pic.fillMethod = FillMethod::Horizontal;
      pic.fillOrigin = Get<int>(p, "origin", pic.fillOrigin);
      pic.fillAmount = Get<float>(p, "amount", pic.fillAmount);
      pic.fillClockwise = Get<bool>(p, "clockwise", pic.fillClockwise);
      pic.raycastTarget = Get<bool>(p, "raycast", pic.raycastTarget);
      pic.preserveAspect = Get<bool>(p, "preserveAspect", pic.preserveAspect);
      pic.borderScale = Get<float>(p, "borderScale", pic.borderScale);
      n->picture = pic;
    }
    if (auto it = e.find("text"); it != e.end() && it->is_object()) {
      const Json& t = *it;
      Text tx = n->text.value_or(Text{});
      if (t.contains("key")) tx.value = Localization::Get(Get<std::string>(t, "key", ""));
      tx.value = Get<std::string>(t, "value", tx.value);
      tx.font = Get<std::string>(t, "font", tx.font);
      tx.fontSize = Get<float>(t, "size", tx.fontSize);
      if (t.contains("color")) tx.color = ParseColor(t["color"], tx.color);
      if (t.contains("align")) tx.align = ParseHAlign(Get<std::string>(t, "align", ""));
      if (t.contains("valign")) tx.valign = ParseVAlign(Get<std::string>(t, "valign", ""));
      tx.wrap = Get<bool>(t, "wrap", tx.wrap);
      tx.raycastTarget = Get<bool>(t, "raycast", tx.raycastTarget);
      n->text = tx;
    }
    if (auto it = e.find("button"); it != e.end() && it->is_object()) {
      Button b = n->button.value_or(Button{});
      b.interactable = Get<bool>(*it, "interactable", b.interactable);
      b.pressedScale = Get<float>(*it, "pressedScale", b.pressedScale);
      n->button = std::move(b);
      // A button needs something to hit.
      if (!n->picture) {
        Picture pic;
        pic.color = Color::Clear();
        n->picture = pic;
      }
    }
    if (auto it = e.find("collider"); it != e.end() && it->is_object()) {
      BoxCollider c = n->collider.value_or(BoxCollider{});
      c.size = V2((*it).value("size", Json()), c.size);
      c.offset = V2((*it).value("offset", Json()), c.offset);
      c.enabled = Get<bool>(*it, "enabled", c.enabled);
      n->collider = c;
    }
    if (auto it = e.find("canvas"); it != e.end() && it->is_object()) {
      Canvas c = n->canvas.value_or(Canvas{});
      c.sortingOrder = Get<int>(*it, "sortingOrder", c.sortingOrder);
      c.referenceResolution = V2((*it).value("reference", Json()), c.referenceResolution);
      c.match = Get<float>(*it, "match", c.match);
      n->canvas = c;
    }
    if (auto it = e.find("layout"); it != e.end() && it->is_object()) {
      const Json& l = *it;
      LayoutGroup g = n->layout.value_or(LayoutGroup{});
      std::string kind = Get<std::string>(l, "kind", "");
      if (kind == "horizontal") g.kind = LayoutKind::Horizontal;
      else if (kind == "grid") g.kind = LayoutKind::Grid;
      else if (kind == "vertical") g.kind = LayoutKind::Vertical;
      g.spacing = Get<float>(l, "spacing", g.spacing);
      g.gridSpacing = V2(l.value("gridSpacing", Json()), g.gridSpacing);
      if (auto p = l.find("padding"); p != l.end() && p->is_array() && p->size() == 4) {
        g.paddingLeft = (*p)[0].get<float>();
        g.paddingRight = (*p)[1].get<float>();
        g.paddingTop = (*p)[2].get<float>();
        g.paddingBottom = (*p)[3].get<float>();
      }
      g.cellSize = V2(l.value("cell", Json()), g.cellSize);
      g.constraintCount = Get<int>(l, "columns", g.constraintCount);
      if (l.contains("alignH")) g.childAlignH = ParseHAlign(Get<std::string>(l, "alignH", ""));
      if (l.contains("alignV")) g.childAlignV = ParseVAlign(Get<std::string>(l, "alignV", ""));
      g.fitContent = Get<bool>(l, "fit", g.fitContent);
      n->layout = g;
    }
    (void)templateName;
  }
};

Node* Finish(Builder& b, Node* root, const std::string& name, std::vector<std::string>* errorsOut) {
  // Bind every controller before any creation callback runs, so a parent may reach its children's.
  for (auto& p : b.pending) {
    Binder binder(p.bindRoot, p.templateName, &p.paths);
    p.behaviour->Bind(binder);
    for (auto& e : binder.errors()) b.errors.push_back(e);
    // Paths listed in the template must exist even if the controller did not ask for them.
    for (auto& [field, path] : p.paths)
      if (!path.empty() && path != "." && !p.bindRoot->Find(path))
        b.errors.push_back("template " + p.templateName + ": binding " + field + " -> " + path + " not found");
  }
  if (!b.errors.empty()) {
    std::sort(b.errors.begin(), b.errors.end());
    b.errors.erase(std::unique(b.errors.begin(), b.errors.end()), b.errors.end());
    for (auto& e : b.errors) Log::Error(e);
    if (errorsOut) *errorsOut = b.errors;
    if (root) root->DestroyImmediate();
    return nullptr;
  }
  NodeRef keep(root);
  // Children first: their controllers are ready when their parents' creation callbacks run.
  for (auto it = b.pending.rbegin(); it != b.pending.rend(); ++it)
    if (keep && it->behaviour->alive()) it->node->AwakeBehaviour(it->behaviour);
  (void)name;
  return keep.get();
}

}  // namespace

void Templates::RegisterFactory(const std::string& name, Factory factory) { R().factories[name] = std::move(factory); }

bool Templates::HasController(const std::string& name) { return R().factories.count(name) > 0; }

Node* Templates::Instantiate(const std::string& name, Node* parent) {
  if (!parent) return nullptr;
  const Json* t = LoadTemplate(name);
  if (!t) {
    Log::Error("template " + name + ": not found or not a JSON object (data/ui/" + name + ".json)");
    return nullptr;
  }
  return InstantiateJson(*t, name, parent, nullptr);
}

Node* Templates::InstantiateJson(const Json& tree, const std::string& name, Node* parent,
                                 std::vector<std::string>* errors) {
  Builder b;
  Node* root = b.Build(tree, parent, name);
  if (root && !tree.contains("template") && !tree.contains("name")) root->name = name;
  return Finish(b, root, name, errors);
}

bool Templates::Validate(const std::string& name, Node* scratchParent, std::vector<std::string>& errors) {
  const Json* t = LoadTemplate(name);
  if (!t) {
    errors.push_back("template " + name + ": not found or not a JSON object");
    return false;
  }
  Node* n = InstantiateJson(*t, name, scratchParent, &errors);
  if (n) n->DestroyImmediate();
  return errors.empty();
}

std::vector<std::string> Templates::AllTemplateNames() {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(Resources::DataDir() + "/ui", ec)) {
    if (e.path().extension() == ".json" && e.path().stem() != "style") out.push_back(e.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Color Templates::StyleColor(const std::string& name, Color fallback) {
  const Json& s = Style();
  auto colors = s.find("colors");
  if (colors == s.end() || !colors->is_object()) return fallback;
  auto it = colors->find(name);
  if (it == colors->end()) return fallback;
  return ParseColor(*it, fallback);
}

void Templates::ClearCache() {
  R().cache.clear();
  R().styleLoaded = false;
  R().style = Json();
}

Color ParseColor(const Json& value, Color fallback) {
  if (value.is_array() && value.size() >= 3) {
    Color c{value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value.size() > 3 ? value[3].get<float>() : 1.f};
    return c;
  }
  if (!value.is_string()) return fallback;
  std::string s = value.get<std::string>();
  if (!s.empty() && s[0] == '@') return Templates::StyleColor(s.substr(1), fallback);
  if (s.size() == 7 || s.size() == 9) {
    if (s[0] != '#') return fallback;
    for (size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return fallback;
    return {Hex2(s, 1), Hex2(s, 3), Hex2(s, 5), s.size() == 9 ? Hex2(s, 7) : 1.f};
  }
  return fallback;
}

}  // namespace tw
