// Home page help finger.
#include "core/home_help.h"

#include "shell/ui/home_ports.h"

namespace tw {

void HomeHelp::Bind(Binder& b) { b.Optional("fingerImage", fingerImage); }

void HomeHelp::Awake() {
  if (!fingerImage) fingerImage = NodeRef(node()->FindDeep("Finger"));
}

void HomeHelp::FingerAnima() { s.Start(fingerImage.get(), fingerSprite1, fingerSprite2); }

bool HomeHelp::Show() {
  HomePage* home = HomePage::Find();
  Node* cover = home ? home->helpCover.get() : nullptr;
  if (!cover) return false;
  // Added before the cover is shown, so that showing it starts the pulse.
  if (!cover->GetBehaviour<HomeHelp>()) cover->AddBehaviour<HomeHelp>();
  home->ShowHelp();
  return cover->activeSelf();
}

Node* HomeHelp::Target() {
  HomePage* home = HomePage::Find();
  Node* cover = home ? home->helpCover.get() : nullptr;
  if (!cover || !cover->activeInHierarchy()) return nullptr;
  for (const auto& c : cover->children())
    if (c->button && c->activeSelf()) return c.get();
  return nullptr;
}

}  // namespace tw
