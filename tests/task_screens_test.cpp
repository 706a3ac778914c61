// The piggy bank and the tasks page through real taps over the booted game: breaking the pot by the
// store's sheet or by three videos, claiming a task from its row, the video task's card, and their looks.
#include <algorithm>

#include "core/base_game_play.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "modes/battle_screens.h"
#include "platform/ads_sandbox.h"
#include "platform/localization.h"
#include "platform/sandbox/store_sandbox.h"
#include "platform/scroll_rect.h"
#include "platform/settings_store.h"
#include "platform/store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/home/home_layout.h"
#include "shell/home/piggy_bank.h"
#include "shell/home/task_ui.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"
#include "support/task_reports.h"

namespace tw {
namespace {

// Taps through the booted game and then reads the result from nodes, managers, stored settings and
// sent events. The fixture boots to the home page, records each pop-up view that is asked for, and
// drops the events of the boot itself. Helpers put chosen table rows on the tasks page or open the
// pot from a running level. Closing and opening take time, so a step of the harness stands between
// such a tap and the look-up of nodes that follows.
constexpr const char* kTasks = "StartScreen/Canvas/Home/Pages/TaskPage/List/Content/";

class TaskScreensTest : public testing::GameTest {
 protected:
  explicit TaskScreensTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15},
      {"ID":3,"MapID":1,"LevelID":3,"Map":2,"Difficulty":7,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
    // A link, not a copy. This overload throws when the link cannot be made, for example when the
    // name is already taken, so the data folder must not hold the file yet.
    std::filesystem::create_symlink(std::filesystem::path(TW_SOURCE_DATA_DIR) / "store_sandbox.json",
                                    Resources::DataDir() + "/store_sandbox.json");
    SettingsStore::SetInt("Help-", 5);
    InstallTestAds(0);
    BootToHome();
    harness->Step(0.5f);
    pm = PopUpManager::instance();
    // A fatal failure here makes the framework skip the test body, so the tests use pm without
    // checking it.
    ASSERT_NE(pm, nullptr);
    // Each view's name is noted before it is made as usual, so tests can see what was asked for
    // while the real pop-up still opens. The lambda holds the fixture's address and is good only
    // while this test runs.
    pm->instantiate = [this](const std::string& view, Node* parent) -> Node* {
      made.push_back(view);
      return Templates::Instantiate(view, parent);
    };
    EventManager::ClearSent();
  }
  static int Coins() { return QORVCoinsManager::instance().currentCoins; }
  // Searches from the newest event back, so the latest opening counts. The two placeholder texts
  // tell an event without a status from no event at all.
  static std::string Status() {
    const auto& s = EventManager::Sent();
    for (auto it = s.rbegin(); it != s.rend(); ++it)
      if (it->name == "click_piggybank") return it->params.value("status", "<none>");
    return "<not sent>";
  }
  static int Pot() { return QORVCoinsManager::instance().piggyBankCount; }
  // A missing node or a node without text gives a readable mismatch in the comparison instead of a
  // crash.
  static std::string Text(const NodeRef& ref) { return ref && ref->text ? ref->text->value : "<missing>"; }
  // Covers are not looked at: a button lying under an active cover can still pass here if it is
  // interactable.
  static bool Usable(const NodeRef& ref) {
    return ref && ref->activeInHierarchy() && ref->button && ref->button->interactable;
  }
  static PiggyBank* Piggy() { return Open<PiggyBank>("PiggyBank"); }
  // Starts a level only when none is running, so a second call in one test reuses the first one's
  // level. It returns a value, which rules out ASSERT here; callers must check for null
  // themselves.
  PiggyBank* OpenPiggyFromTheLevel() {
    if (!BaseGamePlay::Find()) StartLevel(3);
    GamePlayUI* ui = BaseGamePlay::Find()->ui();
    EXPECT_TRUE(harness->TapNode(ui->piggyBtn.get()));
    harness->Step(0.5f);
    return Piggy();
  }
  // Today's tasks as these table rows (by task number), shown on the page.
  void Today(std::initializer_list<int> ids) {
    // Rows are added in the order of the ids, not of the table. A number that the table lacks is
    // skipped without a word, and the later ones then move up a place.
    TaskManager& m = TaskManager::instance();
    auto table = m.ReadTable();
    m.taskData.tasks.clear();
    for (int id : ids)
      for (const TaskModel& t : table)
        if (t.id == id) {
          m.taskData.tasks.push_back(t);
          break;
        }
    m.SaveToLocal();
    // Without a page only the stored tasks change.
    if (TaskUI* page = HomeLayout::Find()->TasksPage()) {
      page->SetupUI();
      page->RefreshUI();
    }
  }
  TaskCell* Row(int i) { return HomeLayout::Find()->TasksPage()->Cell(static_cast<size_t>(i)); }
  // A failed ASSERT leaves this helper only; the calling test goes on.
  void ToTasksPage() {
    ASSERT_TRUE(harness->Tap("StartScreen/Canvas/Home/TabBar/Row/Tabs/Tab1"));
    harness->Step(0.5f);
  }

