// The win, loss, chest and pause screens over a real level screen, driven by taps: stars and coins of a
// win, the chest every 20 stars with the surplus carried over, the first chest, revive and restart, the
// pause buttons, and a chest that stays usable when a video ends without a reward.
#include <algorithm>

#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/score_progress.h"
#include "platform/ads_sandbox.h"
#include "platform/main_queue.h"
#include "platform/sound.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/game_pause.h"
#include "progression/level_chest.h"
#include "progression/level_failed.h"
#include "progression/level_reward.h"
#include "progression/level_success.h"
#include "progression/maps/map_manager.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "services/game_config_key.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/home/skin_list.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"
#include "support/task_reports.h"

namespace tw {
namespace {

class ResultsTest : public testing::GameTest {
 protected:
  explicit ResultsTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    // Level 4 pays more than level 3, so that a win of 3 shows which row paid; 7 is the table's last.
    UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":3,"MapID":1,"LevelID":3,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":4,"MapID":1,"LevelID":4,"Map":2,"Difficulty":7,"BaseGold":40,"StarGold1":8,"StarGold2":16,"StarGold3":24},
      {"ID":5,"MapID":1,"LevelID":5,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":6,"MapID":1,"LevelID":6,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":7,"MapID":1,"LevelID":7,"Map":2,"Difficulty":7,"BaseGold":50,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
    SettingsStore::SetInt("Help-", 5);
    // No video fills until a test asks for one; the test ads count down two seconds.
    InstallTestAds(0);
    BootToHome();
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    EventManager::ClearSent();
  }
  void TearDown() override {
    GlobalConfig::instance().data.gameConfig = GameConfigModel{};
    GameTest::TearDown();
  }

  static GameManager* Gm() { return GameManager::instance(); }
  static BaseGamePlay* Play() { return BaseGamePlay::Find(); }
  static UserData& User() { return GameUserData::instance().data; }
  static int32_t Coins() { return QORVCoinsManager::instance().currentCoins; }

  // The star bar showing `stars` (it does not drain before the first triple), then the win.
  void Win(int stars) {
    ScoreProgress* bar = Play()->scoreProgress();
    bar->progress = stars == 0 ? 0.f : 0.25f * static_cast<float>(stars) + 0.01f;
    bar->RefreshUI();
    ASSERT_EQ(bar->GetSocre(), stars);
    Play()->OnGameOver(true);
    harness->Frame();
  }
  void Lose() {
    TapSevenKinds();
    harness->Step(0.8f);
    ASSERT_FALSE(Play()->isPlaying);
  }
  LevelSuccess* WinScreen() { return Open<LevelSuccess>(PopUpManager::PopUpNameOf<LevelSuccess>()); }
  LevelFailed* LossScreen() { return Open<LevelFailed>(PopUpManager::PopUpNameOf<LevelFailed>()); }
  LevelReward* ChestScreen() { return Open<LevelReward>("LevelReward"); }
  GamePause* PauseScreen() { return Open<GamePause>("GamePause"); }
  static std::string Text(const NodeRef& ref) { return ref && ref->text ? ref->text->value : "<missing>"; }
  bool Tap(const NodeRef& ref) { return harness->TapNode(ref.get()); }
  std::string LevelOf(const std::string& name) const {
    for (auto it = EventManager::Sent().rbegin(); it != EventManager::Sent().rend(); ++it)
      if (it->name == name) return it->params.value("level", "<none>");
    return "<not sent>";
  }
  // Wins with 3 stars at 18 on the chest bar and waits for the chest to open.
  LevelReward* WinIntoTheChest() {
    GameUserData::instance().SetRewardProgress(18);
    StartLevel(3);
    Win(3);
    harness->Step(5.f);
    LevelReward* chest = ChestScreen();
    if (chest) harness->Step(LevelReward::kButtonsAfter + 0.5f);
    return chest;
  }
  static RewardedAdReward Asked() { return MaxRewardedAd::instance().reward; }
  // The test ad's close control, through the real taps.
  void CloseAd() {
    ASSERT_NE(sandbox->FullScreenAd(), nullptr);
    ASSERT_TRUE(harness->TapNode(sandbox->CloseButton()));
    harness->Frame();
    EXPECT_EQ(sandbox->FullScreenAd(), nullptr);
  }
  void WatchAd() {
    harness->Step(2.1f);
    EXPECT_EQ(sandbox->SecondsLeft(), 0.f);
    CloseAd();
  }

