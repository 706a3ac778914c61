// Maps, levels and stars: the star record and its file, unlocking, the last level of the table, the map
// screen with its marker, and a level list that starts a level, all through taps on the real screens.

#include "core/base_game_play.h"
#include "core/game_manager.h"
#include "platform/record_file.h"
#include "platform/settings_store.h"
#include "progression/level_list.h"
#include "progression/map_ui.h"
#include "progression/maps/map_manager.h"
#include "shell/home/skin_list.h"
#include "shell/ui/alert.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// The shipped table, as read: every test works on its own level numbers.
MapManager& Table() {
  MapManager& mm = MapManager::instance();
  if (mm.levelData.empty()) mm.Init();
  return mm;
}
int32_t LevelCount() { return Table().LevelCount(); }
int32_t FirstLevelOfMap(int32_t map) { return Table().GetLevelData(map).front().ID; }
int32_t LastLevelOfMap(int32_t map) { return Table().GetLevelData(map).back().ID; }
std::string NoStars(int32_t map) { return "0/" + std::to_string(3 * Table().GetLevelData(map).size()); }

class MapsTest : public testing::GameTest {
 protected:
  explicit MapsTest(bool draw = false) : GameTest(draw) {}

  void TearDown() override {
    log.reset();
    GameTest::TearDown();
  }

  // The table and the record, without the rest of the game.
  MapManager& Maps() { return Table(); }

  // Boots with the highest level reached and the last map announced; the screens made are remembered.
  void Boot(int32_t maxLevel, int32_t announcedMap) {
    SettingsStore::SetInt("Level-Index", maxLevel);
    SettingsStore::SetInt(MapManager::kMaxMapKey, announcedMap);
    BootToHome();
    log = std::make_unique<testing::LogCapture>();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    pm->instantiate = [this](const std::string& view, Node* parent) -> Node* {
      made.push_back(view);
      return Templates::Instantiate(view, parent);
    };
  }

  MapUI* OpenMap() {
    ShowMap();
    harness->Step(0.6f);
    Node* n = pm->FindOpen("Map");
    return n ? n->GetBehaviour<MapUI>() : nullptr;
  }
  LevelList* OpenList() {
    Node* n = pm->FindOpen("LevelList");
    return n ? n->GetBehaviour<LevelList>() : nullptr;
  }
  static std::string Text(const NodeRef& ref) { return ref && ref->text ? ref->text->value : "<none>"; }
  static bool Shown(const NodeRef& ref) { return ref && ref->activeInHierarchy(); }

  PopUpManager* pm = nullptr;
  std::vector<std::string> made;
  std::unique_ptr<testing::LogCapture> log;  // from the boot on
  // The map of the theme card open now (none or one).
  std::vector<int32_t> Themes() const {
    std::vector<int32_t> out;
    if (Node* n = pm->FindOpen("NewTheme"))
      if (auto* card = n->GetBehaviour<NewTheme>()) out.push_back(card->currentMapID);
    return out;
  }
};

class MapScreenTest : public MapsTest {
 protected:
  MapScreenTest() : MapsTest(true) {}
};

TEST_F(MapsTest, StarRecordsKeepTheBestAndSurviveARestart) {
  MapManager& mm = Maps();
  const int32_t kLevels = LevelCount();
  ASSERT_GE(mm.GetLevelData(1).size(), 6u);
  struct Case {
    int32_t level, won, kept;
  };
  const Case cases[] = {
      {4, 2, 2},       {4, 3, 3}, {4, 1, 3}, {4, 0, 3},  // never goes down
      {5, 0, 0},                                         // a win without stars leaves the level at 0
      {6, 7, 3},                                         // three stars at most
      {kLevels, 2, 2},                                   // the last level is in the record too
  };
  for (const Case& c : cases) {
    mm.FinishLevel(c.level, c.won);
    EXPECT_EQ(mm.GetStar(c.level), c.kept) << "level " << c.level << " won with " << c.won;
  }
  // Outside the table: ignored, nothing grows.
  mm.FinishLevel(0, 3);
  mm.FinishLevel(kLevels + 1, 3);
  EXPECT_EQ(mm.GetStar(kLevels + 1), 0);
  EXPECT_EQ(mm.data.levelDatas.size(), static_cast<size_t>(kLevels));

  mm.ReadFromLocal();
  EXPECT_EQ(mm.GetStar(4), 3);
  EXPECT_EQ(mm.GetStar(6), 3);
  EXPECT_EQ(mm.GetStar(kLevels), 2);
}