  PopUpManager* pm = nullptr;
  // View names in the order they were asked for, since the boot or the last clear.
  std::vector<std::string> made;
};

// Both rounds run in one booted game. Each takes the pot from 999, still closed to breaking, to
// 1000, then to 0 with 1000 coins paid. The first round leaves the level running, and the second
// opens the pot from it.
TEST_F(TaskScreensTest, ThePiggyBankBreaksAtAThousandByTheStoreOrByThreeVideos) {
  for (bool videos : {false, true}) {
    SCOPED_TRACE(videos ? "three videos" : "the piggy-bank product");
    GlobalConfig::instance().data.gameConfig.piggy_ad_type = videos;
    // Made anew in each round, so the progress read at the end belongs to this round alone.
    testing::TaskReports reports;
    // Adding the difference brings the pot to exactly 999 whatever it held before.
    QORVCoinsManager::instance().AddPiggyBank(999 - Pot());
    PiggyBank* piggy = OpenPiggyFromTheLevel();
    ASSERT_NE(piggy, nullptr);
    // These refer to members of the screen now open, so they end with it. After the pot is opened
    // again the buttons are read from the new screen.
    const NodeRef& way = videos ? piggy->butBtnAd : piggy->buyBtn;
    const NodeRef& cover = videos ? piggy->disBtnAd : piggy->disBtn;
    const NodeRef& other = videos ? piggy->buyBtn : piggy->butBtnAd;
    EXPECT_FALSE(Usable(way));
    EXPECT_TRUE(cover->activeInHierarchy());
    EXPECT_FALSE(other->activeInHierarchy());
    EXPECT_EQ(Text(piggy->title), Localization::Get("Save more coins!"));
    EXPECT_EQ(Text(piggy->coinsText), "999");
    EXPECT_EQ(Status(), "0");
    harness->TapNode(way.get());  // under its cover: nothing happens
    EXPECT_EQ(Pot(), 999);
    ASSERT_TRUE(harness->TapNode(piggy->closeBtn.get()));
    harness->Step(0.6f);
    ASSERT_EQ(Piggy(), nullptr);

    QORVCoinsManager::instance().AddPiggyBank(1);
    // Taken before the pot is broken, so the difference at the end is the payout.
    const int coins = Coins();
    piggy = OpenPiggyFromTheLevel();
    ASSERT_NE(piggy, nullptr);
    EXPECT_TRUE(Usable(videos ? piggy->butBtnAd : piggy->buyBtn));
    EXPECT_FALSE((videos ? piggy->disBtnAd : piggy->disBtn)->activeInHierarchy());
    EXPECT_EQ(Text(piggy->title), Localization::Get("PiggyIsFull"));
    EXPECT_EQ(Status(), "1");
    if (!videos) {
      ASSERT_TRUE(harness->TapNode(piggy->buyBtn.get()));
      // The sheet does not have to be there at once; up to five seconds are allowed.
      ASSERT_TRUE(
          harness->StepUntil([&] { return harness->Find("StoreSheetCanvas/Sheet") != nullptr; }, 5.f));
      ASSERT_TRUE(harness->Tap("StoreSheetCanvas/Sheet/Buy"));
    } else {
      LoadVideo();
      // The screen is looked up again in each pass, because the second pass closes it and opens
      // another. LoadVideo is called once before the loop; each pass then waits for a ready video
      // itself.
      for (int watched = 1; watched <= 3; ++watched) {
        ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 70.f));
        ASSERT_TRUE(harness->TapNode(Piggy()->butBtnAd.get()));
        WatchAd();
        if (watched == 2) {
          EXPECT_EQ(Text(Piggy()->adCount1), "2/3");
          EXPECT_EQ(SettingsStore::GetInt(PiggyBank::adCountKey), 2);
          // Two watched survive a close: the labels say so when the pot is opened again.
          ASSERT_TRUE(harness->TapNode(Piggy()->closeBtn.get()));
          harness->Step(0.6f);
          ASSERT_NE(OpenPiggyFromTheLevel(), nullptr);
          EXPECT_EQ(Text(Piggy()->adCount2), "2/3");
          EXPECT_EQ(Pot(), 1000);
        }
      }
      // With -1 as the default, a stored 0 differs from a missing key: the count must be written
      // back as 0, not just removed.
      EXPECT_EQ(SettingsStore::GetInt(PiggyBank::adCountKey, -1), 0);
    }
    // The store's way and the videos' way meet here, and the pot may take a moment to empty after
    // either.
    ASSERT_TRUE(harness->StepUntil([] { return QORVCoinsManager::instance().piggyBankCount == 0; }, 10.f));
    harness->Step(0.6f);
    EXPECT_EQ(Coins(), coins + 1000);
    // One break moves task 6 by 1, and the coins move task 5 by the full 1000.
    EXPECT_EQ(testing::TaskReports::Of(6), 1);
    EXPECT_EQ(testing::TaskReports::Of(5), 1000);
    EXPECT_EQ(Piggy(), nullptr) << "the screen closes once the pot is paid";
  }
}

