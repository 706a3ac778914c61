// Start-up, the game controller's level counters, notices, thresholds, frame-rate check and the
// preparation of level layouts.
#include <fstream>

#include "app/game_runner.h"
#include "core/game_manager.h"
#include "core/game_progress_manager.h"
#include "platform/resources.h"
#include "progression/maps/map_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

using testing::GameTest;

TEST_F(GameTest, FirstStartWaitsForBarAndConfigurationThenShowsHome) {
  // Boot alone creates the GameManager, before any frame has run. Nothing is stored under
  // Level-Index here, so both counters read 1.
  Node* start = GameApp::Boot(harness->engine());
  ASSERT_NE(start, nullptr);
  GameManager* gm = GameManager::instance();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->maxLevelID, 1);
  EXPECT_EQ(gm->currentLevelID, 1);
  Node* loading = harness->Find("LoadingCanvas/Loading");
  ASSERT_NE(loading, nullptr);
  // The refused configuration request answers at once; the bar still takes its full second.
  harness->Frame();  // the fetch starts here
  ASSERT_TRUE(AwaitConfigReply());
  // The reply is in by now, so only the bar can still hold the loading screen. 0.88 stays short of
  // its full second and leaves room for the frames already run.
  harness->Step(0.88f);
  EXPECT_TRUE(loading->activeSelf());
  // The 5 only bounds the wait: a start that never reaches home fails here instead of stepping on
  // for ever.
  ASSERT_TRUE(harness->StepUntil([&] { return !loading->activeSelf(); }, 5.f));
  EXPECT_TRUE(harness->Find("Canvas/Home")->activeInHierarchy());
}

TEST_F(GameTest, StoredLevelIndexSetsBothCounters) {
  // The key has to be stored before BootToHome, because start-up is when the counters take their
  // value from it.
  SettingsStore::SetInt("Level-Index", 9);
  BootToHome();
  EXPECT_EQ(GameManager::instance()->maxLevelID, 9);
  EXPECT_EQ(GameManager::instance()->currentLevelID, 9);
}

TEST_F(GameTest, FinishGameAdvancesCountersOnlyPastTheHighest) {
  BootToHome();
  GameManager* gm = GameManager::instance();
  // Set back to 0 for each case, so the expected number is that of one FinishGame call and not a
  // running total.
  int raised = 0;
  auto sub = GameManager::OnMaxLevelChange.Add([&] { ++raised; });
  struct Case {
    int maxLevel, current, wantMax, wantCurrent, wantRaised;
  } cases[] = {
      {9, 5, 9, 6, 0},    // a replay moves on but leaves the highest alone
      {9, 9, 10, 10, 1},  // the highest grows and is stored
  };
  for (auto& c : cases) {
    raised = 0;
    // All three pieces of state are set by hand, because FinishGame changes them: after the first
    // row the current level is 6, and the second row needs it at 9 again.
    gm->maxLevelID = c.maxLevel;
    gm->currentLevelID = c.current;
    SettingsStore::SetInt("Level-Index", c.maxLevel);
    gm->FinishGame();
    EXPECT_EQ(gm->maxLevelID, c.wantMax);
    EXPECT_EQ(gm->currentLevelID, c.wantCurrent);
    // A replay of level 5 must leave the stored 9 alone, while finishing level 9 stores 10. The
    // default of 1 matches neither, so a missing key fails too.
    EXPECT_EQ(SettingsStore::GetInt("Level-Index", 1), c.wantMax);
    EXPECT_EQ(raised, c.wantRaised);
  }
  // The last level of the table: the counters stay on it.
  int last = MapManager::instance().LevelCount();
  // With an empty table the counters would be set to 0 and the checks below would say nothing
  // about a last level.
  ASSERT_GT(last, 0);
  gm->maxLevelID = gm->currentLevelID = last;
  gm->FinishGame();
  EXPECT_EQ(gm->currentLevelID, last);
  EXPECT_EQ(gm->maxLevelID, last);
}

