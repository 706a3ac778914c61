// Backgrounds and tile skins: the stored choices and their checks, and the skin screens through taps.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "platform/ads_sandbox.h"
#include "player/theme_manager.h"
#include "progression/maps/map_manager.h"
#include "services/max_ad_manager.h"
#include "shell/home/home_ui.h"
#include "shell/home/skin_list.h"
#include "shell/ui/pop_up_manager.h"
#include "support/fake_map_progress.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Checks the chosen background and tile skin twice over: in the manager with its stored settings,
// and through taps on the real screens. The record tests write settings, build a new manager and
// compare what it read, so the settings are what links one manager to the next. The screen tests
// boot the game, choose or unlock in the list, and follow the choice to the home page and the
// board. Backgrounds 0 to 20 belong to maps 1 to 21, and 21 to 29 are the default and tile-skin
// ones.
class ThemeRecordTest : public testing::GameTest {
 protected:
  void TearDown() override {
    // The fake map progress goes first, while the game it was put into still stands.
    maps.reset();
    GameTest::TearDown();
  }
  // Empty until a test needs it, so the checks before that run on the real map progress.
  std::optional<testing::FakeMapProgress> maps;
  // A fresh manager reading what the settings hold now.
  ThemeManager& Fresh() {
    // Earlier managers end here, so references and pointers to them must be taken again from the
    // result. The stored settings stay.
    Singletons::ResetAll();
    ThemeManager& tm = ThemeManager::instance();
    tm.Init();
    return tm;
  }
};

TEST_F(ThemeRecordTest, ChoicesAreStoredAndUnlockRulesFollowTheMaps) {
  // A pointer, so that it can be moved to the new manager after each call of Fresh.
  ThemeManager* tm = &Fresh();
  // Fresh install: the default background everywhere, the first tile skin.
  EXPECT_EQ(tm->currentSkinIndex, 21);
  EXPECT_EQ(tm->CurrentSkin(), tm->skins[21]);
  EXPECT_EQ(tm->CurrentPlayUISkin(), tm->skins[21]);
  EXPECT_EQ(tm->currentChessSkinIndex, 0);
  EXPECT_GE(tm->skins.size(), 30u);
  ASSERT_EQ(tm->allChessSprite.size(), 9u);
  for (const auto& skin : tm->allChessSprite) {
    EXPECT_EQ(skin.size(), tm->allChessSprite[0].size()) << "a level deals the same kinds in every skin";
    // A set drops repeats, so equal sizes mean that no picture occurs twice.
    EXPECT_EQ(std::set<std::string>(skin.begin(), skin.end()).size(), skin.size()) << "a picture twice";
  }
  // "Map-Skin" alone does not change the level screen until a first choice was made.
  SettingsStore::SetInt("Map-Skin", 3);
  tm = &Fresh();
  EXPECT_EQ(tm->CurrentSkin(), tm->skins[3]);
  EXPECT_EQ(tm->CurrentPlayUISkin(), tm->skins[21]);

  int skinNotices = 0, chessNotices = 0;
  // Kept in variables so that both last to the end of the test. They are declared after the
  // counters they write to and therefore destroyed before them.
  Subscription s1 = ThemeManager::OnSkinUpdated.Add([&] { ++skinNotices; });
  Subscription s2 = ThemeManager::OnChessSkinUpdated.Add([&] { ++chessNotices; });
  tm->ChooseChessSkin(3);
  // A tile skin brings its own background along: skin 3 gives 21 + 3 = 24.
  EXPECT_EQ(tm->currentSkinIndex, 24);
  EXPECT_EQ(SettingsStore::GetInt("Map-Skin"), 24);
  EXPECT_EQ(SettingsStore::GetInt("now-chess-skin-key"), 3);
  // The mark of a first choice. From here on the level screen follows the chosen background
  // instead of staying at 21.
  EXPECT_EQ(SettingsStore::GetInt("NoFirstSkinKey"), 1);
  EXPECT_EQ(tm->CurrentPlayUISkin(), tm->skins[24]);
  // Compares addresses: the manager hands out the list's own entry, not a copy.
  EXPECT_EQ(&tm->CurrentChessSkin(), &tm->allChessSprite[3]);
  // The background changed as a side effect of the tile skin, yet each kind of notice comes just
  // once.
  EXPECT_EQ(skinNotices, 1);
  EXPECT_EQ(chessNotices, 1);
  tm->ChooseChessSkin(0);
  // Tile skin 0 is the exception to the sum above: it goes with background 0, not 21.
  EXPECT_EQ(tm->currentSkinIndex, 0);

  // A player on map 4: backgrounds 0-3 open with the maps, 4-20 locked until a video unlocks them.
  maps.emplace().openMaps = 3 + 1;
  tm->UnlockSkin(5);
  tm->UnlockSkin(9);
  EXPECT_EQ(SettingsStore::GetString("Unlock-Skin-Key"), "5-9");
  // With four maps open, index 3 is the last one opened by a map; 5 and 9 come from the unlocks,
  // and those above 20 need none.
  for (int32_t i = 0; i < 30; ++i)
    EXPECT_EQ(tm->IsSkinUnlock(i), i <= 3 || i == 5 || i == 9 || i > 20) << "background " << i;
  tm = &Fresh();
  EXPECT_EQ(tm->unlockedSkinIndex, (std::vector<int32_t>{5, 9}));

  // Numbers past the pictures are refused, and nothing is stored.
  testing::LogCapture log;
  // 30 and 9 are the first numbers past the ends, as backgrounds run from 0 to 29 and tile skins
  // from 0 to 8.
  tm->ChooseSkin(30);
  tm->ChooseChessSkin(9);
  tm->UnlockSkin(-1);
  EXPECT_EQ(log.errors.size(), 3u);
  // Still the 0 that came with tile skin 0, so the refused 30 was not written.
  EXPECT_EQ(SettingsStore::GetInt("Map-Skin"), 0);
  EXPECT_EQ(SettingsStore::GetInt("now-chess-skin-key"), 0);
  EXPECT_EQ(SettingsStore::GetString("Unlock-Skin-Key"), "5-9");
}