  PopUpManager* pm = nullptr;
};

TEST_F(ResultsTest, WinStoresStarsPaysItsOwnRowAndFillsTheChestBar) {
  struct Case {
    int level, stars, progressBefore;
    int coins, progressAfter;
    int nextLevel;
  };
  const Case cases[] = {
      {3, 0, 7, 20, 7, 4},  // no star: only the base, the bar stands still
      {3, 2, 7, 35, 9, 4},  // 20 + 5 + 10 from row 3, not row 4
      {4, 3, 0, 88, 3, 5},  // 40 + 8 + 16 + 24
      {7, 3, 5, 10, 8, 7},  // the table's last level pays the fixed 10 and stays the current level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " with " + std::to_string(c.stars) + " stars");
    GameUserData::instance().SetRewardProgress(c.progressBefore);
    testing::TaskReports reports;
    StartLevel(c.level);
    int32_t before = Coins();
    Win(c.stars);
    LevelSuccess* win = WinScreen();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->wonLevel(), c.level);
    EXPECT_EQ(MapManager::instance().GetStar(c.level), c.stars);
    EXPECT_EQ(Gm()->currentLevelID, c.nextLevel);
    EXPECT_EQ(testing::TaskReports::Of(12), c.stars);
    EXPECT_EQ(Coins() - before, c.coins);
    EXPECT_EQ(Text(win->coinText), "+" + std::to_string(c.coins));
    EXPECT_EQ(Text(win->progressText), std::to_string(c.progressBefore) + "/20");
    // Nothing to tap until the stars have flown to the chest and the bar has moved.
    EXPECT_FALSE(win->nextBtn->inputEnabled);
    harness->Step(c.stars == 0 ? 0.5f : 2.5f);
    EXPECT_TRUE(win->buttonsShown());
    EXPECT_EQ(Text(win->progressText), std::to_string(c.progressAfter) + "/20");
    EXPECT_EQ(User().rewardProgress, c.progressAfter);
    harness->Step(1.f);
    EXPECT_NEAR(win->progress2->picture->fillAmount, c.progressAfter / 20.f, 1e-4f);
    EXPECT_FLOAT_EQ(win->nextBtn->opacity, 1.f);
    EXPECT_FLOAT_EQ(win->homeBtn->opacity, 1.f);
    ASSERT_TRUE(Tap(win->homeBtn));
    harness->Step(0.5f);
  }
  // A better score is kept, a worse one is not.
  StartLevel(3);
  Win(1);
  EXPECT_EQ(MapManager::instance().GetStar(3), 2);
}

// The win is stored before it is told: when its event goes out (and the bot's line after it), the
// stars, the next level and the win's coins are already stored, so a kill right after them neither
// plays the level again nor sends its event twice.
TEST_F(ResultsTest, TheWinIsStoredBeforeItIsReported) {
  StartLevel(3);
  const int32_t coins = Coins();
  int sent = 0;
  const int sink = EventManager::AddSink([&](const TrackedEvent& e) {
    if (e.name != "level_completed") return;
    ++sent;
    EXPECT_EQ(e.params.value("level", ""), "3") << "the level just won";
    EXPECT_EQ(MapManager::instance().GetStar(3), 2);
    EXPECT_EQ(SettingsStore::GetInt("Level-Index", 0), 4);
    EXPECT_GT(Coins(), coins);
  });
  ScoreProgress* bar = Play()->scoreProgress();
  bar->progress = 0.51f;
  bar->RefreshUI();
  Play()->OnGameOver(true);  // no frame in between: the moment a kill could land
  EventManager::RemoveSink(sink);
  EXPECT_EQ(sent, 1);
  EventManager::ClearSent();
  EXPECT_EQ(BaseGamePlay::endedLevel, 3);
  Relaunch();
  BootToHome();
  EXPECT_EQ(Gm()->currentLevelID, 4) << "the next start plays on";
  EXPECT_EQ(MapManager::instance().GetStar(3), 2);
  int again = 0;
  for (const auto& e : EventManager::Sent()) again += e.name == "level_completed";
  EXPECT_EQ(again, 0);
}

