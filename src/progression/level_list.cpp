// Level list of one map and its level buttons.
#include "progression/level_list.h"

#include "core/game_manager.h"
#include "platform/localization.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "progression/map_ui.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::SetText;
// Fills a map's card with one button per level row and starts the level whose button is pressed.
// ShowLevelList opens the pop-up, then SetupWithMapID builds the buttons, fits the card's height
// and ends in RefreshUI, which hands each row to the button at the same index. Lock state and
// stars are read from MapManager on every refresh, so existing buttons can be brought up to date
// without rebuilding them.
constexpr auto Show = ui::SetActive;

}  // namespace

// ---- LevelBtn --------------------------------------------------------------------------------

void LevelBtn::Bind(Binder& b) {
  b("lockedUI", lockedUI);
  b("unlockedUI", unlockedUI);
  b("levelText", levelText);
  b("star1", star1);
  b("star2", star2);
  b("star3", star3);
  b.Optional("current", current_);
}

void LevelBtn::Awake() {
  if (node()->button) node()->button->AddListener([this] { PressPlay(); });
}

void LevelBtn::SetUp(const GameLevelDifficultyData& data) {
  const MapManager& mm = MapManager::instance();
  levelID = data.ID;
  locked_ = !mm.IsLevelUnlock(data.ID);
  Show(lockedUI, locked_);
  Show(unlockedUI, !locked_);
  // A locked level still answers a tap, with a toast that says what opens it.
  if (node()->button) node()->button->interactable = true;
  SetText(levelText, std::to_string(data.LevelID));
  // Stars light up cumulatively: a result of 2 shows star1 and star2 and hides star3.
  int32_t s = mm.GetStar(data.ID);
  Show(star1, s >= 1);
  Show(star2, s >= 2);
  Show(star3, s >= 3);
  GameManager* gm = GameManager::instance();
  Show(current_, !locked_ && gm && gm->maxLevelID == data.ID);
}

void LevelBtn::PressPlay() {
  // One level start per list; a second tap while the level screen is being made does nothing.
  GameManager* gm = GameManager::instance();
  if (!gm || pressed_) return;
  // This branch returns before pressed_ is set, so a locked button can show its toast again and
  // again. The level named is the one just before: ID 8 asks for the title of 7.
  if (locked_) {
    gm->ShowToast(
        Localization::Format("Win level {0} first", {MapManager::instance().LevelTitle(levelID - 1)}));
    return;
  }
  pressed_ = true;
  gm->currentLevelID = levelID;
  gm->GameStart();
  // Closing waits for the scheduler, so this handler returns before the list holding its button is
  // taken down. The callback captures nothing and needs neither the button nor the list.
  Scheduler::Delay(nullptr, 0.f, [] {
    CloseLevelList();
    CloseMap();
  });
}

// ---- LevelList -------------------------------------------------------------------------------

void LevelList::Bind(Binder& b) {
  b("levelProgress", levelProgress);
  b("levelList", levelList);
  b.Optional("title", title_);
  b.Optional("closeBtn", closeBtn_);
  b.Optional("flower", flower_);
}

void LevelList::Awake() {
  if (Node* c = closeBtn_.get())
    if (c->button) c->button->AddListener([this] { PressClose(); });
}

void LevelList::SetupWithMapID(int32_t id) {
  const MapManager& mm = MapManager::instance();
  mapID = id;
  SetText(levelProgress, mm.StarStringWithMapID(id));
  // The name is looked up one below the id, the flower by the id itself: map 3 asks for name 2 and
  // flower 3.
  SetText(title_, mm.MapName(id - 1));
  if (Node* f = flower_.get())
    if (f->picture && !MapFlowerSprite(id).empty()) f->picture->sprite = MapFlowerSprite(id);
  Node* parent = levelList.get();
  if (!parent) return;
  for (NodeRef& b : levelBtns)
    if (Node* n = b.get()) n->DestroyImmediate();
  levelBtns.clear();
  for (size_t i = 0; i < mm.GetLevelData(id).size(); ++i) {
    Node* btn = Templates::Instantiate(levelBtnPrefab, parent);
    // Stopping, rather than skipping a row, keeps button i matched to row i. Rows past the stop
    // have no button; Btn answers null for them and RefreshUI passes over them.
    if (!btn || !btn->GetBehaviour<LevelBtn>()) break;  // the template logged why
    btn->name = "Level" + std::to_string(i + 1);
    levelBtns.emplace_back(btn);
  }
  // The card holds just the rows it needs; its header is laid out from the top edge.
  if (parent->layout && parent->layout->constraintCount > 0 && !levelBtns.empty()) {
    const LayoutGroup& g = *parent->layout;
    size_t cols = static_cast<size_t>(g.constraintCount);
    // Rounds up to whole rows: 10 buttons in 4 columns give (10 + 3) / 4 = 3. With cells 100 high
    // and a spacing of 10, the grid is then 3 * 100 + 2 * 10 = 320.
    float rows = static_cast<float>((levelBtns.size() + cols - 1) / cols);
    float gridH = rows * g.cellSize.y + (rows - 1) * g.gridSpacing.y;
    // The card changes by the difference only, so this must come before the grid's own size is
    // overwritten. A grid going from 400 to 320 takes 80 off the card, and setting up the same map
    // again changes nothing.
    node()->size.y += gridH - parent->size.y;
    parent->size.y = gridH;
  }
  RefreshUI();
}

LevelBtn* LevelList::Btn(size_t index) const {
  Node* n = index < levelBtns.size() ? levelBtns[index].get() : nullptr;
  return n ? n->GetBehaviour<LevelBtn>() : nullptr;
}

void LevelList::RefreshUI() {
  const auto& rows = MapManager::instance().GetLevelData(mapID);
  for (size_t i = 0; i < rows.size(); ++i)
    if (LevelBtn* b = Btn(i)) b->SetUp(rows[i]);
}

void LevelList::PressClose() { CloseLevelList(); }

void ShowLevelList(int32_t mapID) {
  if (LevelList* list = PopUpManager::Show<LevelList>()) list->SetupWithMapID(mapID);
}
void CloseLevelList() { PopUpManager::Close<LevelList>(); }

}  // namespace tw