// Each case writes all three settings, so nothing carries over from the case before.
TEST_F(ThemeRecordTest, BadStoredNumbersFallBackWithOneErrorEach) {
  struct Case {
    const char* what;
    int32_t mapSkin, chessSkin;
    const char* unlocked;
    int32_t wantSkin, wantChess;
    std::vector<int32_t> wantUnlocked;
    size_t errors;
  };
  // The list is cut at each dash. In the long one 5, 7 and 3 survive; x, the empty part, 40, 2a
  // and the 4 with a space before it are dropped, with one error for the whole list. An empty
  // string is no error, but a lone dash is, as it leaves only empty parts.
  const Case cases[] = {
      {"all good", 24, 3, "5-9", 24, 3, {5, 9}, 0},
      {"background past the pictures", 30, 0, "", 21, 0, {}, 1},
      {"negative background", -1, 0, "", 21, 0, {}, 1},
      {"tile skin past the skins", 21, 9, "", 21, 0, {}, 1},
      {"negative tile skin", 21, -4, "", 21, 0, {}, 1},
      {"bad parts of the list", 21, 0, "5-x-7--40-3-2a- 4", 21, 0, {5, 7, 3}, 1},
      {"nothing readable", 21, 0, "-", 21, 0, {}, 1},
  };
  for (const Case& c : cases) {
    SettingsStore::SetInt("Map-Skin", c.mapSkin);
    SettingsStore::SetInt("now-chess-skin-key", c.chessSkin);
    SettingsStore::SetString("Unlock-Skin-Key", c.unlocked);
    // Made before the manager, whose reading of the settings logs the errors, and anew for each
    // case so that the count starts at zero.
    testing::LogCapture log;
    ThemeManager& tm = Fresh();
    EXPECT_EQ(tm.currentSkinIndex, c.wantSkin) << c.what;
    EXPECT_EQ(tm.currentChessSkinIndex, c.wantChess) << c.what;
    EXPECT_EQ(tm.unlockedSkinIndex, c.wantUnlocked) << c.what;
    EXPECT_EQ(log.errors.size(), c.errors) << c.what;
    // Whatever was stored, the current choices must lead to real pictures.
    EXPECT_FALSE(tm.CurrentSkin().empty());
    EXPECT_FALSE(tm.CurrentChessSkin().empty());
  }
}