// The player record is read as it stands: a chest bar count outside 0..19 reads as the nearest end
// (it overflowed the sum at INT32_MAX and showed a negative bar below 0).
TEST_F(ResultsTest, ChestBarCountOutsideTheBarReadsAsItsNearestEnd) {
  struct Case {
    int32_t stored;
    int stars;
    std::string shown;
    bool chest;
    int32_t after;
  };
  const Case cases[] = {{INT32_MAX, 1, "19/20", true, 0}, {-5, 2, "0/20", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    GameUserData::instance().SetRewardProgress(c.stored);
    StartLevel(3);
    Win(c.stars);
    ASSERT_NE(WinScreen(), nullptr);
    EXPECT_EQ(Text(WinScreen()->progressText), c.shown);
    harness->Step(5.f);
    EXPECT_EQ(ChestScreen() != nullptr, c.chest);
    EXPECT_EQ(User().rewardProgress, c.after);
    if (LevelReward* chest = ChestScreen()) {
      harness->Step(LevelReward::kButtonsAfter + 0.5f);
      ASSERT_TRUE(Tap(chest->collectBtn));
      harness->Step(3.f);
    } else {
      ASSERT_TRUE(Tap(WinScreen()->homeBtn));
      harness->Step(0.5f);
    }
  }
}

TEST_F(ResultsTest, VariantsOfTheWinScreen) {
  // The level-naming variant pays nothing and names the level after the one won.
  GlobalConfig::instance().data.gameConfig.level_success_type = 2;
  StartLevel(3);
  int32_t before = Coins();
  Win(3);
  LevelSuccess* win = WinScreen();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(PopUpManager::PopUpNameOf<LevelSuccess>(), "LevelSuccess3");
  EXPECT_EQ(Text(win->coinText), "Level 1-4");
  EXPECT_EQ(Coins(), before);
  EXPECT_FALSE(win->adBtn);
  harness->Step(3.f);
  EXPECT_TRUE(win->buttonsShown());
  EXPECT_EQ(User().rewardProgress, 3);
  ASSERT_TRUE(Tap(win->homeBtn));
  harness->Step(0.5f);

  // The variant with a medium rectangle: drawn smaller, the bar moves at once, the ad after 0.3 s.
  GlobalConfig::instance().data.gameConfig.level_success_type = 1;
  PopUpManager::UseTemplate<LevelSuccess>("LevelSuccess");
  sandbox->settings().fill = 1;
  MaxMrecAd::instance().Start();
  Gm()->maxLevelID = 8;  // the medium rectangle's first level
  const std::string mrec = GameConfigKey::MaxMrecAdUnitId();
  StartLevel(4);
  Win(2);
  win = WinScreen();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(PopUpManager::PopUpNameOf<LevelSuccess>(), "LevelSuccess2");
  EXPECT_FLOAT_EQ(win->node()->scale.x, 0.94f);
  EXPECT_TRUE(win->buttonsShown());
  EXPECT_EQ(User().rewardProgress, 5);
  EXPECT_EQ(sandbox->ShownView(mrec), nullptr);
  harness->Step(0.35f);
  EXPECT_NE(sandbox->ShownView(mrec), nullptr);
  ASSERT_TRUE(Tap(win->homeBtn));
  harness->Step(0.5f);
  EXPECT_EQ(sandbox->ShownView(mrec), nullptr) << "closing the screen hides it";
}

TEST_F(ResultsTest, NextPlaysTheLevelAfterTheOneWonAndHomeLeaves) {
  // An older level replayed: Next goes to the level after it, not to the highest.
  Gm()->maxLevelID = 6;
  StartLevel(2);
  Win(3);
  harness->Step(3.f);
  LevelSuccess* win = WinScreen();
  ASSERT_NE(win, nullptr);
  Node* oldScreen = Gm()->gameUI.get();
  ASSERT_TRUE(Tap(win->nextBtn));
  EXPECT_EQ(Gm()->currentLevelID, 3);
  EXPECT_EQ(Gm()->maxLevelID, 6);
  EXPECT_TRUE(Gm()->gameUI);
  EXPECT_NE(Gm()->gameUI.get(), oldScreen);
  EXPECT_EQ(LevelOf("level_completed_continue"), "2");
  // A second tap while the card leaves does nothing more.
  harness->TapNode(win->nextBtn.get());
  EXPECT_EQ(Count("level_completed_continue"), 1);
  harness->Step(0.5f);
  EXPECT_EQ(WinScreen(), nullptr);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));
  EXPECT_EQ(LevelOf("level_begin"), "3");

  Win(1);
  harness->Step(3.f);
  ASSERT_TRUE(Tap(WinScreen()->homeBtn));
  harness->Step(0.5f);
  EXPECT_FALSE(Gm()->gameUI);
  EXPECT_TRUE(Gm()->homeLayout->activeSelf());
  EXPECT_EQ(LevelOf("level_completed_home"), "3");
  EXPECT_EQ(WinScreen(), nullptr);
}

