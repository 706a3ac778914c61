// Home page.
#include "shell/home/home_ui.h"

#include "core/game_manager.h"
#include "modes/party_manager.h"
#include "modes/party_ui.h"
#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/game_user_data.h"
#include "player/theme_manager.h"
#include "progression/map_ui.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "services/qorv_purchaser.h"
#include "shell/home/home_layout.h"
#include "shell/home/profile.h"
#include "shell/home/settings_ui.h"
#include "shell/home/shop.h"
#include "shell/home/skin_list.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

constexpr auto SetShown = ui::SetActive;
constexpr auto OnPress = ui::OnClick;

}  // namespace

void HomeUI::Bind(Binder& b) {
  // Only the level text, the map name and the Play button are required; a template may leave out
  // the nodes bound as optional.
  b.Optional("bg", bg);
  b("levelText", levelText);
  b("mapName", mapName);
  b.Optional("mapFlower", mapFlower);
  b.Optional("giftBtn", giftBtn);
  b.Optional("partyDot", partyDot);
  b.Optional("PartyLock", PartyLock);
  b.Optional("fbBindBtn", fbBindBtn);
  b.Optional("helpCover", helpCover);
  b.Optional("mapBtn", mapBtn);
  b("playBtn", playBtn);
  b.Optional("shopBtn", shopBtn);
  b.Optional("partyBtn", partyBtn);
  b.Optional("skinBtn", skinBtn);
  b.Optional("settingsBtn", settingsBtn);
}

void HomeUI::Awake() {
  // An instance that fails to register gets no button handlers or listeners, so a tap or an event
  // is not handled twice.
  if (!RegisterSingleton()) return;
  OnPress(playBtn, [this] { PressPlay(); });
  OnPress(shopBtn, [this] { PressShop(); });
  OnPress(giftBtn, [this] { PressGift(); });
  OnPress(mapBtn, [this] { PressMap(); });
  OnPress(partyBtn, [this] { PressParty(); });
  OnPress(fbBindBtn, [this] { PressFbBind(); });
  OnPress(skinBtn, [this] { PressSkin(); });
  OnPress(settingsBtn, [this] { PressSettings(); });
  Listen(GameManager::OnMaxLevelChange, [this] { RefreshUI(); });
  Listen(PartyManager::OnTimesUpdate, [this] { RefreshUI(); });
  Listen(GameUserData::OnFreeUpdated, [this] { RefreshUI(); });
  Listen(QORVPurchaser::OnGiftPurchased, [this] { RefreshUI(); });  // the gift buttons go
  Listen(ThemeManager::OnSkinUpdated, [this] { OnSkinUpdate(); });
  // Signing in hides the sign-in button; the first social sign-in shows its one-time reward.
  Listen(GameUserData::OnLoginStatusUpdated, [this] { RefreshUI(); });
  Listen(GameUserData::OnFBBindRewardDue, [] { ShowFBBindReward(); });
  // The event reports later changes only, and RefreshUI does not touch the background, so the
  // current skin is drawn here once.
  OnSkinUpdate();
}

bool HomeUI::AllLevelsDone() {
  const MapManager& maps = MapManager::instance();
  int32_t last = maps.LevelCount();
  // Reaching the last level is not winning it, so its stars are checked too: at level 200 of 200
  // with no star this is still false. An empty table never counts as done.
  return last > 0 && GameManager::ReachedLevel() >= last && maps.GetStar(last) > 0;
}

void HomeUI::RefreshUI() {
  const UserData& user = GameUserData::instance().data;
  int32_t maxLevel = GameManager::ReachedLevel();
  // Either kind of sign-in is enough to hide the button.
  SetShown(fbBindBtn, !user.isLogged && !user.isAppleLogged);
  // The party opens at level 21. The lock below and the check in PressParty use the same limit,
  // written as 20, so the three must change together.
  SetShown(partyDot, maxLevel >= 21 && PartyManager::instance().PartyHasFreePlay());
  SetShown(PartyLock, maxLevel <= 20);
  SetShown(giftBtn, !user.isGiftPurchased);
  auto& maps = MapManager::instance();
  if (Node* t = levelText.get(); t && t->text)
    t->text->value = AllLevelsDone() ? Localization::Get(kAllLevelsDoneKey)
                                     : Localization::Get("Level") + maps.MaxLevelTitle();
  if (Node* t = mapName.get(); t && t->text) t->text->value = maps.NowMapName();
  if (Node* f = mapFlower.get(); f && f->picture) f->picture->sprite = MapFlowerSprite(maps.MaxLevelMapID());
}

void HomeUI::OnSkinUpdate() {
  Node* b = bg.get();
  if (!b || !b->picture) return;
  b->picture->sprite = ThemeManager::instance().CurrentSkin();
  // White leaves the picture's own colours as they are; any tint from the template would otherwise
  // colour the skin.
  b->picture->color = Color{1, 1, 1, 1};
}

void HomeUI::ShowHelp() {
  Node* cover = helpCover.get();
  Node* map = mapBtn.get();
  // The cover is shown only if the map button exists, as the copy made below is what takes it away
  // again.
  if (!cover || !map) return;
  cover->SetActive(true);
  // The copy sits over the real button, above the dimming.
  Vec2 world = map->WorldPosition();
  // The position is read before cloning because the copy hangs under another parent, where the
  // same local position would be a different place on screen.
  Node* copy = map->Clone(cover);
  if (!copy) return;
  // First among the cover's children, so siblings such as a pointer or a hint are drawn over it.
  copy->SetAsFirstSibling();
  copy->anchorMin = copy->anchorMax = {0.5f, 0.5f};
  // Set after the anchors, since changing those moves the node.
  copy->SetWorldPosition(world);
  if (copy->button) {
    // The listener keeps node references and looks them up when pressed, so either node may be
    // gone by then.
    NodeRef coverRef(cover), copyRef(copy);
    copy->button->AddListener([this, coverRef, copyRef] {
      if (Node* c = coverRef.get()) c->SetActive(false);
      // Removed on use, so the next ShowHelp does not add a second copy beside this one.
      if (Node* c = copyRef.get()) c->Destroy();
      PressMap();
    });
  }
}

void HomeUI::PressPlay() {
  EventManager::Track("home_click_play");
  if (GameManager* gm = GameManager::instance()) gm->GameStartMax();
}

void HomeUI::PressShop() {
  EventManager::Track("home_click_shop");
  ShowIAPShop();
}

void HomeUI::PressGift() {
  EventManager::Track("home_click_gift");
  ShowGift();
}

void HomeUI::PressMap() {
  EventManager::Track("home_click_map");
  ShowMap();
}

void HomeUI::PressParty() {
  // A tap while locked explains the condition in a toast and returns before the event is tracked,
  // so the party count holds only real openings.
  if (GameManager::ReachedLevel() <= 20) {
    if (PopUpManager* pm = PopUpManager::instance())
      pm->ShowToast(Localization::Get("Pass Level 2-10 to unlock party"));
    return;
  }
  EventManager::Track("home_click_party");
  ShowPartyUI();
}

void HomeUI::PressFbBind() {
  EventManager::Track("home_click_fb_login");
  ShowFbBindTip();
}

void HomeUI::PressSkin() {
  EventManager::Track("home_click_theme");
  ShowSkinList();
}

void HomeUI::PressSettings() {
  // The same event name as the header's settings button, so the two entries are counted together.
  EventManager::Track("header_click_settings");
  ShowSettings();
}

}  // namespace tw
