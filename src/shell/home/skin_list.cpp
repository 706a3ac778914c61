// Skin list, background unlock card and new-theme card.
#include "shell/home/skin_list.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "player/theme_manager.h"
#include "progression/map_ui.h"
#include "progression/maps/map_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetSprite;
using ui::SetText;

}  // namespace

// ---- SkinListItem ----------------------------------------------------------------------------

void SkinListItem::Bind(Binder& b) {
  b("skinImage", skinImage);
  b("selectedBg", selectedBg);
  b("lockedImg", lockedImg);
  b("skinText", skinText);
}

// The click handler is bound once here, while mapID and currentType are read at press time, so a
// later SetUp or RefreshUI changes what the press does without rebinding.
void SkinListItem::Awake() {
  if (node()->button) node()->button->AddListener([this] { PressSkin(); });
}

// level counts from 1, as the shown number does: row 0 is set up with 1, and PressSkin subtracts 1
// again to get back to the theme index.
void SkinListItem::SetUp(int32_t level) {
  mapID = level;
  SetText(skinText, Localization::Get("Chapter") + std::to_string(level));
}

void SkinListItem::PressSkin() {
  ThemeManager& tm = ThemeManager::instance();
  // Tile skins are tested first because they have no lock. For a background, the visible lock
  // image is itself the lock state, so a press follows what RefreshUI last drew.
  if (currentType == SkinType::chess) {
    tm.ChooseChessSkin(mapID - 1);
  } else if (Node* lock = lockedImg.get(); lock && lock->activeSelf()) {
    // Only opens the card. The unlock happens later in UnlockSkinUI::PressUnlock, which refreshes
    // this list again once the reward arrives.
    ShowUnlockSkin(mapID);
  } else {
    tm.ChooseSkin(mapID - 1);
  }
  if (SkinList* list = SkinList::Find()) list->RefreshUI();
}

// ---- SkinList --------------------------------------------------------------------------------

void SkinList::Bind(Binder& b) {
  b("chessLayoutGroup", chessLayoutGroup);
  b("bgLayoutGroup", bgLayoutGroup);
  b("chessView", chessView);
  b("bgView", bgView);
  b("chessButton", chessButton);
  b("bgButton", bgButton);
  b.Optional("closeBtn", closeBtn_);
}

void SkinList::Awake() {
  // A list that fails to register stops here, with no buttons wired and no rows made.
  if (!RegisterSingleton()) return;
  OnClick(closeBtn_, [this] { PressClose(); });
  OnClick(chessButton, [this] { PressChessBtn(); });
  OnClick(bgButton, [this] { PressBgBtn(); });
  const ThemeManager& tm = ThemeManager::instance();
  // Fills one tab with a row per theme sprite. Without a parent node it makes nothing, and the
  // refresh loops then have no rows to visit.
  auto make = [&](const NodeRef& parent, std::vector<NodeRef>& made, size_t count, const char* prefix) {
    Node* p = parent.get();
    for (size_t i = 0; p && i < count; ++i) {
      Node* item = Templates::Instantiate(skinPrefab, p);
      // Stops instead of skipping, so that made[i] stays the row of theme index i. If the third of
      // five fails, the list keeps rows 0 and 1 and no later row slides into a wrong index.
      if (!item || !item->GetBehaviour<SkinListItem>()) break;  // the template logged why
      item->name = prefix + std::to_string(i);
      made.emplace_back(item);
    }
  };
  make(chessLayoutGroup, chessSkins, tm.chessSpriteThume.size(), "Chess");
  make(bgLayoutGroup, skins, tm.skinListSprite.size(), "Bg");
  // Needs the rows made above; it gives them their sprites, numbers and type before the tile tab
  // is brought to the front.
  RefreshUI();
  PressChessBtn();
}

void SkinList::OnDestroy() { UnregisterSingleton(); }

// Gives null for an index past the end, a node that no longer resolves or a node without the
// controller, so callers must test the result.
SkinListItem* SkinList::ChessItem(size_t i) const {
  Node* n = i < chessSkins.size() ? chessSkins[i].get() : nullptr;
  return n ? n->GetBehaviour<SkinListItem>() : nullptr;
}