// The skin screens on the real game, through taps.
class SkinScreenTest : public testing::GameTest {
 protected:
  SkinScreenTest() : GameTest(true) {}
  void SetUp() override {
    GameTest::SetUp();
    SettingsStore::SetInt("Help-", 5);
    // Stored before the boot. At this level the player is still in map 1, which the lock checks
    // rely on.
    SettingsStore::SetInt("Level-Index", 3);
    InstallTestAds(1);
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
  }
  // Gives null when the button cannot be tapped or the list did not open, so callers must check
  // before use.
  SkinList* OpenList() {
    HomeUI* home = HomeUI::Find();
    EXPECT_NE(home, nullptr);
    if (!home || !harness->TapNode(home->skinBtn.get())) return nullptr;
    harness->Step(0.6f);
    Node* n = pm->FindOpen("SkinList");
    return n ? n->GetBehaviour<SkinList>() : nullptr;
  }
  PopUpManager* pm = nullptr;
};

TEST_F(SkinScreenTest, TileSkinThreeDressesTheBoardAndTheTray) {
  SkinList* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->chessSkins.size(), 9u);
  // Nothing was chosen yet, so the first tile skin carries the mark.
  EXPECT_TRUE(list->ChessItem(0)->selectedBg->activeSelf());
  Shot("skin_list_tiles.png");
  ASSERT_TRUE(harness->TapNode(list->ChessItem(3)->node()));
  EXPECT_TRUE(list->ChessItem(3)->selectedBg->activeSelf());
  EXPECT_FALSE(list->ChessItem(0)->selectedBg->activeSelf());
  ASSERT_TRUE(harness->TapNode(list->bgButton.get()));
  EXPECT_TRUE(list->bgView->activeSelf());
  EXPECT_FALSE(list->chessView->activeSelf());
  // The default and tile-skin backgrounds lead the list; the chosen one (24) is marked.
  Node* grid = list->bgLayoutGroup.get();
  ASSERT_EQ(grid->children().size(), 30u);
  // The nine backgrounds 21 to 29 come first and 0 to 20 follow, which puts Bg0 at place 9. BgItem
  // takes the background's number, not its place in the grid.
  EXPECT_EQ(grid->children()[0]->name, "Bg21");
  EXPECT_EQ(grid->children()[9]->name, "Bg0");
  EXPECT_TRUE(list->BgItem(24)->selectedBg->activeSelf());
  EXPECT_FALSE(list->BgItem(0)->lockedImg->activeSelf());  // map 1's, open
  EXPECT_TRUE(list->BgItem(1)->lockedImg->activeSelf());   // map 2's, not reached
  EXPECT_TRUE(list->BgItem(7)->lockedImg->activeSelf());   // map 8's, locked
  Shot("skin_list_backgrounds.png");
  ASSERT_TRUE(harness->TapNode(list->node()->Find("CloseBtn")));
  harness->Step(0.6f);
  EXPECT_EQ(pm->FindOpen("SkinList"), nullptr);
  EXPECT_EQ(HomeUI::Find()->bg->picture->sprite, "skins/bg_24.png");

  ASSERT_TRUE(harness->TapNode(HomeUI::Find()->playBtn.get()));
  ASSERT_TRUE(harness->StepUntil(
      [] {
        // The board may exist before its tiles do, and tiles may still be flying in; the checks
        // need all of them dealt and at rest.
        GameBoardBuilder* b = GameBoardBuilder::Find();
        return b && !b->arriving() && !b->allChessObjs().empty();
      },
      10));
  const auto& skin3 = ThemeManager::instance().allChessSprite[3];
  auto inSkin3 = [&](ChessItem* c) {
    return std::find(skin3.begin(), skin3.end(), c->picture->picture->sprite) != skin3.end();
  };
  GameBoardBuilder* board = GameBoardBuilder::Find();
  for (ChessItem* c : board->allChessObjs()) EXPECT_TRUE(inSkin3(c)) << c->picture->picture->sprite;
  // A tile tapped into the tray keeps its picture there.
  ChessItem* open = nullptr;
  // Keeps the last tile without an active cover; any such tile would do, since it only has to be
  // open to a tap.
  for (ChessItem* c : board->allChessObjs())
    if (!c->cover->activeSelf()) open = c;
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(harness->TapNode(open->node()));
  // Gives the tile time to reach the tray.
  harness->Step(1.f);
  GameBufferManager* tray = GameBufferManager::Find();
  ASSERT_NE(tray, nullptr);
  // Checked first, because the loop below would pass on an empty tray without testing anything.
  ASSERT_FALSE(tray->chessList().empty());
  for (ChessItem* c : tray->chessList()) EXPECT_TRUE(inSkin3(c));
  Shot("level_in_skin3.png");
}

