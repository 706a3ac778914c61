// Map screen and its map entries.
#include "progression/map_ui.h"

#include <algorithm>
#include <array>

#include "core/outer_screens.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/screen_helpers.h"
#include "platform/scroll_rect.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "progression/level_list.h"
#include "progression/maps/map_manager.h"
#include "services/game_config_key.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

// The look of each map: its flower and the two colours of its card.
struct MapLook {
  const char* flower;  // emoji code point
  uint32_t card;       // background
  uint32_t halo;       // disc behind the flower
};
// Row i belongs to map i + 1, and SetUpMap, MapFlowerSprite and MapCardColor all index it by map
// number - 1, so the order of the rows matters. The size is fixed: leaving a row out would still
// compile and give the last map a null flower.
constexpr std::array<MapLook, 21> kLooks{{
    {"1F490", 0xFFD6E0, 0xFF8FAB},  // Carnation: a bouquet
    {"1F339", 0xFFD1D1, 0xE5533D},  // Red rose
    {"1FABB", 0xE3D7FF, 0x9B7BE0},  // Iris: violet spikes
    {"1F33C", 0xD4E4FF, 0x5B8DEF},  // Cornflower: a daisy-like head on cornflower blue
    {"1F33A", 0xFFE0EC, 0xF06292},  // Chinese rose: the hibiscus
    {"1F33C", 0xE4E9E4, 0x9EB3A2},  // Ashflower: a pale daisy-like head
    {"1F4AE", 0xE6F5E1, 0x8CC77E},  // Convallaria: small white flowers
    {"1FABB", 0xEADCF8, 0xA35BD6},  // Pansy: violet petals
    {"1F33B", 0xFFF1C1, 0xFFC83A},  // Sunflower
    {"1F337", 0xFFE3D3, 0xFF7F50},  // Tulip
    {"1F33A", 0xFFDCDC, 0xE84A5F},  // Geranium: a red-pink bloom
    {"1F33C", 0xF3E9CF, 0xD8B968},  // Flax: a small open flower
    {"1F338", 0xFFE4E1, 0xF08080},  // Crabapple: its pink blossom
    {"1F33B", 0xE2F2D5, 0x6FBF73},  // Cactus: its bright flower
    {"1F3F5", 0xFADDEB, 0xE86AA6},  // Peony: a full ruffled head
    {"1F338", 0xFFE0F0, 0xFF7BAC},  // Cuckoo (azalea): pink blossom
    {"1FAB7", 0xDDF3F0, 0x5CC2B5},  // Lily: the water lily
    {"1F337", 0xF6EAF2, 0xC98BB9},  // Magnolia: a cup-shaped bloom
    {"1F4AE", 0xF4F9E6, 0xB6D77A},  // Jasmine: small white flowers
    {"1F940", 0xFFD9D0, 0xD8342C},  // Higanbana: drooping red petals
    {"1F3F5", 0xFFE6C7, 0xFF8C2B},  // Clivia: a full orange head
}};

// Entry geometry in the list content (canvas units).
constexpr float kEntryHeight = 220.f;
// Together with the height this makes a step of 246 units from one entry to the next.
constexpr float kEntryGap = 26.f;
constexpr float kListPad = 24.f;

using ui::OnClick;
using ui::SetText;

}  // namespace

// ---- EachMapUI -------------------------------------------------------------------------------

void EachMapUI::Bind(Binder& b) {
  b("mapName", mapName);
  b("starText", starText);
  b("currentMark", currentMark);
  b("lockObj", lockObj);
  b("unlockObj", unlockObj);
  b("lockBtn", lockBtn);
  b.Optional("flower", flower_);
  b.Optional("halo", halo_);
  b.Optional("number", number_);
}

void EachMapUI::Awake() {
  unlockTextColor = Templates::StyleColor("ink", Color::Black());
  lockTextColor = Color::Rgb(0xEDE6DA);
  // The card and its lock button are separate click targets. SetIsUnlock makes one of them
  // interactable at a time, so a press leads either to the level list or to the new theme screen.
  OnClick(nodeRef(), [this] { PressMap(); });
  OnClick(lockBtn, [this] { PressLockBtn(); });
}