// The page keeps the order given to Today: row 0 is task 3, row 1 is task 4 and row 2 is task 8.
// The nodes Task0 to Task2 follow the same numbers.
TEST_F(TaskScreensTest, ATaskIsClaimedFromItsRowAndTheVideoTaskPaysThroughItsCard) {
  Today({3, 4, 8});  // watch a video (goal 1), triples, battles
  ToTasksPage();
  Node* dot = HomeLayout::Find()->taskRedDot.get();
  // A copy, as the amounts are still compared after the claim has changed the task.
  const TaskGoals triples = TaskManager::instance().Find(4)->currentGoals();
  TaskManager::FinishTask(4, triples.number);
  EXPECT_TRUE(dot->activeSelf());
  EXPECT_TRUE(Row(1)->rewardContent->activeInHierarchy());
  EXPECT_EQ(Text(Row(1)->progressUI->progressText),
            "(" + std::to_string(triples.number) + " / " + std::to_string(triples.number) + ")");

  const int coins = Coins();
  // Also a copy, so it keeps the old tip count while the live data moves on.
  const UserData before = GameUserData::instance().data;
  ASSERT_TRUE(harness->Tap(std::string(kTasks) + "Task1/Reward/Get"));
  harness->Step(0.5f);
  EXPECT_EQ(Coins(), coins + triples.reward);
  EXPECT_EQ(GameUserData::instance().data.autoTipCount, before.autoTipCount + triples.tip);
  EXPECT_NE(std::find(made.begin(), made.end(), "CommonReward"), made.end())
      << "the reward pop-up is asked for";
  EXPECT_TRUE(Row(1)->finishContent->activeInHierarchy());
  EXPECT_FALSE(Row(1)->rewardContent->activeInHierarchy());
  // Tasks 3 and 8 are unfinished, so with task 4 claimed nothing is left to collect.
  EXPECT_FALSE(dot->activeSelf());
  // Collecting the pop-up of a claimed task pays nothing more.
  Node* shown = pm->FindOpen("CommonReward");
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(harness->TapNode(shown->GetBehaviour<CommonRewardUI>()->collectBtn.get()));
  ASSERT_TRUE(harness->StepUntil([this] { return pm->FindOpen("CommonReward") == nullptr; }, 10.f));
  EXPECT_EQ(Coins(), coins + triples.reward);
  EXPECT_EQ(GameUserData::instance().data.autoTipCount, before.autoTipCount + triples.tip);

  // The video task's "go" opens its card; a watched video pays 20 to 49 coins and finishes the task.
  ASSERT_TRUE(harness->Tap(std::string(kTasks) + "Task0/Normal/Go"));
  harness->Step(0.6f);
  Node* card = pm->FindOpen("WatchAdTask");
  ASSERT_NE(card, nullptr);
  LoadVideo();
  // Read after the claim, so that task 4's coins do not count as the video's.
  const int beforeVideo = Coins();
  ASSERT_TRUE(harness->TapNode(card->Find("OkBtn")));
  WatchAd();
  harness->Step(0.6f);
  EXPECT_GE(Coins() - beforeVideo, WatchAdTask::kMinCoins);
  EXPECT_LE(Coins() - beforeVideo, WatchAdTask::kMaxCoins);
  EXPECT_EQ(TaskManager::instance().Find(3)->finishCount, 1);
  EXPECT_TRUE(Row(0)->rewardContent->activeInHierarchy());
  EXPECT_EQ(pm->FindOpen("WatchAdTask"), nullptr);

  // A finished task's "go" does nothing; the battles' one opens the matching.
  made.clear();
  // Called directly instead of tapped, since the row now shows its reward part in place of the
  // normal one.
  Row(0)->PressGo();
  EXPECT_TRUE(made.empty());
  ASSERT_TRUE(harness->Tap(std::string(kTasks) + "Task2/Normal/Go"));
  // Compares the whole list, so a second view asked for by the same tap would fail too.
  EXPECT_EQ(made, std::vector<std::string>{"BattleMatching"});
  CloseBattleMatching();
  harness->Step(0.6f);

  // The party entries are locked at level 1, and say why when tapped.
  ASSERT_TRUE(harness->Tap(std::string(kTasks) + "Luck"));
  EXPECT_EQ(LastToast(), Localization::Get("Pass 3-5 to unlock"));
  // The quick match's entry is at the foot of the list.
  harness->Find("StartScreen/Canvas/Home/Pages/TaskPage/List")
      ->GetBehaviour<ScrollRect>()
      ->SetVerticalNormalizedPosition(0);
  // One frame lets the list move before the tap is aimed at the entry.
  harness->Frame();
  ASSERT_TRUE(harness->Tap(std::string(kTasks) + "Quick"));
  EXPECT_EQ(LastToast(), Localization::Get("Pass 2-15 to unlock"));
}