TEST_F(SkinScreenTest, ARewardedVideoUnlocksABackgroundShownBehindHome) {
  SkinList* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(harness->TapNode(list->bgButton.get()));
  // Background 5 is the one of map 6, the number the card must show.
  SkinListItem* item = list->BgItem(5);
  ASSERT_TRUE(item->lockedImg->activeSelf());
  ASSERT_TRUE(harness->TapNode(item->node()));
  harness->Step(0.6f);
  Node* card = pm->FindOpen("UnlockSkin");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetBehaviour<UnlockSkinUI>()->mapID, 6);
  Shot("unlock_skin.png");
  ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 70.f));
  ASSERT_TRUE(harness->TapNode(card->Find("UnlockBtn")));
  // The kind of reward is set when the video starts, so it can be read before the video is closed.
  EXPECT_EQ(MaxRewardedAd::instance().reward, RewardedAdReward::UnlockSkin);
  harness->Step(2.1f);
  ASSERT_NE(sandbox->FullScreenAd(), nullptr);
  ASSERT_TRUE(harness->TapNode(sandbox->CloseButton()));
  harness->Step(0.6f);
  EXPECT_EQ(pm->FindOpen("UnlockSkin"), nullptr);
  // The list stayed open under the card, so the item found earlier can still be used.
  EXPECT_FALSE(item->lockedImg->activeSelf());
  // The video does not just unlock the background but also chooses it.
  EXPECT_TRUE(item->selectedBg->activeSelf());
  EXPECT_EQ(SettingsStore::GetString("Unlock-Skin-Key"), "5");
  CloseSkinList();
  harness->Step(0.6f);
  EXPECT_EQ(HomeUI::Find()->bg->picture->sprite, "skins/bg_5.png");
  Shot("home_background_5.png");
}

TEST_F(SkinScreenTest, NewThemeOffersAnOpenMapAndOnlyShowsALockedOne) {
  // Takes a map number, counted from 1, while pictures count from 0: map 1 shows bg_0 and map 9
  // below shows bg_8.
  ShowNewTheme(1);
  harness->Step(0.6f);
  NewTheme* card = pm->FindOpen("NewTheme")->GetBehaviour<NewTheme>();
  EXPECT_EQ(card->skinImage->picture->sprite, "skins/bg_0.png");
  EXPECT_TRUE(card->applyButton->activeSelf());
  Shot("new_theme.png");
  ASSERT_TRUE(harness->TapNode(card->applyButton.get()));
  EXPECT_EQ(ThemeManager::instance().currentSkinIndex, 0);
  ASSERT_TRUE(GameManager::instance()->gameUI);
  harness->Step(1.f);
  EXPECT_EQ(pm->FindOpen("NewTheme"), nullptr);

  ShowNewTheme(9);
  harness->Step(0.6f);
  card = pm->FindOpen("NewTheme")->GetBehaviour<NewTheme>();
  EXPECT_EQ(card->skinImage->picture->sprite, "skins/bg_8.png");
  // A map not yet open gets neither button, so the card only shows the picture.
  EXPECT_FALSE(card->applyButton->activeSelf());
  EXPECT_FALSE(card->cancelButton->activeSelf());
  Shot("new_theme_locked.png");
}

}  // namespace
}  // namespace tw
