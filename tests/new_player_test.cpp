// A new player's first session on the shipped data, only through taps: loading, home, Play, the level-1
// lesson, the win screen, Next, the recall lesson of level 2; then the game is started again on the same
// data folder and lands on the home page at level 3 with the coins and stars kept.
#include <algorithm>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/guide_manager.h"
#include "platform/main_queue.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/qorv_coins_manager.h"
#include "progression/level_success.h"
#include "progression/maps/map_manager.h"
#include "shell/home/home_ui.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

class NewPlayerTest : public testing::GameTest {
 protected:
  NewPlayerTest() : GameTest(true) {}

  static GameBoardBuilder* Board() { return GameBoardBuilder::Find(); }
  static GameBufferManager* Tray() { return GameBufferManager::Find(); }
  static GuideManager* Guide() { return GuideManager::Current(); }
  static std::string Text(const NodeRef& n) { return n && n->text ? n->text->value : std::string(); }

  bool Tap(Node* n) { return harness->TapNode(n); }
  bool TapTile(int tile) { return Tap(Board()->Item(tile)->node()); }

  void WaitForBoard() {
    ASSERT_TRUE(harness->StepUntil(
        [] {
          return BaseGamePlay::Find() && BaseGamePlay::Find()->started() && Board() && !Board()->arriving();
        },
        10))
        << "the level never started";
  }
  // The bot's choices through real taps until the level ends.
  void PlayToWin() {
    for (int taps = 0; BaseGamePlay::Find()->isPlaying && taps < 300; ++taps) {
      int tile = AutoPlayer::ChooseTile();
      if (tile >= 0) {
        ASSERT_TRUE(TapTile(tile));
      }
      harness->Step(0.4f);
    }
    ASSERT_FALSE(BaseGamePlay::Find()->isPlaying);
  }
  LevelSuccess* WinScreen() {
    PopUpManager* pm = PopUpManager::instance();
    for (const char* name : {"LevelSuccess", "LevelSuccess2", "LevelSuccess3"})
      if (Node* n = pm->FindOpen(name)) return n->GetBehaviour<LevelSuccess>();
    return nullptr;
  }
  // Ends the process's game as a quit does and starts it again on the same data folder.
  void Relaunch() {
    GameApp::Shutdown();
    harness.reset();
    MainQueue::Drain();
    SettingsStore::Close();
    Templates::ClearCache();
    SettingsStore::Open(dir.path() + "/settings.db");
    harness = std::make_unique<Harness>(true);
  }
};

TEST_F(NewPlayerTest, FirstTwoLevelsThroughTapsAndBackLater) {
  BootToHome();
  HomeUI* home = HomeUI::Find();
  ASSERT_NE(home, nullptr);
  EXPECT_NE(Text(home->levelText).find("1-1"), std::string::npos) << Text(home->levelText);
  Shot("new_player_home.png");
  ASSERT_TRUE(Tap(home->playBtn.get()));
  WaitForBoard();
  EXPECT_EQ(GameManager::instance()->currentLevelID, 1);

  // Level 1: only the three highlighted tiles react.
  ASSERT_TRUE(harness->StepUntil([] { return Guide() && Guide()->isHelping(); }, 5));
  ASSERT_EQ(Guide()->tempCanTap.size(), 3u);
  std::vector<Node*> lesson;
  for (const NodeRef& r : Guide()->tempCanTap) lesson.push_back(r.get());
  for (int i : Board()->board.order()) {
    Node* n = Board()->Item(i)->node();
    if (std::find(lesson.begin(), lesson.end(), n) != lesson.end() || !Board()->board.able(i)) continue;
    Tap(n);
    harness->Step(0.5f);
    EXPECT_EQ(Tray()->tray.Count(), 0) << "a tile outside the lesson moved";
    break;
  }
  Shot("new_player_lesson1.png");
  for (Node* n : lesson) {
    ASSERT_TRUE(Tap(n));
    harness->Step(0.6f);
  }
  ASSERT_TRUE(harness->StepUntil([] { return !Guide() || !Guide()->isHelping(); }, 5));
  PlayToWin();

  // The win screen with its stars and coins, then Next.
  LevelSuccess* win = nullptr;
  ASSERT_TRUE(harness->StepUntil([&] { return (win = WinScreen()) && win->buttonsShown(); }, 10));
  EXPECT_EQ(MapManager::instance().GetStar(1), 3);
  EXPECT_GT(win->paidCoins(), 0);
  EXPECT_NE(Text(win->coinText).find(std::to_string(win->paidCoins())), std::string::npos)
      << Text(win->coinText);
  harness->Step(1.0f);  // the buttons fade in
  Shot("new_player_win.png");
  ASSERT_TRUE(Tap(win->nextBtn.get()));
  WaitForBoard();
  EXPECT_EQ(GameManager::instance()->currentLevelID, 2);

  // Level 2: after the first tap the recall lesson points at the recall button.
  std::vector<int> open;
  for (int i : Board()->board.order())
    if (Board()->board.able(i)) open.push_back(i);
  ASSERT_FALSE(open.empty());
  ASSERT_TRUE(TapTile(open.front()));
  ASSERT_TRUE(harness->StepUntil([] { return Guide() && Guide()->isHelping(); }, 5));
  Node* recall = BaseGamePlay::Find()->ui()->recallBtn.get();
  EXPECT_EQ(GuideManager::AnyLessonTarget(), recall);
  Shot("new_player_lesson2.png");
  ASSERT_TRUE(Tap(recall));
  harness->Step(1.2f);
  EXPECT_FALSE(Guide() && Guide()->isHelping());
  PlayToWin();
  ASSERT_TRUE(harness->StepUntil([&] { return (win = WinScreen()) && win->buttonsShown(); }, 10));
  const int32_t coins = QORVCoinsManager::instance().Coins();
  const int32_t stars = MapManager::instance().AllStarCount();
  EXPECT_GE(stars, 4);

  // Later: the game starts again on the same data folder.
  Relaunch();
  BootToHome();
  home = HomeUI::Find();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->node()->activeInHierarchy());
  EXPECT_EQ(GameManager::instance()->maxLevelID, 3);
  EXPECT_NE(Text(home->levelText).find("1-3"), std::string::npos) << Text(home->levelText);
  EXPECT_EQ(QORVCoinsManager::instance().Coins(), coins);
  EXPECT_EQ(MapManager::instance().AllStarCount(), stars);
  Shot("new_player_back_later.png");
}

// The bot of --autoplay carries a new player on by itself: Play, the lessons, Next on every win screen,
// the map-2 pointer on the home page, one report line per level.
TEST_F(NewPlayerTest, AutoplayGoesOnThroughTheScreensFromAFreshStart) {
  BootToHome();
  std::vector<std::string> lines;
  AutoPlayer* bot = AutoPlayer::instance();
  ASSERT_NE(bot, nullptr);
  bot->report = [&](const std::string& line) { lines.push_back(line); };
  ASSERT_TRUE(harness->StepUntil([&] { return lines.size() >= 12; }, 600, 1.f / 30));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "level " + std::to_string(i + 1) + " won");
  EXPECT_EQ(GuideManager::MaxHelpFinishIndex(), 5);
  EXPECT_EQ(SettingsStore::GetInt("Max-Map", 1), 2) << "the map screen was reached through the home pointer";
}

}  // namespace
}  // namespace tw