TEST_F(GameTest, UnlockNoticesComeOnePerReturnHome) {
  BootToHome();
  GameManager* gm = GameManager::instance();
  // Level 40 is past all three gates (16, 26, 36), so three notices are due at once. Each return
  // home moves the stored number on by one, and the fourth call shows that it stops at 3.
  gm->maxLevelID = 40;
  SettingsStore::SetInt(GameManager::key, 0);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    gm->PauseBackHome();
    seen.push_back(SettingsStore::GetInt(GameManager::key, 0));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 3}));
  struct {
    int level;
    bool battle, quick, luck;
  } gates[] = {
      {15, false, false, false}, {16, true, false, false}, {26, true, true, false}, {36, true, true, true}};
  // Only maxLevelID changes between the rows, so the gates follow the highest level reached: 15
  // opens nothing, 16 battle, 26 adds quick and 36 adds luck.
  for (auto& g : gates) {
    gm->maxLevelID = g.level;
    EXPECT_EQ(gm->CanPlayBattle(), g.battle) << g.level;
    EXPECT_EQ(gm->CanPlayQuick(), g.quick) << g.level;
    EXPECT_EQ(gm->CanPlayLuck(), g.luck) << g.level;
  }
}

TEST_F(GameTest, FrameRateCheckMarksSlowPhonesOnceAndBoardScale) {
  // The two rates sit on either side of the limit: 49.9 counts as slow, 50 itself does not.
  for (auto [fps, slow] : {std::pair{49.9f, true}, std::pair{50.f, false}}) {
    // A new manager for each rate, because the samples and finishCheck of the first would carry
    // over into the second.
    GameManager gm;
    // One window of exactly one second at the given rate.
    for (int i = 0; i < static_cast<int>(fps * 10.5f); ++i) gm.SampleFrame(1.f / fps);
    // The loop feeds about 10.5 seconds: 525 frames of 0.02 s at 50, 523 frames at 49.9. The check
    // asks for 9 or more, not an exact count, because rounded frame times may close a window a
    // frame late.
    ASSERT_GE(gm.fpsList.size(), 9u);
    size_t samples = gm.fpsList.size();
    gm.CheckFPS();
    EXPECT_EQ(gm.isLowPhone, slow) << fps;
    EXPECT_TRUE(gm.finishCheck);
    // A frame of 5 seconds outlasts a one-second window, so the list would grow here if CheckFPS
    // had not ended the sampling.
    gm.SampleFrame(5.f);
    EXPECT_EQ(gm.fpsList.size(), samples);  // sampling has stopped
  }
  // Without a single sample there is nothing to judge by, and the phone is not marked slow.
  GameManager none;
  none.CheckFPS();
  EXPECT_FALSE(none.isLowPhone);
  // Both results are a usable width over 916. A screen 1920 high uses the full 1080 (about 1.179),
  // one 1600 high only 960 (about 1.048), so a shorter screen shrinks the board.
  EXPECT_NEAR(GameManager::ComputeBoardScale(1.f, 1080, 1920), 1080.f / 916.f, 1e-4f);
  EXPECT_NEAR(GameManager::ComputeBoardScale(1.f, 1080, 1600), 960.f / 916.f, 1e-4f);
}

// Runs the level code on a small data folder of its own. Levels 1 and 2 share layout 1, so any
// difference between their results comes from the level number; levels 3, 4 and 5 point to layouts
// 7, 8 and 9, which cannot be used.
class LayoutFilesTest : public GameTest {
 protected:
  void SetUp() override {
    // The base class comes first: dir, used on the next line, belongs to it.
    GameTest::SetUp();
    data = dir.path() + "/data";
    std::filesystem::create_directories(data + "/Levels");
    Write(
        "Level.json",
        R"([{"ID":1,"MapID":1,"LevelID":1,"Map":1,"Difficulty":3,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
                           {"ID":2,"MapID":1,"LevelID":2,"Map":1,"Difficulty":3,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
                           {"ID":3,"MapID":1,"LevelID":3,"Map":7,"Difficulty":3,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
                           {"ID":4,"MapID":1,"LevelID":4,"Map":8,"Difficulty":3,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
                           {"ID":5,"MapID":1,"LevelID":5,"Map":9,"Difficulty":3,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0}])");
    // 4 tiles: the first entry goes; the rest keeps file order on level 1 only.
    Write("Levels/1.json", R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0],[0,100,0],[-100,49,0],[26,-26,0]]}]})");
    // 7 is not JSON at all, 8 is JSON with a tile of two numbers instead of three, and 9 is left
    // unwritten on purpose for level 5.
    Write("Levels/7.json", "this is not a layout");
    Write("Levels/8.json", R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0]]}]})");
    // Level.json has to be written and the folder set before InitLevelDifficultyData, which builds
    // the level table from them.
    Resources::SetDataDir(data);
    MapManager::instance().InitLevelDifficultyData();
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends. It
  // creates no folders: Levels has to exist before a name below it is written.
  void Write(const std::string& name, const std::string& text) { std::ofstream(data + "/" + name) << text; }
  std::string data;
};