void EachMapUI::SetUpMap(int32_t id) {
  mapID = id;
  SetText(mapName, MapManager::instance().MapName(id - 1));
  SetText(number_, std::to_string(id));
  // The name and number are already set here; a map without a row in kLooks keeps the flower and
  // colours of its template.
  if (id < 1 || id > static_cast<int32_t>(kLooks.size())) return;
  const MapLook& look = kLooks[static_cast<size_t>(id - 1)];
  if (node()->picture) node()->picture->color = Color::Rgb(look.card);
  if (Node* h = halo_.get())
    if (h->picture) h->picture->color = Color::Rgb(look.halo, 0.55f);
  if (Node* f = flower_.get())
    if (f->picture) f->picture->sprite = MapFlowerSprite(id);
}

void EachMapUI::SetIsUnlock(bool isUnlock) {
  unlocked_ = isUnlock;
  if (Node* n = lockObj.get()) n->SetActive(!isUnlock);
  if (Node* n = unlockObj.get()) n->SetActive(isUnlock);
  if (Node* n = lockBtn.get()) {
    n->SetActive(!isUnlock);
    if (n->button) n->button->interactable = !isUnlock;
    if (n->picture) n->picture->raycastTarget = !isUnlock;
  }
  // The card itself opens the level list only when the map is open.
  if (node()->button) node()->button->interactable = isUnlock;
  if (Node* n = mapName.get())
    if (n->text) n->text->color = isUnlock ? unlockTextColor : lockTextColor;
}

void EachMapUI::PressMap() {
  // unlocked_ starts out false, so a direct call does nothing either until SetIsUnlock(true) has
  // run.
  if (!unlocked_) return;
  ShowLevelList(mapID);
}

void EachMapUI::PressLockBtn() { OuterScreens::Open(OuterScreens::Get().newTheme, mapID); }

// ---- MapUI -------------------------------------------------------------------------------------

void MapUI::Bind(Binder& b) {
  b("currentLevelNameText", currentLevelNameText);
  b("allStarText", allStarText);
  b("markObj", markObj);
  b("list", list_);
  b("content", content_);
  b.Optional("nowBtn", nowBtn_);
  b.Optional("closeBtn", closeBtn_);
  b.Optional("skinBtn", skinBtn_);
}

void MapUI::Awake() {
  OnClick(nowBtn_, [this] { PressNowLevelList(); });
  OnClick(closeBtn_, [this] { PressClose(); });
  OnClick(skinBtn_, [this] { PressSkin(); });
  if (Node* l = list_.get()) l->AddBehaviour<ScrollRect>(false, true);
  // The entries have to exist before Start, which walks maps to fill in locks, stars and the
  // marker.
  BuildMaps();
}

void MapUI::BuildMaps() {
  Node* content = content_.get();
  if (!content) return;
  const int count = GameConfigKey::mapCount;
  for (int i = 0; i < count; ++i) {
    Node* entry = Templates::Instantiate(kEachMapTemplate, content);
    auto* ui = entry ? entry->GetBehaviour<EachMapUI>() : nullptr;
    // Stopping instead of skipping keeps maps without holes, so that index i is still map i + 1
    // for Map() and Start.
    if (!ui) break;  // the template logged why
    entry->name = "Map" + std::to_string(i + 1);
    // Entries hang from the top centre of the content, so y runs negative downwards. The first
    // centre is at -(24 + 110) = -134, the second at -(24 + 246 + 110) = -380.
    entry->anchorMin = entry->anchorMax = {0.5f, 1.f};
    entry->position = {0,
                       -(kListPad + static_cast<float>(i) * (kEntryHeight + kEntryGap) + kEntryHeight / 2)};
    ui->SetUpMap(i + 1);
    maps.emplace_back(entry);
  }
  // Uses the number of entries really built, not count. The last entry has no gap below it, so one
  // gap is taken off: 21 entries need 48 + 21 * 246 - 26 = 5188 units.
  content->size.y = 2 * kListPad + static_cast<float>(maps.size()) * (kEntryHeight + kEntryGap) - kEntryGap;
  // Over the entries.
  if (Node* m = markObj.get()) m->SetAsLastSibling();
}

// Null for an index outside the list and for an entry whose node or controller is gone; callers
// test for it, which lets Start ask for index -1 on the first map.
EachMapUI* MapUI::Map(int index) const {
  if (index < 0 || index >= static_cast<int>(maps.size())) return nullptr;
  Node* n = maps[static_cast<size_t>(index)].get();
  return n ? n->GetBehaviour<EachMapUI>() : nullptr;
}

// Adds the mark's offset within the entry to the entry's own position. The entry must not be null;
// an entry without a mark gives its own position.
Vec2 MapUI::MarkPointOf(const EachMapUI* entry) const {
  Vec2 p = entry->node()->position;
  if (Node* m = entry->currentMark.get()) p = p + m->position;
  return p;
}