TEST_F(ResultsTest, VideoOfTheWinScreenPaysOnlyWhenGranted) {
  StartLevel(3);
  Win(3);
  harness->Step(3.f);
  LevelSuccess* win = WinScreen();
  ASSERT_TRUE(win && win->adBtn);
  int32_t before = Coins();
  ASSERT_TRUE(Tap(win->adBtn));
  EXPECT_EQ(LastToast(), "Loading ads");
  EXPECT_EQ(Coins(), before);
  EXPECT_TRUE(win->adBtn->activeSelf());

  LoadVideo();
  ASSERT_TRUE(Tap(win->adBtn));
  EXPECT_EQ(Asked(), RewardedAdReward::LevelSuccess);
  EXPECT_FALSE(Tap(win->nextBtn)) << "the test ad takes all input";
  harness->Step(1.f);
  EXPECT_EQ(Coins(), before);
  WatchAd();
  EXPECT_EQ(Coins(), before + 120);
  EXPECT_FALSE(win->adBtn->activeSelf());
}

TEST_F(ResultsTest, TwentiethStarOpensTheChestAndTheSurplusCarriesOver) {
  LevelReward* chest = WinIntoTheChest();
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(User().rewardProgress, 1);
  EXPECT_EQ(WinScreen(), nullptr);
  EXPECT_EQ(Count("open_chest"), 1);

  // The very first chest holds fixed contents.
  Treasure* t = chest->treasure;
  EXPECT_TRUE(t->revealed());
  EXPECT_EQ((std::vector<int>{t->recallCount, t->tipCount, t->exchangeCount, t->coinsCount}),
            (std::vector<int>{0, 2, 1, 44}));
  EXPECT_EQ(SettingsStore::GetInt(GameConfigKey::kFirstTreasure, 1), 0);
  EXPECT_FALSE(t->recallObj->activeSelf());
  EXPECT_EQ(Text(t->tipText), "x2");
  EXPECT_EQ(Text(t->exchangeText), "x1");
  EXPECT_EQ(Text(t->coinsText), "x44");

  int tips = User().autoTipCount, exchanges = User().exchangeCount, recalls = User().recallCount;
  int32_t coins = Coins();
  Node* oldScreen = Gm()->gameUI.get();
  ASSERT_TRUE(Tap(chest->collectBtn));
  EXPECT_EQ(User().autoTipCount, tips + 2);
  EXPECT_EQ(User().exchangeCount, exchanges + 1);
  EXPECT_EQ(User().recallCount, recalls);
  EXPECT_EQ(Coins(), coins + 44);
  EXPECT_EQ(Count("chest_click_collect"), 1);
  // Both buttons are dead while the items fly into the bag.
  harness->TapNode(chest->collectBtn.get());
  harness->TapNode(chest->adBtn.get());
  EXPECT_EQ(Coins(), coins + 44);
  EXPECT_EQ(Count("chest_click_ad"), 0);
  // Items 1 to 3 fly (the recall entry is hidden): the last lands 2 s after the tap.
  harness->Step(1.9f);
  EXPECT_NE(ChestScreen(), nullptr);
  harness->Step(0.5f);
  EXPECT_EQ(ChestScreen(), nullptr);
  EXPECT_TRUE(Gm()->gameUI);
  EXPECT_NE(Gm()->gameUI.get(), oldScreen);
  EXPECT_EQ(Gm()->currentLevelID, 4);

  // The next chest is drawn: no longer the fixed one.
  GameUserData::instance().SetRewardProgress(19);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));
  Win(2);
  harness->Step(5.f);
  ASSERT_NE(ChestScreen(), nullptr);
  EXPECT_EQ(User().rewardProgress, 1);
}

