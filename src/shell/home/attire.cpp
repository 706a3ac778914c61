// Portrait badge, attire card and attire unlock card.
#include "shell/home/attire.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "shell/home/home_layout.h"
#include "shell/home/profile.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetSprite;
using ui::SetText;
using UT = AvatarManager::UnlockType;

const ManInfo& My() { return GameUserData::instance().data.myInfo; }

// An avatar shows inside frame 0; a frame shows alone.
void Pictures(const NodeRef& avatar, const NodeRef& frame, const AvatarManager::AvatarInfoModel& m) {
  const bool isAvatar = m.avatarType == AvatarType::avatar;
  // Set both ways because an item is filled again with other models; an avatar hidden earlier has
  // to come back.
  SetActive(avatar, isAvatar);
  if (isAvatar) SetSprite(avatar, AvatarManager::AvatarSprite(m.id));
  SetSprite(frame, AvatarManager::FrameSprite(isAvatar ? 0 : m.id));
}

}  // namespace

// ---- AttireItem ------------------------------------------------------------------------------

void AttireItem::Bind(Binder& b) {
  b("selectedImage", selectedImage);
  b("maskImage", maskImage);
  b("avatarImage", avatarImage);
  b("frameImage", frameImage);
  b("lockImage", lockImage);
  b("ownedObj", ownedObj);
  b("priceObj", priceObj);
  b("priceIcon", priceIcon);
  b("priceNumber", priceNumber);
}

void AttireItem::Awake() {
  if (node()->button) node()->button->AddListener([this] { Press(); });
}

// Called again on every refresh, possibly with a different model, so each state is written whether
// on or off. A null model leaves the old pictures but makes Press do nothing.
void AttireItem::SetUp(AvatarManager::AvatarInfoModel* m) {
  model = m;
  if (!m) return;
  Pictures(avatarImage, frameImage, *m);
  const bool isAvatar = m->avatarType == AvatarType::avatar;
  // Avatars and frames are numbered separately, so the id is compared with the worn one of its own
  // kind: wearing avatar 2 must not mark frame 2.
  SetActive(selectedImage, m->id == (isAvatar ? My().Avatar : My().Frame));
  const bool owned = m->owned();
  SetActive(lockImage, !owned);
  SetActive(maskImage, !owned);
  SetActive(ownedObj, owned);
  SetActive(priceObj, !owned);
  if (owned) return;
  switch (m->unlockType) {
    case UT::coins:
      SetSprite(priceIcon, coinSprite);
      SetText(priceNumber, std::to_string(m->unlockCount));
      break;
    case UT::chip:
      SetSprite(priceIcon, chipSprite);
      // Chips show progress rather than a price: 3 collected of 10 reads "3/10".
      SetText(priceNumber, std::to_string(m->collectCount) + "/" + std::to_string(m->unlockCount));
      break;
    case UT::star:
      SetSprite(priceIcon, starSprite);
      SetText(priceNumber, std::to_string(m->unlockCount));
      break;
    // Every unlock type not handled above is shown as a Facebook unlock.
    default:
      SetSprite(priceIcon, fbSprite);
      SetText(priceNumber, "Facebook");
      break;
  }
}

// An item not yet owned opens the unlock card for its model and changes nothing else; an owned one
// is put on at once.
void AttireItem::Press() {
  if (!model) return;
  if (!model->owned()) {
    if (Node* n = ShowAttireUnlock())
      if (auto* card = n->GetBehaviour<AttireUnlock>()) card->SetUp(model);
    return;
  }
  AvatarManager& am = AvatarManager::instance();
  if (model->avatarType == AvatarType::avatar)
    am.ChangeAvatar(model->id);
  else
    am.ChangeFrame(model->id);
  // Moves the selected mark to the new choice. The refresh may hand this item another model if the
  // order has changed, so model should not be relied on after it.
  if (Attire* a = Attire::Find()) a->RefreshUI();
}

// ---- Attire ----------------------------------------------------------------------------------

