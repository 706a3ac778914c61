// The single-instance convention for managers that live on screen nodes: X::instance() answers the
// registered one, else one found in the scene, else a new node named after X kept for the run.
// A second one destroys itself; the level screen's managers are replaced with every new screen.
#pragma once
#include "platform/engine.h"
#include "platform/scene.h"

namespace tw {

template <typename T>
class SceneSingleton : public Behaviour {
 public:
  static T* instance() {
    if (T* t = Live()) return t;
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (T* found = e->scene().root()->template GetBehaviourInChildren<T>()) {
      Slot() = {NodeRef(found->node()), found};
      return found;
    }
    Node* n = e->scene().root()->CreateChild(T::kTypeName);
    return n->template AddBehaviour<T>();  // its Awake registers it
  }
  static bool HasInstance() { return Live() != nullptr; }

 protected:
  // First thing in Awake: false when another instance exists; this one's node is then destroyed.
  bool RegisterSingleton() {
    T* cur = Live();
    if (cur && cur != static_cast<T*>(this)) {
      node()->Destroy();
      return false;
    }
    Slot() = {nodeRef(), static_cast<T*>(this)};
    return true;
  }
  // In OnDestroy.
  void UnregisterSingleton() {
    if (Slot().object == static_cast<T*>(this)) Slot() = {};
  }

 private:
  struct Registered {
    NodeRef node;
    T* object = nullptr;
  };
  static Registered& Slot() {
    static Registered r;
    return r;
  }
  static T* Live() {
    auto& r = Slot();
    if (!r.object || !r.node) return nullptr;
    // The node may carry other behaviours; make sure ours is still alive on it.
    for (auto& b : r.node->behaviours())
      if (b.get() == r.object && b->alive()) return r.object;
    return nullptr;
  }
};

}  // namespace tw