// Every clip goes through the audio manager: a tile tap sounds once (its own clip, no button click on
// top), and with sound off a whole level through taps, its triples, piggy-bank coins, stars and chest
// plays nothing at all.
TEST_F(ResultsTest, SoundOffSilencesAWholeLevelAndATapSoundsOnce) {
  std::vector<std::string> played;
  Subscription playing =
      AudioManager::OnPlay.Add([&](const std::string& clip, float) { played.push_back(clip); });
  AudioManager& audio = AudioManager::instance();
  ASSERT_TRUE(audio.isSoundEnabled);
  GameUserData::instance().SetRewardProgress(18);
  StartLevel(3);
  GameBoardBuilder* board = GameBoardBuilder::Find();
  auto tapTile = [&](int tile) { return harness->TapNode(board->Item(tile)->node()); };

  // Sound on: a triple by hand.
  std::vector<int> triple;
  for (int i : board->board.order())
    if (board->board.able(i) && board->board.tile(i).id == 1 && triple.size() < 3) triple.push_back(i);
  ASSERT_EQ(triple.size(), 3u);
  uint64_t before = Sound::ClipsPlayed();
  for (int t : triple) ASSERT_TRUE(tapTile(t));
  harness->Step(0.6f);
  EXPECT_EQ(played, (std::vector<std::string>{audio.clickChess, audio.clickChess, audio.clickChess,
                                              audio.clearChess}));
  EXPECT_EQ(Sound::ClipsPlayed() - before, played.size());

  // Sound off: the rest of the level, the win with its stars and the chest.
  audio.ToggleSoundStatus();
  played.clear();
  before = Sound::ClipsPlayed();
  int taps = 0;
  while (Play()->isPlaying && taps < 100) {
    if (int tile = AutoPlayer::ChooseTile(); tile >= 0) {
      ASSERT_TRUE(tapTile(tile));
      ++taps;
    }
    harness->Step(0.5f);
  }
  ASSERT_FALSE(Play()->isPlaying);
  EXPECT_GE(QORVCoinsManager::instance().piggyBankCount, 30) << "the piggy bank paid a bonus";
  harness->Step(5.f);
  ASSERT_NE(ChestScreen(), nullptr);
  harness->Step(LevelReward::kButtonsAfter + 0.5f);
  EXPECT_TRUE(ChestScreen()->treasure->revealed());
  EXPECT_EQ(played, std::vector<std::string>{});
  EXPECT_EQ(Sound::ClipsPlayed() - before, 0u);
}

// A quit while the stars fly, or on the chest screen before Collect: the next start finds the bar
// and pays the chest that was drawn, once.
TEST_F(ResultsTest, AQuitBeforeCollectLosesNeitherTheStarsNorTheChest) {
  GameUserData::instance().SetRewardProgress(18);
  StartLevel(3);
  Win(3);
  // Stored with the win, before the stars reach the bar and the chest screen opens.
  EXPECT_EQ(User().rewardProgress, 1);
  auto stored = LevelChest::Read();
  ASSERT_TRUE(stored && stored->chest);
  harness->Step(5.f);
  LevelReward* chest = ChestScreen();
  ASSERT_NE(chest, nullptr);
  Treasure* t = chest->treasure;
  EXPECT_EQ((TreasureContents{t->recallCount, t->tipCount, t->exchangeCount, t->coinsCount}), *stored->chest)
      << "the screen opens the chest drawn with the win";
  const UserData before = User();
  const int32_t coins = Coins();
  for (int start = 0; start < 2; ++start) {
    Relaunch();
    BootToHome();
  }
  EXPECT_EQ(User().autoTipCount, before.autoTipCount + stored->chest->tip);
  EXPECT_EQ(User().exchangeCount, before.exchangeCount + stored->chest->exchange);
  EXPECT_EQ(Coins(), coins + stored->chest->coins);
  EXPECT_EQ(User().rewardProgress, 1);
  EXPECT_FALSE(SettingsStore::HasKey(LevelChest::kKey));
}