TEST_F(MapsTest, AllStarCountStopsAtTheFirstLevelWithoutStars) {
  struct Case {
    std::vector<int32_t> stars;  // levels 1, 2, 3, …
    int32_t total;
  };
  const Case cases[] = {
      {{}, 0}, {{3, 0, 2}, 3}, {{0, 3, 3}, 0}, {{3, 2, 1, 3}, 9}, {{1, 1, 0, 3, 3}, 2},
  };
  for (const Case& c : cases) {
    MapManager& mm = Maps();
    mm.data = {};
    mm.data.levelDatas.resize(static_cast<size_t>(LevelCount()));
    for (size_t i = 0; i < c.stars.size(); ++i) mm.data.levelDatas[i].star = c.stars[i];
    EXPECT_EQ(mm.AllStarCount(), c.total) << "first " << c.stars.size() << " levels";
  }
}

TEST_F(MapsTest, StarStringCountsTheMapsOwnLevels) {
  MapManager& mm = Maps();
  ASSERT_EQ(mm.GetLevelData(2).size(), 20u);
  EXPECT_EQ(mm.StarStringWithMapID(2), "0/60");
  EXPECT_EQ(mm.StarStringWithMapID(1), NoStars(1));
  mm.FinishLevel(FirstLevelOfMap(2), 3);
  mm.FinishLevel(LastLevelOfMap(2), 2);
  mm.FinishLevel(FirstLevelOfMap(3), 1);  // the first of map 3 is not map 2's
  EXPECT_EQ(mm.StarStringWithMapID(2), "5/60");
  EXPECT_EQ(mm.StarStringWithMapID(3), "1/" + NoStars(3).substr(2));
  EXPECT_EQ(mm.StarStringWithMapID(22), "0/0");
}

TEST_F(MapsTest, ShortStoredRecordIsExtendedWithZeroStars) {
  // A record from a build with three levels.
  AllMapsData old;
  old.levelDatas = {{3}, {2}, {1}};
  ASSERT_TRUE(RecordFile::Save(MapManager::FilePath(), old));
  MapManager& mm = Maps();
  const int32_t kLevels = LevelCount();
  ASSERT_GT(kLevels, 300);
  ASSERT_EQ(mm.data.levelDatas.size(), static_cast<size_t>(kLevels));
  EXPECT_EQ(mm.GetStar(1), 3);
  EXPECT_EQ(mm.GetStar(3), 1);
  EXPECT_EQ(mm.GetStar(4), 0);
  EXPECT_EQ(mm.AllStarCount(), 6);
  // A level the old record did not have is won and stored.
  mm.FinishLevel(300, 2);
  mm.ReadFromLocal();
  EXPECT_EQ(mm.data.levelDatas.size(), static_cast<size_t>(kLevels));
  EXPECT_EQ(mm.GetStar(300), 2);
  EXPECT_EQ(mm.GetStar(2), 2);
}