void Attire::Bind(Binder& b) {
  b("avatarImage", avatarImage);
  b("frameImage", frameImage);
  b("avatarView", avatarView);
  b("frameView", frameView);
  b("avatarLayoutContent", avatarLayoutContent);
  b("frameLayoutContent", frameLayoutContent);
  b("avatarButton", avatarButton);
  b("frameButton", frameButton);
  b.Optional("closeBtn", closeBtn_);
}

void Attire::Awake() {
  if (!RegisterSingleton()) return;
  OnClick(avatarButton, [this] { PressAvatarBtn(); });
  OnClick(frameButton, [this] { PressFrameBtn(); });
  OnClick(closeBtn_, [this] { PressClose(); });
  AvatarManager& am = AvatarManager::instance();
  // Builds one item per model. It stops at the first failure instead of skipping, so position i in
  // the list stays the i-th item in the layout, which RefreshUI depends on.
  auto make = [&](const NodeRef& parent, std::vector<NodeRef>& made, size_t count, const char* prefix) {
    Node* p = parent.get();
    for (size_t i = 0; p && i < count; ++i) {
      Node* item = Templates::Instantiate(attireItemPrefab, p);
      if (!item || !item->GetBehaviour<AttireItem>()) break;  // the template logged why
      item->name = prefix + std::to_string(i);
      made.emplace_back(item);
    }
  };
  // The number of items is fixed here. A model added while the card is open would get no item
  // until the card is opened anew.
  make(avatarLayoutContent, avatarItems, am.data.avatarModels.size(), "Avatar");
  make(frameLayoutContent, frameItems, am.data.frameModels.size(), "Frame");
  // The new items are blank until this fills them; then the avatar tab is chosen as the starting
  // view.
  RefreshUI();
  PressAvatarBtn();
  Listen(AvatarManager::OnAvatarChange, [this] { RefreshUI(); });
}

void Attire::OnDestroy() { UnregisterSingleton(); }

// Gives null for an index past the end, a destroyed node or a node without the controller, so
// RefreshUI can simply pass over it.
AttireItem* Attire::Item(AvatarType type, size_t i) const {
  const auto& v = type == AvatarType::frame ? frameItems : avatarItems;
  Node* n = i < v.size() ? v[i].get() : nullptr;
  return n ? n->GetBehaviour<AttireItem>() : nullptr;
}

void Attire::RefreshUI() {
  SetSprite(avatarImage, AvatarManager::AvatarSprite(My().Avatar));
  SetSprite(frameImage, AvatarManager::FrameSprite(My().Frame));
  AvatarManager& am = AvatarManager::instance();
  for (AvatarType t : {AvatarType::avatar, AvatarType::frame}) {
    // The items stay where they are and the models move: the first item takes the first model of
    // the current order, and so on.
    auto ordered = am.Ordered(t);
    for (size_t i = 0; i < ordered.size(); ++i)
      if (AttireItem* item = Item(t, i)) item->SetUp(ordered[i]);
  }
}

void Attire::Tab(bool avatars) {
  auto paint = [](const NodeRef& ref, const std::string& colour) {
    // The tab values are used as style colour names here, not as pictures; the present colour goes
    // along as the second argument.
    if (Node* n = ref.get(); n && n->picture)
      n->picture->color = Templates::StyleColor(colour, n->picture->color);
  };
  paint(avatarButton, avatars ? tabBgSprite : tabGrayBgSprite);
  paint(frameButton, avatars ? tabGrayBgSprite : tabBgSprite);
  SetActive(avatarView, avatars);
  SetActive(frameView, !avatars);
}

void Attire::PressAvatarBtn() { Tab(true); }
void Attire::PressFrameBtn() { Tab(false); }
void Attire::PressClose() { CloseAttire(); }

void ShowAttire() { PopUpManager::Show<Attire>(); }
void CloseAttire() { PopUpManager::Close<Attire>(); }

// ---- AttireUnlock ----------------------------------------------------------------------------

void AttireUnlock::Bind(Binder& b) {
  b("avatarImage", avatarImage);
  b("frameImage", frameImage);
  b("tip", tip);
  b("coinIcon", coinIcon);
  b("coinNumber", coinNumber);
  b("goText", goText);
  b("button", button_);
  b.Optional("closeBtn", closeBtn_);
}