TEST_F(LayoutFilesTest, LevelOneKeepsFileOrderOthersAreSortedAndSnapped) {
  GameManager* gm = GameManager::instance();
  gm->currentLevelID = 1;
  auto first = GameProgressManager::instance().GetNowLevelData();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->l[0].t, (std::vector<std::vector<int32_t>>{{0, 100, 0}, {-100, 49, 0}, {26, -26, 0}}));
  gm->currentLevelID = 2;
  auto second = GameProgressManager::instance().GetNowLevelData();
  ASSERT_TRUE(second);
  // Same file as level 1, but each number goes to the nearest multiple of 50 (49 to 50, 26 to 50,
  // -26 to -50) and the tiles come out in rising order of their first number.
  EXPECT_EQ(second->l[0].t, (std::vector<std::vector<int32_t>>{{-100, 50, 0}, {0, 100, 0}, {50, -50, 0}}));
}

TEST_F(LayoutFilesTest, BrokenLayoutsAreRefusedWithOneErrorLine) {
  testing::LogCapture log;
  auto& errors = log.errors;
  GameManager* gm = GameManager::instance();
  for (int level : {3, 4, 5}) {
    // Cleared for each level, so one error line is required from every broken layout and not one
    // in total.
    errors.clear();
    gm->currentLevelID = level;
    EXPECT_FALSE(GameProgressManager::instance().GetNowLevelData()) << level;
    ASSERT_EQ(errors.size(), 1u) << level;
  }
  // Only the line of level 5 is left after the loop. It names the layout file, 9, and not the
  // level.
  EXPECT_NE(errors[0].find("Levels/9"), std::string::npos);
}

TEST(GameOptionsTest, FlagsParseAndBadOnesAreRefused) {
  GameOptions o;
  std::string err;
  ASSERT_TRUE(ParseGameOptions(
      {"--headless", "--fast", "--seconds", "2.5", "--seed", "42", "--start-level", "5", "--screenshot",
       "a.png", "--data-dir", "/tmp/x", "--autoplay", "--now", "2027-03-28 23:59:50"},
      o, err))
      << err;
  EXPECT_TRUE(o.headless && o.fast && o.autoplay);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(*o.seed, 42u);
  EXPECT_EQ(o.startLevel, 5);
  ASSERT_TRUE(o.now);
  EXPECT_EQ(o.now->ToString(), "2027-03-28 23:59:50");
  // The first entry spells out its type because nested braces alone give the list no element type
  // to deduce. --fast is refused on its own, though it passes above beside --headless and
  // --seconds. 2027 is no leap year, so its 29 February does not exist, and a date without a time
  // is refused as well.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--seconds"},
                                       {"--seconds", "soon"},
                                       {"--seed", "-1"},
                                       {"--start-level", "0"},
                                       {"--fast"},
                                       {"--what"},
                                       {"--now"},
                                       {"--now", "2027-03-28"},
                                       {"--now", "2027-02-29 10:00:00"}}) {
    // New options for each case, so no value parsed earlier carries over.
    GameOptions b;
    EXPECT_FALSE(ParseGameOptions(bad, b, err)) << bad[0];
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
}  // namespace tw