TEST_F(MapsTest, StarsOutsideZeroToThreeAreRepairedOnLoad) {
  AllMapsData odd;
  odd.levelDatas = {{INT32_MAX}, {INT32_MAX}, {4}, {INT32_MIN}, {3}};
  ASSERT_TRUE(RecordFile::Save(MapManager::FilePath(), odd));
  MapManager& mm = Maps();
  mm.ReadFromLocal();
  EXPECT_EQ(mm.GetStar(1), 3);
  EXPECT_EQ(mm.GetStar(3), 3);
  EXPECT_EQ(mm.GetStar(4), 0);
  EXPECT_EQ(mm.AllStarCount(), 9);  // sums that overflowed before
  EXPECT_EQ(mm.StarStringWithMapID(1), "12/" + std::to_string(3 * mm.GetLevelData(1).size()));
  // A win still improves a repaired entry.
  mm.FinishLevel(4, 2);
  EXPECT_EQ(mm.GetStar(4), 2);
}

TEST_F(MapsTest, WinningTheLastLevelStaysInsideTheTable) {
  const int32_t kLevels = LevelCount();
  Boot(kLevels, 21);
  GameManager* gm = GameManager::instance();
  MapManager& mm = MapManager::instance();
  gm->currentLevelID = kLevels;
  MapManager::instance().FinishLevel(gm->currentLevelID, 3);
  gm->FinishGame();
  gm->FinishGame();  // "Next" on the last level, won again
  EXPECT_EQ(gm->currentLevelID, kLevels);
  EXPECT_EQ(gm->maxLevelID, kLevels);
  EXPECT_EQ(SettingsStore::GetInt("Level-Index", 0), kLevels);
  const GameLevelDifficultyData& last = mm.levelData.back();
  const std::string lastTitle = "21-" + std::to_string(last.LevelID);
  EXPECT_EQ(mm.MaxLevelMapID(), 21);
  EXPECT_EQ(mm.MaxLevelTitle(), lastTitle);
  EXPECT_EQ(mm.CurrentLevelTitle(), lastTitle);
  EXPECT_EQ(mm.NowMapName(), "Clivia");
  EXPECT_EQ(mm.NowLevelFileMap(), last.Map);
  EXPECT_EQ(mm.RowOf(gm->currentLevelID).BaseGold, last.BaseGold);

  // A stored level number beyond the table (a build with more levels) reads as the last row.
  gm->maxLevelID = gm->currentLevelID = kLevels + 40;
  EXPECT_EQ(mm.MaxLevelMapID(), 21);
  EXPECT_EQ(mm.MaxLevelTitle(), lastTitle);
  EXPECT_EQ(mm.NowLevelFileMap(), last.Map);
  EXPECT_TRUE(mm.IsMapUnlock(20));
  EXPECT_FALSE(mm.IsMapUnlock(21));
  EXPECT_EQ(mm.GetStar(kLevels + 40), 0);
}