SkinListItem* SkinList::BgItem(size_t i) const {
  Node* n = i < skins.size() ? skins[i].get() : nullptr;
  return n ? n->GetBehaviour<SkinListItem>() : nullptr;
}

// Redraws both tabs from ThemeManager, which holds the selection and the unlocks; the rows keep no
// copy of either. Call it after changing one of them. Rows are counted once in Awake and index the
// sprite arrays directly, so those arrays must not become shorter while the list lives.
void SkinList::RefreshUI() {
  const ThemeManager& tm = ThemeManager::instance();
  for (size_t j = 0; j < chessSkins.size(); ++j) {
    SkinListItem* item = ChessItem(j);
    if (!item) continue;
    SetSprite(item->skinImage, tm.chessSpriteThume[j]);
    SetActive(item->selectedBg, static_cast<int32_t>(j) == tm.currentChessSkinIndex);
    SetActive(item->lockedImg, false);
    item->SetUp(static_cast<int32_t>(j) + 1);
    // Rows start out as SkinType::skin, so without this a press on a tile skin would choose a
    // background.
    item->currentType = SkinType::chess;
  }
  // Ascending order matters for the sibling moves at the end of the loop. The row at kMapSkinCount
  // goes to place 0, the next to place 1, and so on, each pushing the map rows further back.
  // Repeating the refresh gives the same order. Only the display order changes; skins[i] still
  // matches theme index i.
  for (size_t i = 0; i < skins.size(); ++i) {
    SkinListItem* item = BgItem(i);
    if (!item) continue;
    const int32_t n = static_cast<int32_t>(i);
    SetSprite(item->skinImage, tm.skinListSprite[i]);
    SetActive(item->selectedBg, n == tm.currentSkinIndex);
    SetActive(item->lockedImg, !tm.IsSkinUnlock(n));
    item->SetUp(n + 1);
    item->currentType = SkinType::skin;
    // The default and tile-skin backgrounds first, then the maps' in map order.
    if (n > ThemeManager::kMapSkinCount - 1) item->node()->SetSiblingIndex(n - ThemeManager::kMapSkinCount);
  }
}

// Sets both buttons and both views together, so one tab is shown and the other hidden whatever the
// state was before.
void SkinList::Tab(bool chess) {
  auto paint = [](const NodeRef& ref, const std::string& colour) {
    if (Node* n = ref.get(); n && n->picture)
      n->picture->color = Templates::StyleColor(colour, n->picture->color);
  };
  paint(chessButton, chess ? tabBgSprite : tabGrayBgSprite);
  paint(bgButton, chess ? tabGrayBgSprite : tabBgSprite);
  SetActive(chessView, chess);
  SetActive(bgView, !chess);
}

void SkinList::PressChessBtn() { Tab(true); }
void SkinList::PressBgBtn() { Tab(false); }

void SkinList::PressClose() { CloseSkinList(); }

void ShowSkinList() { PopUpManager::Show<SkinList>(); }
void CloseSkinList() { PopUpManager::Close<SkinList>(); }

// ---- UnlockSkinUI ----------------------------------------------------------------------------

void UnlockSkinUI::Bind(Binder& b) {
  b("mainImg", mainImg);
  b("unlockBtn", unlockBtn_);
  b.Optional("closeBtn", closeBtn_);
}

void UnlockSkinUI::Awake() {
  OnClick(unlockBtn_, [this] { PressUnlock(); });
  OnClick(closeBtn_, [this] { PressClose(); });
}

// id counts from 1, so id 3 shows skinListSprite[2]. An id outside the array leaves the picture as
// it was, but is still stored for PressUnlock.
void UnlockSkinUI::SetupWithMapID(int32_t id) {
  const ThemeManager& tm = ThemeManager::instance();
  mapID = id;
  if (id >= 1 && id <= static_cast<int32_t>(tm.skinListSprite.size()))
    SetSprite(mainImg, tm.skinListSprite[static_cast<size_t>(id - 1)]);
}

