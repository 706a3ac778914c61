// Screens and pop-ups as data: data/ui/<Name>.json node trees, instantiated by name and bound to
// their controller classes.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/json.h"
#include "platform/scene.h"

namespace tw {

class Templates {
 public:
  using Factory = std::function<std::unique_ptr<Behaviour>()>;

  template <typename T>
  static void RegisterController(const std::string& name) {
    RegisterFactory(name, [] { return BehaviourHooks::Make<T>(); });
  }
  // Registers each controller under its own class name, which is the name its templates use.
  template <typename... T>
  static void RegisterControllers() {
    (RegisterController<T>(ClassName(typeid(T))), ...);
  }
  // "GameManager" for tw::GameManager.
  static std::string ClassName(const std::type_info& type);
  static void RegisterFactory(const std::string& name, Factory factory);
  static bool HasController(const std::string& name);

  // Builds the template under `parent`, creates and binds its controllers, then runs their creation
  // callbacks (children first). The tree is read strictly: an unknown key, component, enum value,
  // sprite, font, style name or controller, a value of the wrong type or out of range, a binding the
  // template does not list or whose path names no node is an error naming the template and the node
  // path ("template Alert: Alert/OkBtn: picture.spirte: unknown key"). On any error nothing is left
  // in the tree, each error line is logged once, and nullptr is returned.
  static Node* Instantiate(const std::string& name, Node* parent);
  // Builds a node tree from JSON text (tests, tools); same rules as Instantiate.
  static Node* InstantiateJson(const Json& tree, const std::string& name, Node* parent,
                               std::vector<std::string>* errors);
  // Checks a template by building it under a scratch parent; fills `errors`.
  static bool Validate(const std::string& name, Node* scratchParent, std::vector<std::string>& errors);
  static std::vector<std::string> AllTemplateNames();
  // The shared style of data/ui/style.json: named colours ("color": "@ink"), fonts ("font": "@title",
  // a face and a size), frames ("sprite": "@panel", a sprite and how it is drawn) and sizes
  // ("size": "@button").
  static Color StyleColor(const std::string& name, Color fallback = Color::White());
  // Checks every entry of the style; fills `errors`.
  static bool ValidateStyle(std::vector<std::string>& errors);
  static void ClearCache();
};

// Colour text: "#RRGGBB", "#RRGGBBAA", "@name" from the style file, or [r, g, b(, a)] in 0..1;
// `fallback` for anything else.
Color ParseColor(const Json& value, Color fallback = Color::White());

}  // namespace tw