TEST_F(MapScreenTest, OpenMapsLockedMapsAndTheLockedMapsPreview) {
  // The highest level is in map 3.
  MapManager& mm = Maps();
  mm.FinishLevel(1, 3);
  mm.FinishLevel(2, 2);
  mm.FinishLevel(FirstLevelOfMap(2), 1);
  Boot(FirstLevelOfMap(3) + 6, 3);
  MapUI* ui = OpenMap();
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->maps.size(), 21u);
  EXPECT_EQ(Text(ui->currentLevelNameText), "3-7");
  EXPECT_EQ(Text(ui->allStarText), "5");
  for (int i = 0; i < 21; ++i) {
    EachMapUI* m = ui->Map(i);
    bool open = i < 3;
    EXPECT_EQ(m->mapID, i + 1);
    EXPECT_EQ(m->unlocked(), open) << "map " << i + 1;
    EXPECT_EQ(Shown(m->lockObj), !open) << "map " << i + 1;
    EXPECT_EQ(Shown(m->unlockObj), open) << "map " << i + 1;
    EXPECT_EQ(Shown(m->lockBtn), !open) << "map " << i + 1;
    EXPECT_EQ(Text(m->mapName), mm.MapName(i));
    EXPECT_EQ(m->mapName->text->color, open ? m->unlockTextColor : m->lockTextColor);
    EXPECT_EQ(Text(m->starText), open ? mm.StarStringWithMapID(i + 1) : "") << "map " << i + 1;
  }
  EXPECT_EQ(Text(ui->Map(0)->starText), "5/" + NoStars(1).substr(2));
  EXPECT_EQ(Text(ui->Map(1)->starText), "1/60");
  // The marker is on map 3 at once: its arrival was shown before.
  ASSERT_TRUE(Shown(ui->markObj));
  Vec2 mark = ui->Map(2)->currentMark->WorldPosition();
  EXPECT_NEAR(ui->markObj->WorldPosition().x, mark.x, 0.5f);
  EXPECT_NEAR(ui->markObj->WorldPosition().y, mark.y, 0.5f);
  harness->Step(2.f);
  EXPECT_TRUE(Themes().empty());
  Shot("map_screen.png");

  // Map 4 is below map 3 on the list, on screen; its lock opens the theme preview of map 4.
  ASSERT_TRUE(harness->TapNode(ui->Map(3)->node()));
  EXPECT_EQ(Themes(), std::vector<int32_t>{4});
  EXPECT_EQ(OpenList(), nullptr);
  CloseNewTheme();
  harness->Step(0.6f);
  // An open map's card opens its level list.
  ASSERT_TRUE(harness->TapNode(ui->Map(2)->node()));
  harness->Step(0.6f);
  ASSERT_NE(OpenList(), nullptr);
  EXPECT_EQ(OpenList()->mapID, 3);
}

TEST_F(MapScreenTest, ReachingANewMapMovesTheMarkerThenOffersItsTheme) {
  // Map 3 reached; the map screen last showed map 2. The level screen announces the new map and its
  // OK leads to the map screen.
  Boot(FirstLevelOfMap(3), 2);
  GameManager* gm = GameManager::instance();
  gm->GameStartMax();
  ASSERT_TRUE(harness->StepUntil([&] { return pm->FindOpen("Alert") != nullptr; }, 5.f));
  harness->Step(0.5f);
  Alert* alert = pm->FindOpen("Alert")->GetBehaviour<Alert>();
  ASSERT_TRUE(harness->TapNode(alert->okBtn.get()));
  EXPECT_FALSE(gm->gameUI);
  Node* map = pm->FindOpen("Map");
  ASSERT_NE(map, nullptr);
  MapUI* ui = map->GetBehaviour<MapUI>();
  harness->Step(0.6f);
  EXPECT_EQ(SettingsStore::GetInt(MapManager::kMaxMapKey, 1), 3);
  // The screen opened 0.6 s ago: the marker left map 2 at 0.2 s and is under way for another 0.6 s.
  Vec2 from = ui->Map(1)->currentMark->WorldPosition(), to = ui->Map(2)->currentMark->WorldPosition();
  Vec2 at = ui->markObj->WorldPosition();
  EXPECT_TRUE(ui->markerMoving());
  EXPECT_LT(at.y, from.y - 1.f);
  EXPECT_GT(at.y, to.y + 1.f);
  EXPECT_TRUE(Themes().empty());
  Shot("map_marker_moving.png");
  harness->Step(0.7f);
  EXPECT_FALSE(ui->markerMoving());
  EXPECT_NEAR(ui->markObj->WorldPosition().y, to.y, 0.5f);
  EXPECT_EQ(Themes(), std::vector<int32_t>{3});

  // Later openings place the marker on map 3 at once and offer nothing.
  CloseNewTheme();
  CloseMap();
  harness->Step(1.f);
  ASSERT_EQ(pm->FindOpen("Map"), nullptr);
  log->lines.clear();
  ShowMap();
  harness->Frame();
  ui = pm->FindOpen("Map")->GetBehaviour<MapUI>();
  EXPECT_FALSE(ui->markerMoving());
  EXPECT_NEAR(ui->markObj->WorldPosition().y, ui->Map(2)->currentMark->WorldPosition().y, 0.5f);
  harness->Step(2.f);
  EXPECT_TRUE(Themes().empty());
  EXPECT_EQ(SettingsStore::GetInt(MapManager::kMaxMapKey, 1), 3);
}