void UnlockSkinUI::PressUnlock() {
  // Copied into the callback by value, so the reward goes to the background that was on offer at
  // the press, without reading the card again.
  const int32_t index = mapID - 1;
  MaxRewardedAd::instance().ShowAd(
      [index] {
        ThemeManager& tm = ThemeManager::instance();
        // Unlock first, then choose, then refresh: the list rereads both facts, so its lock
        // disappears and the selection mark moves in a single redraw. The list may be absent, in
        // which case only the theme data changes.
        tm.UnlockSkin(index);
        tm.ChooseSkin(index);
        if (SkinList* list = SkinList::Find()) list->RefreshUI();
        CloseUnlockSkin();
      },
      RewardedAdReward::UnlockSkin, node());
}

void UnlockSkinUI::PressClose() { CloseUnlockSkin(); }

void ShowUnlockSkin(int32_t mapID) {
  // The card is filled only after Show has returned it; a null result leaves nothing to set up.
  if (UnlockSkinUI* card = PopUpManager::Show<UnlockSkinUI>()) card->SetupWithMapID(mapID);
}
void CloseUnlockSkin() { PopUpManager::Close<UnlockSkinUI>(); }

// ---- NewTheme --------------------------------------------------------------------------------

void NewTheme::Bind(Binder& b) {
  b("skinImage", skinImage);
  b("cancelButton", cancelButton);
  b("applyButton", applyButton);
  b.Optional("closeBtn", closeBtn_);
  b.Optional("note", note_);
}

void NewTheme::Awake() {
  OnClick(cancelButton, [this] { PressClose(); });
  OnClick(applyButton, [this] { PressApply(); });
  OnClick(closeBtn_, [this] { PressClose(); });
}

// The thumbnail is indexed by mapID itself, while the unlock test and PressApply use mapID - 1.
// For mapID 3 the card shows skinsThumb[3], asks about map index 2 and applies skin 2.
void NewTheme::SetupWithMapID(int32_t mapID) {
  const ThemeManager& tm = ThemeManager::instance();
  currentMapID = mapID;
  if (mapID >= 0 && mapID < static_cast<int32_t>(tm.skinsThumb.size()))
    SetSprite(skinImage, tm.skinsThumb[static_cast<size_t>(mapID)]);
  // Puts back the full offer before the lock test, so buttons hidden by an earlier HiddenButtons
  // call return when the card is set up for an open map.
  SetActive(cancelButton, true);
  SetActive(applyButton, true);
  SetActive(note_, false);
  // A locked map's preview: it can only be looked at and closed.
  if (!MapManager::instance().IsMapUnlock(mapID - 1)) HiddenButtons();
}

void NewTheme::HiddenButtons() {
  SetActive(cancelButton, false);
  SetActive(applyButton, false);
  SetActive(note_, true);
}

// Chooses the skin before GameStart, so the new theme is already selected when play begins. The
// card and then the map are closed first. Without a game manager the choice and the closing still
// take place.
void NewTheme::PressApply() {
  ThemeManager::instance().ChooseSkin(currentMapID - 1);
  CloseNewTheme();
  CloseMap();
  if (GameManager* gm = GameManager::instance()) gm->GameStart();
}

void NewTheme::PressClose() { CloseNewTheme(); }

void ShowNewTheme(int32_t mapID) {
  if (NewTheme* card = PopUpManager::Show<NewTheme>()) card->SetupWithMapID(mapID);
}
void CloseNewTheme() { PopUpManager::Close<NewTheme>(); }

// Ties each controller name to its class. SkinList::Awake relies on the SkinListItem entry: it
// gives up on a row whose node does not carry that behaviour.
void RegisterSkinControllers() {
  Templates::RegisterController<SkinListItem>("SkinListItem");
  Templates::RegisterController<SkinList>("SkinList");
  Templates::RegisterController<UnlockSkinUI>("UnlockSkinUI");
  Templates::RegisterController<NewTheme>("NewTheme");
}

}  // namespace tw