void MapUI::ScrollToMap(int index) {
  Node* content = content_.get();
  Node* view = list_.get();
  EachMapUI* entry = Map(index);
  if (!content || !view || !entry) return;
  float viewH = view->RectSize().y;
  float top = std::max(0.f, content->size.y - viewH);
  // The negated y is the distance of the entry's centre from the top; taking off half the view
  // centres it. With 5188 units of content and a view of 1000, map 4 (centre at 872) scrolls to
  // 372, map 1 stays at 0 and map 21 stops at 4188. The max above keeps the clamp's bounds in
  // order when the content is shorter than the view.
  content->position.y = std::clamp(-entry->node()->position.y - viewH / 2, 0.f, top);
}

void MapUI::Start() {
  MapManager& mm = MapManager::instance();
  SetText(currentLevelNameText, mm.MaxLevelTitle());
  SetText(allStarText, std::to_string(mm.AllStarCount()));
  const int32_t nowMap = mm.MaxLevelMapID();
  Node* marker = markObj.get();
  // Hidden first, so the marker stays out of sight if no open entry matches the player's map.
  if (marker) marker->SetActive(false);
  for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
    EachMapUI* entry = Map(i);
    if (!entry) continue;
    bool open = mm.IsMapUnlock(i);
    entry->SetIsUnlock(open);
    SetText(entry->mapName, mm.MapName(i));
    if (!open) {
      SetText(entry->starText, "");
      continue;
    }
    SetText(entry->starText, mm.StarStringWithMapID(i + 1));
    // Earlier open maps get their stars but no marker; the steps below run for the map of the
    // highest level alone.
    if (i + 1 != nowMap || !marker) continue;
    ScrollToMap(i);
    marker->SetActive(true);
    EachMapUI* previous = Map(i - 1);
    // The move plays once per newly reached map, and map 1 has no entry to start from. With 2
    // stored and map 3 reached, the marker starts on map 2 and travels to map 3; at the next
    // opening 3 < 3 fails and it is placed directly.
    if (i > 0 && previous && MapManager::OldMaxMap() < nowMap) {
      // Stored before the move begins, so closing the screen halfway does not make it play again.
      MapManager::SetNewMaxMap(nowMap);
      marker->position = MarkPointOf(previous);
      Vec2 target = MarkPointOf(entry);
      // The delayed callback holds a NodeRef and looks the node up again, since the marker may be
      // gone by the time it runs.
      NodeRef markerRef(marker);
      markerTimer_ = Scheduler::Delay(node(), kMarkerDelay, [this, markerRef, target, nowMap] {
        Node* m = markerRef.get();
        if (!m) return;
        // Takes over from markerTimer_, so that markerMoving() stays true from the delay through
        // to the end of the move.
        markerMoving_ = true;
        Tweens::LocalMove(m, target, kMarkerMove).OnComplete([this, nowMap] {
          markerMoving_ = false;
          // Opened on completion, so the new theme appears after the marker has arrived.
          OuterScreens::Open(OuterScreens::Get().newTheme, nowMap);
        });
      });
    } else {
      marker->position = MarkPointOf(entry);
    }
  }
}

// Goes to the map of the highest level reached, which need not be the one holding the current
// level.
void MapUI::PressNowLevelList() { ShowLevelList(MapManager::instance().MaxLevelMapID()); }

void MapUI::PressClose() { CloseMap(); }

void MapUI::PressSkin() { OuterScreens::Open(OuterScreens::Get().skinList); }

std::string MapFlowerSprite(int32_t mapID) {
  if (mapID < 1 || mapID > static_cast<int32_t>(kLooks.size())) return {};
  // Map 2, for example, gives "emoji/1F339".
  return std::string("emoji/") + kLooks[static_cast<size_t>(mapID - 1)].flower;
}

Color MapCardColor(int32_t mapID) {
  if (mapID < 1 || mapID > static_cast<int32_t>(kLooks.size())) return Color::White();
  return Color::Rgb(kLooks[static_cast<size_t>(mapID - 1)].card);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterMapControllers() {
  Templates::RegisterController<MapUI>("MapUI");
  Templates::RegisterController<EachMapUI>("EachMapUI");
  Templates::RegisterController<LevelList>("LevelList");
  Templates::RegisterController<LevelBtn>("LevelBtn");
}

void ShowMap() { PopUpManager::Show<MapUI>(); }
void CloseMap() { PopUpManager::Close<MapUI>(); }

}  // namespace tw