TEST_F(MapScreenTest, FirstMapPlacesTheMarkerWithoutCeremony) {
  Boot(3, 1);
  MapUI* ui = OpenMap();
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->markerMoving());
  EXPECT_NEAR(ui->markObj->WorldPosition().y, ui->Map(0)->currentMark->WorldPosition().y, 0.5f);
  harness->Step(2.f);
  EXPECT_TRUE(Themes().empty());
  EXPECT_EQ(SettingsStore::GetInt(MapManager::kMaxMapKey, 0), 1);
  // Map 1's shorter list.
  ASSERT_TRUE(harness->TapNode(ui->Map(0)->node()));
  harness->Step(0.6f);
  ASSERT_NE(OpenList(), nullptr);
  EXPECT_EQ(OpenList()->levelBtns.size(), Table().GetLevelData(1).size());
  Shot("level_list_map1.png");
}

TEST_F(MapScreenTest, LevelListShowsStarsAndLocksAndStartsAReachedLevel) {
  // Highest level: the third of map 2; its first two won with 3 and 1 stars.
  MapManager& mm = Maps();
  const int32_t first = FirstLevelOfMap(2);
  mm.FinishLevel(first, 3);
  mm.FinishLevel(first + 1, 1);
  Boot(first + 2, 2);
  MapUI* ui = OpenMap();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(harness->TapNode(ui->node()->Find("Bottom/NowBtn")));
  harness->Step(0.6f);
  LevelList* list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->mapID, 2);
  EXPECT_EQ(Text(list->levelProgress), "4/60");
  ASSERT_EQ(list->levelBtns.size(), 20u);
  struct Row {
    size_t index;
    bool locked;
    int stars;
  };
  for (const Row& r :
       {Row{0, false, 3}, Row{1, false, 1}, Row{2, false, 0}, Row{3, true, 0}, Row{19, true, 0}}) {
    LevelBtn* b = list->Btn(r.index);
    EXPECT_EQ(b->levelID, first + static_cast<int32_t>(r.index));
    EXPECT_EQ(Text(b->levelText), std::to_string(r.index + 1));
    EXPECT_EQ(b->locked(), r.locked) << "button " << r.index;
    EXPECT_EQ(Shown(b->lockedUI), r.locked);
    EXPECT_EQ(Shown(b->unlockedUI), !r.locked);
    EXPECT_EQ(Shown(b->star1), r.stars >= 1) << "button " << r.index;
    EXPECT_EQ(Shown(b->star2), r.stars >= 2) << "button " << r.index;
    EXPECT_EQ(Shown(b->star3), r.stars >= 3) << "button " << r.index;
  }
  Shot("level_list.png");

  GameManager* gm = GameManager::instance();
  // A locked level does not start.
  harness->TapNode(list->Btn(3)->node());
  harness->Step(0.1f);
  EXPECT_FALSE(gm->gameUI);
  ASSERT_NE(OpenList(), nullptr);
  // Level 2-2 is replayed; the list and the map close.
  ASSERT_TRUE(harness->TapNode(list->Btn(1)->node()));
  EXPECT_EQ(gm->currentLevelID, first + 1);
  EXPECT_EQ(gm->maxLevelID, first + 2);
  EXPECT_TRUE(gm->gameUI);
  harness->Step(1.f);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(pm->FindOpen("Map"), nullptr);
  ASSERT_NE(BaseGamePlay::Find(), nullptr);
  EXPECT_EQ(mm.CurrentLevelTitle(), "2-2");
}

}  // namespace
}  // namespace tw