// Made-up models go straight into one cell, so the manager's tasks stay as they are.
TEST_F(TaskScreensTest, RowsShowTheFirstThreeRewardsAndTheirState) {
  ToTasksPage();
  TaskCell* row = Row(0);
  struct Case {
    const char* name;
    TaskGoals goal;
    std::vector<std::string> shown;
  };
  // Four rewards for three slots: x2 stands for the tickets and x30 for the coins, with a single
  // x1 before them.
  TaskGoals all;
  all.reward = 30;
  all.recall = 1;
  all.ticket = 2;
  all.Avatar = AvatarReward{3, AvatarType::frame, 1};
  TaskGoals exchange;
  // A coin reward of 0 must take no slot, which leaves x2 as the only text.
  exchange.reward = 0;
  exchange.exchange = 2;
  const Case cases[] = {
      {"chips, tickets, coins and recall: recall finds no slot", all, {"x1", "x2", "x30"}},
      {"exchange only", exchange, {"x2"}},
  };
  for (const Case& c : cases) {
    TaskModel t;
    t.id = 5;
    t.desc = "Earn {0} coins";
    t.goals = {c.goal};
    t.goals[0].number = 300;
    // Past the goal on purpose: 500 of 300 must read as 300 of 300.
    t.finishCount = 500;
    // The same row serves both cases, so the second also proves that slots filled by the first are
    // hidden again.
    row->SetupWithModel(t);
    std::vector<std::string> shown;
    for (size_t i = 0; i < 3; ++i)
      if (row->rewardTypeText[i]->activeSelf()) shown.push_back(Text(row->rewardTypeText[i]));
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(Text(row->progressUI->progressText), "(300 / 300)") << c.name;
    EXPECT_TRUE(row->rewardContent->activeSelf()) << c.name;
    // The goal's number must replace the {0} of the description. Only the number is looked for, so
    // the wording around it may differ.
    EXPECT_NE(Text(row->title).find("300"), std::string::npos) << c.name;
  }
}

// The same boot with drawing switched on, for tests that take pictures.
class TaskScreensLookTest : public TaskScreensTest {
 protected:
  TaskScreensLookTest() : TaskScreensTest(true) {}
};

TEST_F(TaskScreensLookTest, PiggyBankTasksPageAndVideoCard) {
  Today({3, 4, 12});
  // One picture shows different states: task 4 with progress, task 3 finished and claimed, task 12
  // untouched.
  TaskManager::FinishTask(4, 12);
  TaskManager::FinishTask(3, 1);
  ASSERT_TRUE(TaskManager::instance().GetTaskReward(3));
  ToTasksPage();
  // The claim above was made before the page opened; its reward pop-up must not cover the picture.
  CloseCommonReward();
  harness->Step(0.6f);
  Shot("tasks_page.png");
  harness->Find("StartScreen/Canvas/Home/Pages/TaskPage/List")
      ->GetBehaviour<ScrollRect>()
      ->SetVerticalNormalizedPosition(0);
  harness->Step(0.2f);
  Shot("tasks_page_foot.png");
  ShowWatchAdTask();
  harness->Step(0.6f);
  Shot("watch_ad_task.png");
  CloseWatchAdTask();
  harness->Step(0.6f);
  for (bool videos : {false, true}) {
    GlobalConfig::instance().data.gameConfig.piggy_ad_type = videos;
    // 640 lies below the 1000 needed to break the pot and 1200 above it. In the second round the
    // difference is 1200 - 640 = 560.
    QORVCoinsManager::instance().AddPiggyBank((videos ? 1200 : 640) - Pot());
    ASSERT_NE(OpenPiggyFromTheLevel(), nullptr);
    harness->Step(1.2f);
    Shot(videos ? "piggy_bank_videos.png" : "piggy_bank_filling.png");
    ClosePiggyBank();
    harness->Step(0.6f);
  }
}

}  // namespace
}  // namespace tw