TEST_F(ResultsTest, ChestStaysUsableWhenTheVideoEndsWithoutAReward) {
  LevelReward* chest = WinIntoTheChest();
  ASSERT_NE(chest, nullptr);
  int tips = User().autoTipCount;
  int32_t coins = Coins();

  // No video at all: the notice, and both buttons still work.
  ASSERT_TRUE(Tap(chest->adBtn));
  EXPECT_EQ(LastToast(), "Loading ads");
  EXPECT_FALSE(chest->showing);
  EXPECT_EQ(Count("chest_click_ad"), 1);

  // A video closed early: nothing paid, the buttons work again.
  LoadVideo();
  ASSERT_TRUE(Tap(chest->adBtn));
  EXPECT_TRUE(chest->showing);
  EXPECT_EQ(Asked(), RewardedAdReward::LevelReward);
  EXPECT_FALSE(harness->TapNode(chest->collectBtn.get())) << "the test ad takes all input";
  harness->Step(1.f);
  CloseAd();
  EXPECT_FALSE(chest->showing);
  EXPECT_EQ(User().autoTipCount, tips);
  EXPECT_EQ(Count("ad_rewarded"), 0);

  // Watched to the end: everything doubled, then on to the next level.
  LoadVideo();
  ASSERT_TRUE(Tap(chest->adBtn));
  WatchAd();
  EXPECT_TRUE(chest->showing);
  EXPECT_EQ(Count("ad_rewarded"), 1);
  EXPECT_EQ(User().autoTipCount, tips + 4);
  EXPECT_EQ(Coins(), coins + 88);
  harness->Step(2.5f);
  EXPECT_EQ(ChestScreen(), nullptr);
  EXPECT_EQ(Gm()->currentLevelID, 4);
}

TEST_F(ResultsTest, DrawnChestsFollowTheOdds) {
  SettingsStore::SetInt(GameConfigKey::kFirstTreasure, 0);
  Node* parent = harness->scene().CreateCanvas("Scratch", 0);
  constexpr int kChests = 500;
  int propless = 0, coinsOnly = 0, withThree = 0, minCoins = 1000, maxCoins = 0;
  for (int i = 0; i < kChests; ++i) {
    Node* n = Templates::Instantiate("Treasure", parent);
    ASSERT_NE(n, nullptr);
    Treasure* t = n->GetBehaviour<Treasure>();
    t->ShowFressCoinsAnima();
    int props = t->recallCount + t->tipCount + t->exchangeCount;
    propless += props == 0;
    for (int c : {t->recallCount, t->tipCount, t->exchangeCount}) {
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 3);
      withThree += c == 3;
    }
    coinsOnly += props == 0 && t->coinsCount > 0;
    minCoins = std::min(minCoins, t->coinsCount);
    maxCoins = std::max(maxCoins, t->coinsCount);
    n->DestroyImmediate();
  }
  // All three draws are 0 with 0.343; then one chest in ten holds coins only.
  EXPECT_NEAR(propless / static_cast<double>(kChests), 0.0343, 0.02);
  EXPECT_EQ(coinsOnly, propless);
  EXPECT_GT(withThree, 0);
  EXPECT_LT(withThree, 20);  // 0.005 per draw: about 8 of 1500
  EXPECT_EQ(minCoins, 20);
  EXPECT_EQ(maxCoins, 50);
}

TEST_F(ResultsTest, LossOffersReviveRestartAndHome) {
  StartLevel(2);
  Lose();
  LevelFailed* loss = LossScreen();
  ASSERT_NE(loss, nullptr);
  harness->Step(0.6f);
  EXPECT_EQ(Text(loss->levelText), "1-2");
  EXPECT_FLOAT_EQ(loss->reviveDesc->opacity, 1.f);

  // No video: the notice, and the level stays lost under the screen.
  ASSERT_TRUE(Tap(loss->adBtn));
  EXPECT_EQ(LastToast(), "Loading ads");
  EXPECT_EQ(LevelOf("level_fail_continue"), "2");
  EXPECT_NE(LossScreen(), nullptr);
  EXPECT_FALSE(Play()->isPlaying);

  // A granted video puts three tiles back and the level runs again.
  LoadVideo();
  ASSERT_TRUE(Tap(loss->adBtn));
  EXPECT_EQ(Asked(), RewardedAdReward::LevelFailContinue);
  WatchAd();
  harness->Step(0.6f);
  EXPECT_EQ(LossScreen(), nullptr);
  EXPECT_TRUE(Play()->isPlaying);
  EXPECT_EQ(GameBufferManager::Find()->tray.Count(), 4);

  // Lost again: restart replays the same level on a new screen.
  Lose();
  loss = LossScreen();
  ASSERT_NE(loss, nullptr);
  harness->Step(0.5f);
  Node* oldScreen = Gm()->gameUI.get();
  ASSERT_TRUE(Tap(loss->restartBtn));
  EXPECT_EQ(Gm()->currentLevelID, 2);
  EXPECT_NE(Gm()->gameUI.get(), oldScreen);
  EXPECT_EQ(LevelOf("level_fail_restart"), "2");
  harness->Step(0.5f);
  EXPECT_EQ(LossScreen(), nullptr);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));

  Lose();
  harness->Step(0.5f);
  ASSERT_TRUE(Tap(LossScreen()->closeBtn));
  harness->Step(0.5f);
  EXPECT_FALSE(Gm()->gameUI);
  EXPECT_TRUE(Gm()->homeLayout->activeSelf());
  EXPECT_EQ(LevelOf("level_fail_close"), "2");
}

