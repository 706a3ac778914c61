// The single-instance conventions for managers that live on scene nodes.
//  - ScreenSingleton<T>: a manager scoped to a screen (the level screen's controllers, the home
//    page). T::Find() answers the open one, or null when its screen is closed; nothing is ever
//    created by asking.
//  - SceneSingleton<T>: a long-lived manager. T::instance() answers the registered one, else one
//    found in the scene, else a new node named after T kept for the run.
// Both register in one registry by type, under T and under the object's own type, so a derived
// controller (a battle controller on the level controller) is found as itself: SceneRegistry::Find<D>().
// A second instance destroys itself.
#pragma once
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace tw {

class SceneRegistry {
 public:
  // The live object registered under U (its base or its own type), or null.
  template <typename U>
  static U* Find() {
    return static_cast<U*>(Lookup(typeid(U)));
  }
  static Behaviour* Lookup(std::type_index type);
  static void Add(std::type_index type, Behaviour* object);
  // Removes every entry of the object.
  static void Remove(const Behaviour* object);
  static void Clear();

 private:
  struct Entry {
    std::type_index type;
    NodeRef node;
    Behaviour* object;
  };
  static std::vector<Entry>& Entries();
};

namespace scene_singleton_detail {
// True when `self` may register as T: no other live one is registered. Destroys self's node otherwise.
bool Claim(std::type_index base, Behaviour* self);
void Register(std::type_index base, Behaviour* self);
}  // namespace scene_singleton_detail

template <typename T>
class ScreenSingleton : public Behaviour {
 public:
  // The open one, or null.
  static T* Find() { return SceneRegistry::Find<T>(); }

 protected:
  // First thing in Awake: false when another instance exists; this one's node is then destroyed.
  bool RegisterSingleton() {
    if (!scene_singleton_detail::Claim(typeid(T), this)) return false;
    scene_singleton_detail::Register(typeid(T), this);
    return true;
  }
  // True when this object is the registered one (its OnDestroy should then unregister).
  bool IsRegisteredSingleton() const { return SceneRegistry::Find<T>() == static_cast<const T*>(this); }
  // In OnDestroy.
  void UnregisterSingleton() {
    if (IsRegisteredSingleton()) SceneRegistry::Remove(this);
  }
};

template <typename T>
class SceneSingleton : public ScreenSingleton<T> {
 public:
  static T* instance() {
    if (T* t = SceneRegistry::Find<T>()) return t;
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (T* found = e->scene().root()->template GetBehaviourInChildren<T>()) {
      scene_singleton_detail::Register(typeid(T), found);
      return found;
    }
    Node* n = e->scene().root()->CreateChild(T::kTypeName);
    return n->template AddBehaviour<T>();  // its Awake registers it
  }
  static bool HasInstance() { return SceneRegistry::Find<T>() != nullptr; }
};

}  // namespace tw
