// Loading screen gate.
#include "app/loading_manager.h"

#include "core/game_manager.h"
#include "core/init_manager.h"
#include "platform/tween.h"
#include "services/global_config.h"
#include "services/qorv_purchaser.h"

namespace tw {

// canvasGroup may be left unbound, because Awake then falls back to this behaviour's own node.
void LoadingManager::Bind(Binder& b) {
  b("progress", progress);
  b.Optional("canvasGroup", canvasGroup);
}

void LoadingManager::Awake() {
  if (!canvasGroup) canvasGroup = nodeRef();
  // Subscribed before Init runs, so a configuration answer raised during Init is still heard.
  Listen(GlobalConfig::OnConfigFinish, [this] { ConfigFinish(); });
  InitManager::instance()->Init();
}

void LoadingManager::OnEnable() {
  Node* bar = progress.get();
  if (!bar || progressFinish) return;
  Tweens::Fill(bar, 1.f, 1.f).SetEase(Ease::Linear).OnComplete([this] {
    progressFinish = true;
    AllLoadFinish();
  });
}

void LoadingManager::ConfigFinish() {
  configFinish = true;
  AllLoadFinish();
}

void LoadingManager::AllLoadFinish() {
  // The bar and the configuration may finish in either order, so both call here and the later one
  // passes. finished_ keeps a repeated event from running the rest twice.
  if (!configFinish || !progressFinish || finished_) return;
  finished_ = true;
  if (Node* g = canvasGroup.get()) {
    g->inputEnabled = false;
    // The fade outlives this call, so it holds a NodeRef and checks it before hiding the node.
    NodeRef ref(g);
    Tweens::FadeGroup(g, 0.f, 0.2f).OnComplete([ref] {
      if (Node* n = ref.get()) n->SetActive(false);
    });
  }
  if (GameManager* gm = GameManager::instance()) {
    gm->CheckShowUnlockTip();
    gm->AskAndInvokeCheckNotificaiton();
  }
  QORVPurchaser::instance().Init();
}

}  // namespace tw
