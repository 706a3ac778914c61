// The portrait badge, the attire card (avatars and frames, owned first) and its unlock card.
#pragma once
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "player/avatar_manager.h"
#include "shell/ui/avatar_setup.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

// One entry of the card's two lists. Press takes no argument, so what a tap acts on has to come
// from the entry's own state, model included.
class AttireItem : public Behaviour {
 public:
  NodeRef selectedImage, maskImage, avatarImage, frameImage, lockImage, ownedObj, priceObj, priceIcon,
      priceNumber;
  // The part after the slash is the emoji's Unicode code point in hex: 2B50 is the star.
  std::string chipSprite = "emoji/1F9E9", coinSprite = "emoji/1FA99", starSprite = "emoji/2B50",
              fbSprite = "emoji/1F464";
  // Null until one is assigned, so code that can run earlier has to test it.
  AvatarManager::AvatarInfoModel* model = nullptr;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetUp(AvatarManager::AvatarInfoModel* m);
  void Press();
};

class Attire : public ScreenSingleton<Attire> {
 public:
  static constexpr const char* kPopUp = "Attire";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef avatarImage, frameImage, avatarView, frameView, avatarLayoutContent, frameLayoutContent;
  std::string attireItemPrefab = "AttireItem";
  NodeRef avatarButton, frameButton;
  std::string tabBgSprite = "accent", tabGrayBgSprite = "inkSoft";
  // Avatars and frames are held apart and each list counts from 0, so an index means something
  // only together with its type.
  std::vector<NodeRef> avatarItems, frameItems;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void RefreshUI();
  void PressAvatarBtn();
  void PressFrameBtn();
  void PressClose();
  AttireItem* Item(AvatarType type, size_t i) const;

 private:
  NodeRef closeBtn_;
  // One flag stands for both tabs: true for avatars, false for frames.
  void Tab(bool avatars);
};

class AttireUnlock : public Behaviour {
 public:
  static constexpr const char* kPopUp = "AttireUnlock";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef avatarImage, frameImage, tip, coinIcon, coinNumber, goText;
  AvatarManager::AvatarInfoModel* model = nullptr;
  std::string toastManagerPrefab = "ToastManager";
  NodeRef toastManager;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetUp(AvatarManager::AvatarInfoModel* m);
  void PressButton();
  void PressClose();

 private:
  NodeRef button_, closeBtn_;
};

void RegisterAttireControllers();

// Opening and closing its pop-ups.
void ShowAttire();
void CloseAttire();
// Unlike ShowAttire it hands back the node, through which a caller can fetch the AttireUnlock
// behaviour and give it a model with SetUp.
Node* ShowAttireUnlock();
void CloseAttireUnlock();

}  // namespace tw
