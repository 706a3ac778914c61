// The registry of scene-node managers.
#include "platform/scene_singleton.h"

#include <algorithm>

#include "platform/engine_state.h"

namespace tw {

// Keeps one entry per type in the current engine state and weeds out stale ones only when they are
// looked up. Claim has to come before Register, because Add silently replaces whatever holds the
// type.
std::vector<SceneRegistry::Entry>& SceneRegistry::Entries() {
  struct Registered {
    std::vector<Entry> entries;
  };
  return EngineState::Current().Get<Registered>().entries;
}

Behaviour* SceneRegistry::Lookup(std::type_index type) {
  auto& v = Entries();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->type != type) continue;
    // The node may be gone, or carry the object no more: the entry is stale then.
    if (Node* n = it->node.get()) {
      // The stored pointer is only compared, never dereferenced, so it may dangle; the node's own
      // list proves the object is still there.
      for (auto& b : n->behaviours())
        if (b.get() == it->object && b->alive()) return it->object;
    }
    // Erasing invalidates the iterator, so the loop must end here; Add leaves no second entry of
    // this type to find.
    v.erase(it);
    return nullptr;
  }
  return nullptr;
}

void SceneRegistry::Add(std::type_index type, Behaviour* object) {
  auto& v = Entries();
  std::erase_if(v, [&](const Entry& e) { return e.type == type; });
  v.push_back({type, object->nodeRef(), object});
}

void SceneRegistry::Remove(const Behaviour* object) {
  std::erase_if(Entries(), [&](const Entry& e) { return e.object == object; });
}

void SceneRegistry::Clear() { Entries().clear(); }

namespace scene_singleton_detail {

bool Claim(std::type_index base, Behaviour* self) {
  Behaviour* cur = SceneRegistry::Lookup(base);
  // Claiming again with the registered object itself succeeds.
  if (cur && cur != self) {
    self->node()->Destroy();
    return false;
  }
  return true;
}

void Register(std::type_index base, Behaviour* self) {
  SceneRegistry::Add(base, self);
  std::type_index own = typeid(*self);
  if (own != base) SceneRegistry::Add(own, self);
}

}  // namespace scene_singleton_detail
}  // namespace tw