TEST_F(ResultsTest, PauseContinuesRestartsOrGoesHome) {
  StartLevel(3);
  GamePlayUI* ui = Play()->ui();
  ASSERT_TRUE(Tap(ui->pauseBtn));
  harness->Step(0.5f);
  GamePause* pause = PauseScreen();
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(Text(pause->levelText), "Level 1-3");
  // Skins opens the skin list over the pause.
  ASSERT_TRUE(pause->themeBtn->activeSelf());
  ASSERT_TRUE(Tap(pause->themeBtn));
  harness->Step(0.5f);
  ASSERT_NE(PopUpManager::instance()->FindOpen("SkinList"), nullptr);
  CloseSkinList();
  harness->Step(0.5f);
  int played = Play()->playTime;
  harness->Step(2.f);
  EXPECT_GE(Play()->playTime, played + 2);  // the level's clock runs on under the pause
  ASSERT_TRUE(Tap(pause->closeBtn));
  EXPECT_EQ(Count("pause_click_continue"), 1);
  harness->Step(0.5f);
  EXPECT_EQ(PauseScreen(), nullptr);
  EXPECT_TRUE(Play()->isPlaying);

  Node* oldScreen = Gm()->gameUI.get();
  ASSERT_TRUE(Tap(ui->pauseBtn));
  harness->Step(0.5f);
  ASSERT_TRUE(Tap(PauseScreen()->restartBtn));
  EXPECT_EQ(Count("pause_click_restart"), 1);
  EXPECT_NE(Gm()->gameUI.get(), oldScreen);
  EXPECT_EQ(Gm()->currentLevelID, 3);
  harness->Step(0.5f);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));

  ASSERT_TRUE(Tap(Play()->ui()->pauseBtn));
  harness->Step(0.5f);
  ASSERT_TRUE(Tap(PauseScreen()->homeBtn));
  EXPECT_EQ(Count("pause_click_home"), 1);
  harness->Step(0.5f);
  EXPECT_FALSE(Gm()->gameUI);
  EXPECT_TRUE(Gm()->homeLayout->activeSelf());
  EXPECT_EQ(PauseScreen(), nullptr);
}

class ResultsLookTest : public ResultsTest {
 protected:
  ResultsLookTest() : ResultsTest(true) {}
};

TEST_F(ResultsLookTest, WinLossPauseAndChest) {
  GameUserData::instance().SetRewardProgress(7);
  StartLevel(3);
  Win(2);
  harness->Step(3.5f);
  Shot("results_win.png");
  ASSERT_TRUE(Tap(WinScreen()->nextBtn));
  harness->Step(0.5f);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));

  ASSERT_TRUE(Tap(Play()->ui()->pauseBtn));
  harness->Step(0.5f);
  Shot("results_pause.png");
  ASSERT_TRUE(Tap(PauseScreen()->closeBtn));
  harness->Step(0.5f);

  Lose();
  harness->Step(0.6f);
  Shot("results_loss.png");
  ASSERT_TRUE(Tap(LossScreen()->restartBtn));
  harness->Step(0.5f);

  GlobalConfig::instance().data.gameConfig.level_success_type = 2;
  GameUserData::instance().SetRewardProgress(18);
  ASSERT_TRUE(harness->StepUntil([] { return Play()->started(); }, 5));
  Win(3);
  harness->Step(1.6f);
  Shot("results_win_next_level.png");
  ASSERT_TRUE(harness->StepUntil([this] { return ChestScreen() != nullptr; }, 5));
  harness->Step(0.45f);
  Shot("results_chest_opening.png");
  harness->Step(2.f);
  Shot("results_chest.png");
}

}  // namespace
}  // namespace tw