void AttireUnlock::Awake() {
  OnClick(button_, [this] { PressButton(); });
  OnClick(closeBtn_, [this] { PressClose(); });
  // Its own toast stack, so "Insufficient coins" shows over this card.
  toastManager = NodeRef(Templates::Instantiate(toastManagerPrefab, node()));
}

void AttireUnlock::SetUp(AvatarManager::AvatarInfoModel* m) {
  // Only the pointer is kept, and PressButton reads it later, so the model must live as long as
  // this card.
  model = m;
  if (!m) return;
  Pictures(avatarImage, frameImage, *m);
  auto number = [&](const std::string& key) {
    std::string s = Localization::Get(key);
    // The placeholder is 8 characters long. With a count of 10, "Collect {number} chips" becomes
    // "Collect 10 chips". Only the first placeholder is replaced, and a text without one is
    // returned unchanged.
    if (size_t at = s.find("{number}"); at != std::string::npos)
      s.replace(at, 8, std::to_string(m->unlockCount));
    return s;
  };
  // A coin unlock shows its price on the button; every other type shows the go text, because the
  // button then leads elsewhere.
  const bool coins = m->unlockType == UT::coins;
  SetActive(goText, !coins);
  SetActive(coinIcon, coins);
  SetActive(coinNumber, coins);
  switch (m->unlockType) {
    case UT::coins:
      SetText(coinNumber, std::to_string(m->unlockCount));
      SetText(tip, Localization::Get("Unlock this attire?"));
      break;
    case UT::chip:
      SetText(tip, number("Unlock Tip Chip"));
      break;
    case UT::star:
      SetText(tip, number("Unlock Tip Star"));
      break;
    default:
      SetText(tip, Localization::Get("Bind account to unlock"));
      break;
  }
}

// Coins are settled on the spot, and the attire card stays open behind. The other types send the
// player to another place, so they fall through to the end, where the unlock, attire and profile
// pop-ups are all closed.
void AttireUnlock::PressButton() {
  if (!model) return;
  PopUpManager* pm = PopUpManager::instance();
  switch (model->unlockType) {
    case UT::coins: {
      QORVCoinsManager& coins = QORVCoinsManager::instance();
      // An exact balance is enough: at a price of 100, 100 coins pass and 99 do not. On a
      // shortfall the card stays open beneath the toast.
      if (coins.Coins() < model->unlockCount) {
        if (Node* t = toastManager.get())
          if (auto* tm = t->GetBehaviour<ToastManager>())
            tm->ShowToast(Localization::Get("Insufficient coins"));
        return;
      }
      // Reached only after the balance check, so the price is covered when it is taken.
      coins.RemoveCoins(model->unlockCount);
      AvatarManager::instance().UnlockAvatar(*model);
      if (pm) CloseAttireUnlock();
      return;
    }
    case UT::chip:
      // Chips lead to index 1 of the home layout. Without a layout the pop-ups below still close.
      if (HomeLayout* home = HomeLayout::Find()) home->PressToIndex(1);
      break;
    case UT::star:
      // Stars lead straight into a game, if a game manager exists.
      if (GameManager* gm = GameManager::instance()) gm->GameStartMax();
      break;
    default:
      if (pm) ShowFbBindTip();
      break;
  }
  if (pm) {
    CloseAttireUnlock();
    CloseAttire();
    CloseProfile();
  }
}

void AttireUnlock::PressClose() { CloseAttireUnlock(); }

Node* ShowAttireUnlock() {
  // Null when the card could not be shown; AttireItem::Press checks for that before filling it.
  AttireUnlock* card = PopUpManager::Show<AttireUnlock>();
  return card ? card->node() : nullptr;
}
void CloseAttireUnlock() { PopUpManager::Close<AttireUnlock>(); }

// Has to run before the first attire card opens, because Attire::Awake stops building its lists at
// an item that lacks the AttireItem controller.
void RegisterAttireControllers() {
  Templates::RegisterController<AttireItem>("AttireItem");
  Templates::RegisterController<Attire>("Attire");
  Templates::RegisterController<AttireUnlock>("AttireUnlock");
}

}  // namespace tw
