// The screens that pay and sell: the reward pop-ups, the shop and its home page, the gift, the free
// offers, the extra-slot offers, and the coin and collect animations, through the real templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/base_game_play.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "platform/ads_sandbox.h"
#include "platform/device.h"
#include "platform/localization.h"
#include "platform/main_queue.h"
#include "platform/sandbox/store_sandbox.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/avatar_manager.h"
#include "player/collect_anima.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/treasure.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/home/home_layout.h"
#include "shell/home/shop.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/collect_coin_anima.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Both prefixes end in a slash, so a test appends just the node path below them.
constexpr const char* kHome = "StartScreen/Canvas/Home/Pages/Home/";
constexpr const char* kShopPage = "StartScreen/Canvas/Home/Pages/ShopPage/Panel/Products/";

class EconomyTest : public testing::GameTest {
 protected:
  // Drawing is off unless a derived fixture asks for it, as EconomyShots does at the end.
  explicit EconomyTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    // Three small levels that pay no gold, which keeps level payouts out of the coin differences
    // measured below. The ID is the running number; MapID and LevelID make the shown name, so ID 2
    // reads "1-2".
    UseSmallLevels(R"([
      {"ID":1,"MapID":1,"LevelID":1,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":2,"MapID":1,"LevelID":2,"Map":2,"Difficulty":7,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0},
      {"ID":3,"MapID":1,"LevelID":3,"Map":3,"Difficulty":4,"BaseGold":0,"StarGold1":0,"StarGold2":0,"StarGold3":0}])");
    SettingsStore::SetInt("Help-", 5);
    // Makes the sandbox store answer purchases with success. The temporary stream closes at the
    // end of the statement, so the file is complete before the game boots.
    std::ofstream(dir.path() + "/" + StoreSandbox::kSettingsFile) << R"({"purchase": "succeed"})";
    // No video fills until a test asks for one; a test video counts down two seconds.
    InstallTestAds(0);
    BootToHome();
    harness->Step(0.5f);
    // Fetched after the boot, and kept as a plain pointer for the length of the test.
    pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    playing = AudioManager::OnPlay.Add([this](const std::string& clip, float) { played.push_back(clip); });
    // Drops the events sent while booting, so that a test sees its own.
    EventManager::ClearSent();
  }
  void TearDown() override {
    // The listener captures this fixture, so it is detached before the base class takes the game
    // down.
    playing.Reset();
    // Undoes the iPhone platform that the restore test sets, which would otherwise carry over into
    // later tests.
    Device::ResetForTests();
    GameTest::TearDown();
  }

  // A reference to the live data: tests set prop counts through it and see the game's changes
  // without fetching it again.
  static UserData& User() { return GameUserData::instance().data; }
  static int32_t Coins() { return QORVCoinsManager::instance().currentCoins; }
  // Finds the node by its path below root. A missing root or node is reported as a failure with
  // the path and gives false, so the caller's ASSERT_TRUE stops the test instead of a null pointer
  // crashing it.
  bool Tap(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    EXPECT_NE(n, nullptr) << path;

    return n && harness->TapNode(n);
  }
  bool Tap(const NodeRef& ref) { return harness->TapNode(ref.get()); }
  // The texts in the order of the manager's list. Entries whose node is gone, or that have no Text
  // child, are skipped.
  std::vector<std::string> Toasts() const {
    std::vector<std::string> out;
    if (ToastManager* tm = pm->toastManager())
      for (auto& t : tm->toasts)
        if (Node* text = t ? t->Find("Text") : nullptr) out.push_back(text->text->value);
    return out;
  }
  // Empty when no toast is shown, so a comparison with an expected text fails cleanly.
  std::string LastToast() const {
    auto all = Toasts();
    return all.empty() ? "" : all.back();
  }
  // Zero also when the animation node does not exist, so callers need no check of their own.
  size_t CoinsFlying() const {
    Node* a = pm->collectAnima.get();
    return a ? a->GetBehaviour<CollectCoinAnima>()->flying() : 0;
  }
  int Played(const std::string& clip) const {
    return static_cast<int>(std::count(played.begin(), played.end(), clip));
  }

  // Null outside a level, where there is no BaseGamePlay to ask.
  GamePlayUI* UI() const {
    BaseGamePlay* play = BaseGamePlay::Find();
    return play ? play->ui() : nullptr;
  }

  PopUpManager* pm = nullptr;
  std::vector<std::string> played;
  Subscription playing;
};

// ---- animations ----------------------------------------------------------------------------------

TEST_F(EconomyTest, CoinBurstFliesAtMostFifteenCoinsAndSoundsOnce) {
  // An amount of 40 is cut to 15 coins, while an amount of 1 sends a single coin. The more coins
  // there are, the later the last one arrives: after 1.42 s against 1 s.
  struct Case {
    int32_t amount;
    size_t coins;
    float lastArrives;
  } cases[] = {{40, 15, 1.42f}, {1, 1, 1.f}};
  Node* wallet = pm->WalletTarget();
  ASSERT_NE(wallet, nullptr) << "the home header's coins are on screen";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    played.clear();
    // Starts at a fixed point and flies to the header's coin display; the wallet balance is not
    // touched by this test.
    pm->CollectCoins({0, -300}, wallet, c.amount);
    EXPECT_EQ(CoinsFlying(), c.coins);
    harness->Step(0.9f);
    EXPECT_EQ(Played("collectionCoinsSound"), 0);
    harness->Step(0.05f);
    EXPECT_EQ(Played("collectionCoinsSound"), 1) << "at 0.927 s";
    // 0.95 s have passed, so this stops 0.05 s before the last arrival: at 1.37 s for 15 coins,
    // and at once for one coin. The 0.1 s step further down then ends 0.05 s after it.
    harness->Step(c.lastArrives - 0.95f - 0.05f);
    EXPECT_GE(CoinsFlying(), 1u) << "the last coin is still on its way";
    harness->Step(0.1f);
    EXPECT_EQ(CoinsFlying(), 0u) << "every coin is gone once it arrived";
    EXPECT_EQ(Played("collectionCoinsSound"), 1) << "one sound per burst";
  }
  // Inside a level the header is hidden: nothing to fly to, and nothing flies.
  StartLevel(2);
  EXPECT_EQ(pm->WalletTarget(), nullptr);
}

// The collect animation finishes on the last item shown: at once when none is shown.
TEST_F(EconomyTest, CollectAnimationFinishesOnTheLastShownItem) {
  // The time follows the position of the last shown cell, not how many are shown: the second cell
  // gives 1.2 s with or without the first, and the third gives 1.6 s.
  struct Case {
    std::vector<bool> shown;
    float finish;
  } cases[] = {{{true, true, true}, 1.6f},
               {{true, true, false}, 1.2f},  // a hidden last cell no longer keeps the screen up
               {{false, true, false}, 1.2f},
               {{false, false, false}, 0.f}};
  Node* canvas = harness->scene().CreateCanvas("Scratch", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finish);
    Node* n = Templates::Instantiate("CommonReward", canvas);
    ASSERT_NE(n, nullptr);
    auto* ui = n->GetBehaviour<CommonRewardUI>();
    // Three amounts above zero make three cells; the zeros and the missing avatar piece make none.
    ui->Setup(CommonRewardModel{5, 1, 1, 0, 0, std::nullopt});
    ASSERT_EQ(ui->cellCount(), 3u);
    for (size_t i = 0; i < 3; ++i) ui->contentT->child(i)->SetActive(c.shown[i]);
    float t = 0;
    bool done = false;
    ui->collectAnima->Play([&] { done = true; });
    // The limit of 3 s turns a callback that never comes into a failed assertion instead of an
    // endless loop. With nothing shown the callback may run inside Play, and then t stays 0.
    while (!done && t < 3.f) {
      harness->Frame();
      t += 1.f / 60.f;
    }
    ASSERT_TRUE(done);
    // Time is counted in whole frames of 1/60 s, so the tolerance of 0.05 s allows for three of
    // them.
    EXPECT_NEAR(t, c.finish, 0.05f);
    n->DestroyImmediate();
  }
}

// ---- reward pop-ups ------------------------------------------------------------------------------

TEST_F(EconomyTest, RewardShowsACellPerItemGrantsOnceAndClosesAfterTheFlight) {
  // The model holds coins, recalls, tips, a third prop, battle tickets and an optional avatar
  // piece. Amounts of zero get no cell: 50 coins, 1 ticket and a piece of 3 show as x50, x1, x3.
  // The last columns are the changes expected after collecting.
  struct Case {
    const char* name;
    CommonRewardModel reward;
    std::vector<std::string> cells;
    int32_t coins, tickets, chips;
    bool chipError;
  } cases[] = {
      {"task reward",
       CommonRewardModel{50, 0, 0, 0, 1, AvatarReward{2, AvatarType::avatar, 3}},
       {"x50", "x1", "x3"},
       50,
       1,
       3,
       false},
      {"props in order", CommonRewardModel{0, 1, 2, 3, 0, std::nullopt}, {"x1", "x2", "x3"}, 0, 0, 0, false},
      // A reward naming an avatar piece the table lacks: one error, the rest still paid.
      {"no such piece",
       CommonRewardModel{7, 0, 0, 0, 0, AvatarReward{99, AvatarType::avatar, 1}},
       {"x7", "x1"},
       7,
       0,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    // The rows share one wallet and one set of user data, so what is paid is measured against the
    // values at the start of the row.
    AvatarManager& am = AvatarManager::instance();
    const int32_t coins = Coins(), tickets = User().battleInfo.battleTicket;
    // Reads avatar 2, the one the first row pays. The row naming piece 99 must leave it alone.
    const int32_t chips = am.data.avatarModels[2].collectCount;
    ShowCommonReward(c.reward);
    harness->Step(0.3f);
    auto* ui = Open<CommonRewardUI>("CommonReward");
    ASSERT_NE(ui, nullptr);
    std::vector<std::string> shown;
    for (auto& cell : ui->contentT->children()) shown.push_back(cell->Find("Count")->text->value);
    EXPECT_EQ(shown, c.cells);
    // A plain reward has one collect button and offers no doubling.
    EXPECT_TRUE(ui->collectBtn->activeSelf());
    EXPECT_FALSE(ui->collectBtnX2->activeSelf());
    ASSERT_TRUE(Tap(ui->collectBtn));
    harness->TapNode(ui->collectBtn.get());  // a second quick tap pays nothing more
    EXPECT_EQ(Coins() - coins, c.coins);
    EXPECT_EQ(User().battleInfo.battleTicket - tickets, c.tickets);
    EXPECT_EQ(am.data.avatarModels[2].collectCount - chips, c.chips);
    // The error comes from the grant, since the pop-up itself still shows an x1 cell for the
    // unknown piece.
    EXPECT_EQ(log.errors.size(), c.chipError ? 1u : 0u);
    // Items start one stagger apart and the last one still needs its jump: three cells take two
    // staggers and one jump, and 0.3 s are added for the closing.
    harness->Step(static_cast<float>(c.cells.size() - 1) * CollectAnima::kStagger + CollectAnima::kJump +
                  0.3f);
    EXPECT_EQ(pm->FindOpen("CommonReward"), nullptr) << "closed once the last item landed";
    harness->Step(1.f);
  }
}

// A party game pays its reward as it ends, under a name in the grant journal: the pop-up's collect
// then pays nothing more.
TEST_F(EconomyTest, APartyRewardPaidAsTheGameEndedIsNotPaidAgainOnCollect) {
  const CommonRewardModel reward{10, 1, 2, 0, 1, std::nullopt};
  // Taken before the grant, so the sums below cover the grant and the collect together. A second
  // payment would show as 20 coins instead of 10.
  const int32_t coins = Coins(), recall = User().recallCount, tickets = User().battleInfo.battleTicket;
  ASSERT_TRUE(GameUserData::instance().GrantReward("party-collect-test", reward));
  EXPECT_FALSE(GameUserData::instance().GrantReward("party-collect-test", reward)) << "once a name";
  int ran = 0;
  // The pop-up gets the same name as the grant above, and that is how its collect can tell that
  // the reward is already paid.
  ShowPartyRewar(
      reward, [&] { ++ran; }, "party-collect-test");
  harness->Step(0.3f);
  auto* ui = Open<CommonRewardUI>("CommonReward");
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(Tap(ui->collectBtn2));
  EXPECT_EQ(Coins() - coins, 10);
  EXPECT_EQ(User().recallCount - recall, 1);
  EXPECT_EQ(User().battleInfo.battleTicket - tickets, 1);
  // The callback still runs on collect, even though nothing is paid there.
  EXPECT_EQ(ran, 1);
  EXPECT_GT(CoinsFlying(), 0u) << "the coins still fly to the header";
}

// Taps the doubling button twice, first without a video and then with one loaded. The first tap
// must leave the pop-up usable, or the second could not pay.
TEST_F(EconomyTest, PartyRewardDoublesForAVideoAndStaysLiveWithoutOne) {
  const CommonRewardModel reward{10, 1, 2, 0, 1, AvatarReward{1, AvatarType::frame, 2}};
  int ran = 0;
  // Starts at a value the wallet does not hold here, so a callback that did not run cannot pass
  // for one that saw the right balance.
  int32_t coinsAtCallback = -1;
  ShowPartyRewar(reward, [&] {
    ++ran;
    coinsAtCallback = Coins();
  });
  harness->Step(0.3f);
  auto* ui = Open<CommonRewardUI>("CommonReward");
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->collectBtn->activeSelf());
  EXPECT_TRUE(ui->collectBtnX2->activeSelf());
  // A party reward has its own pair of buttons, one doubled for a video and one plain, in place of
  // the single one.
  EXPECT_TRUE(ui->collectBtn2->activeSelf());

  // No video ready: the player is told, and neither button goes dead.
  ASSERT_TRUE(Tap(ui->collectBtnX2));
  harness->Frame();
  EXPECT_EQ(LastToast(), Localization::Get("Loading ads"));
  // The flag must not stay set after the failed try, since no advert will come to clear it.
  EXPECT_FALSE(ui->showing);

  LoadVideo();
  const int32_t coins = Coins(), recall = User().recallCount, tip = User().autoTipCount;
  const int32_t tickets = User().battleInfo.battleTicket;
  const int32_t chips = AvatarManager::instance().data.frameModels[1].collectCount;
  ASSERT_TRUE(Tap(ui->collectBtnX2));
  // The advert is told what it pays for before it is shown; finishing it then leads back to this
  // pop-up.
  EXPECT_EQ(MaxRewardedAd::instance().reward, RewardedAdReward::PartyReward);
  WatchAd();
  // Twice the model for coins, recalls, tips and tickets: 20, 2, 4 and 2. The avatar piece is not
  // doubled and stays at 2.
  EXPECT_EQ(Coins() - coins, 20);
  EXPECT_EQ(User().recallCount - recall, 2);
  EXPECT_EQ(User().autoTipCount - tip, 4);
  EXPECT_EQ(User().battleInfo.battleTicket - tickets, 2);
  EXPECT_EQ(AvatarManager::instance().data.frameModels[1].collectCount - chips, 2) << "chips once";
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(coinsAtCallback, Coins()) << "the callback runs after the grant";
  harness->Step(3.f);
  EXPECT_EQ(pm->FindOpen("CommonReward"), nullptr);
}

// Pays through GrantBindReward first and opens the pop-up second. The amounts checked after its
// collect button are the same as before it.
TEST_F(EconomyTest, SignInRewardUnlocksAvatarAndFrameFourAndPays200WithTheSignIn) {
  const int32_t coins = Coins();
  AvatarManager& am = AvatarManager::instance();
  // References into the manager's data, so the checks below read the counts as they are at that
  // moment.
  auto& avatar = am.data.avatarModels[4];
  auto& frame = am.data.frameModels[4];
  const int32_t avatarBefore = avatar.collectCount, frameBefore = frame.collectCount;
  // Paid with the first sign-in, once per installation; the pop-up only shows it.
  ASSERT_TRUE(GameUserData::instance().GrantBindReward());
  EXPECT_FALSE(GameUserData::instance().GrantBindReward());
  // Adds the full number of pieces an unlock takes, so the avatar and the frame are complete
  // whatever was collected before.
  EXPECT_EQ(avatar.collectCount, avatarBefore + avatar.unlockCount);
  EXPECT_EQ(frame.collectCount, frameBefore + frame.unlockCount);
  EXPECT_EQ(Coins() - coins, 200);
  ShowFBBindReward();
  harness->Step(0.3f);
  auto* ui = Open<CommonRewardUI>("CommonReward");
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->cellCount(), 3u);
  // The coins come last, after the avatar and the frame.
  EXPECT_EQ(ui->contentT->child(2)->Find("Count")->text->value, "x200");
  ASSERT_TRUE(Tap(ui->collectBtn));
  EXPECT_EQ(avatar.collectCount, avatarBefore + avatar.unlockCount);
  EXPECT_EQ(Coins() - coins, 200);
  EXPECT_GT(CoinsFlying(), 0u) << "the coins fly to the header";
}

TEST_F(EconomyTest, UnlockNoticeFliesToItsTabAndMarksOnce) {
  User().installVersion = "1.4.0";
  struct Case {
    int type;
    const char* title;
    const char* key;
  } cases[] = {{0, "Showdown Unlocked", HomeLayout::keyBattle},
               {1, "Quickmatch Unlocked", HomeLayout::keyQuick},
               {2, "Lucky Mech Unlocked", HomeLayout::keyLuck}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Clears the mark, so the 1 read below was written by this tap and not by anything earlier.
    SettingsStore::DeleteKey(c.key);
    ShowCommonUnlock(c.type);
    harness->Step(0.3f);
    auto* ui = Open<CommonUnlockUI>("CommonUnlock");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->title->text->value, Localization::Get(c.title));
    // The notice is tapped on its root node, not on a button. The second tap falls into the flight
    // and must not disturb it.
    ASSERT_TRUE(harness->TapNode(ui->node()));
    harness->TapNode(ui->node());
    // The tab is marked when the flight ends and the notice closes a little later, so the two are
    // checked one after the other.
    harness->Step(CommonUnlockUI::kFly + 0.1f);
    EXPECT_EQ(SettingsStore::GetInt(c.key, 0), 1);
    harness->Step(0.3f);
    EXPECT_EQ(pm->FindOpen("CommonUnlock"), nullptr);
  }
}

// ---- shop ----------------------------------------------------------------------------------------

TEST_F(EconomyTest, ShopSellsOnePropForAHundredCoins) {
  // One coin short at 99, and just enough at 100, which leaves a balance of 0.
  struct Case {
    int32_t coins;
    const char* toast;
    int32_t tips, after;
  } cases[] = {{99, "Not enough coins", 0, 99}, {100, "Purchase succeed", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    SetCoins(c.coins);
    const int32_t tips = User().autoTipCount;
    ShowIAPShop();
    harness->Step(0.5f);
    Node* shop = pm->FindOpen("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->Find("ShopPanel")->activeSelf());
    // Switches from the store products to the props sold for coins; the two panels take turns.
    ASSERT_TRUE(Tap(shop, "Tabs/Props/Off"));
    EXPECT_TRUE(shop->Find("CoinsPanel")->activeSelf());
    EXPECT_FALSE(shop->Find("ShopPanel")->activeSelf());
    ASSERT_TRUE(Tap(shop, "CoinsPanel/Tip/Buy"));
    EXPECT_EQ(LastToast(), Localization::Get(c.toast));
    EXPECT_EQ(User().autoTipCount - tips, c.tips);
    EXPECT_EQ(Coins(), c.after);
    // The shop has a balance text of its own, which must follow the purchase without the shop
    // being opened again.
    EXPECT_EQ(shop->Find("Balance/Text")->text->value, std::to_string(c.after));
    ASSERT_TRUE(Tap(shop, "CloseBtn"));
    harness->Step(0.5f);
  }
}

TEST_F(EconomyTest, ShopClosedStillLackingTheWishedPropOffersItFree) {
  // The offer depends on what the player holds when the shop closes: none of the wished prop
  // brings it, one is enough to stop it.
  struct Case {
    int32_t tips;
    bool offer;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tips);
    User().autoTipCount = c.tips;
    // Opens on the props and notes the tip as the one wished for, which the close below looks at.
    ShowCoinsShop(Shop::Tip);
    harness->Step(0.5f);
    auto* shop = Open<Shop>("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->coinsPanel->activeSelf());
    // The closing event has to be the first one sent after this point; the advert adds events
    // behind it.
    EventManager::ClearSent();
    ASSERT_TRUE(Tap(shop->closeBtn));
    harness->Step(0.5f);
    EXPECT_EQ(pm->FindOpen("Shop"), nullptr);
    auto* offer = Open<FreeProps>("FreeProps");
    EXPECT_EQ(offer != nullptr, c.offer);
    if (offer) {
      EXPECT_EQ(offer->tipCount, 1);
      EXPECT_EQ(offer->propNumText->text->value, "+1");
      LoadVideo();
      ASSERT_TRUE(Tap(offer->watchBtn));
      WatchAd();
      // The count was set to 0 above, so 1 means the video paid a single tip.
      EXPECT_EQ(User().autoTipCount, 1) << "the video pays the tip";
      harness->Step(0.5f);
      EXPECT_EQ(pm->FindOpen("FreeProps"), nullptr);
    }
    ASSERT_FALSE(EventManager::Sent().empty());
    EXPECT_EQ(EventManager::Sent().front().name, "store_click_close");
  }
}

// Through real taps: the home Shop sells a coin pack through the store sandbox, the coins fly to the
// wallet; the home pager's shop page sells too, and its restore asks the store.
TEST_F(EconomyTest, HomeShopBuysACoinPackAndTheCoinsFlyToTheWallet) {
  ASSERT_TRUE(harness->Tap(std::string(kHome) + "ShopBtn"));
  harness->Step(0.5f);
  Node* shop = pm->FindOpen("Shop");
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(shop->Find("ShopPanel")->activeSelf()) << "opened on the store products";
  // The number in the path is the name of the product's node in the list.
  EXPECT_EQ(shop->Find("ShopPanel/List/8/Buy/Price")->text->value, "$3.99");
  const int32_t coins = Coins();
  ASSERT_TRUE(Tap(shop, "ShopPanel/List/8/Buy"));
  harness->Frame();
  EXPECT_EQ(Coins() - coins, 1000);
  EXPECT_EQ(Toasts(), std::vector<std::string>{Localization::Get("Purchase succeed")}) << "one toast";
  // 1000 coins are paid, but the burst stays at its limit of 15.
  EXPECT_EQ(CoinsFlying(), 15u);
  harness->Step(1.6f);
  EXPECT_EQ(CoinsFlying(), 0u);
  EXPECT_EQ(harness->Find("StartScreen/Canvas/Home/Head/Coins/Count")->text->value, std::to_string(Coins()));
  ASSERT_TRUE(Tap(shop, "CloseBtn"));
  harness->Step(0.5f);

  // Page 0 of the home pager is the shop and page 2 the home page.
  HomeLayout::Find()->ToIndex(0);
  harness->Step(0.5f);
  ASSERT_TRUE(harness->Tap(std::string(kShopPage) + "List/9/Buy"));
  harness->Frame();
  // Still measured from before the first pack, so 3000 is that pack's 1000 and 2000 from this one.
  EXPECT_EQ(Coins() - coins, 3000);
  EXPECT_GT(CoinsFlying(), 0u);
  Device::SetPlatform("iPhone");
  ASSERT_TRUE(harness->Tap(std::string(kShopPage) + "RestoreBtn"));
  harness->Step(0.2f);
  EXPECT_EQ(LastToast(), Localization::Get("Restore succeed"));
}

TEST_F(EconomyTest, BoughtAdRemovalHidesItsEntryAndBoughtGiftItsButton) {
  HomeLayout::Find()->ToIndex(0);
  harness->Step(0.5f);
  // Kept from before the purchase: the entry is switched off, not removed, so the pointer can
  // still be asked afterwards.
  Node* page = harness->Find(std::string(kShopPage) + "List/1");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(harness->Tap(std::string(kShopPage) + "List/1/Buy"));
  harness->Frame();
  EXPECT_TRUE(User().isRemoveAds);
  EXPECT_FALSE(page->activeSelf());
  ShowIAPShop();
  harness->Step(0.5f);
  // The pop-up shop lists the same product and must hide it as well, not just the page where it
  // was bought.
  EXPECT_FALSE(pm->FindOpen("Shop")->Find("ShopPanel/List/1")->activeSelf());
  CloseShop();
  HomeLayout::Find()->ToIndex(2);
  harness->Step(0.5f);

  ASSERT_TRUE(harness->Tap(std::string(kHome) + "GiftBtn"));
  harness->Step(0.5f);
  Node* gift = pm->FindOpen("Gift");
  ASSERT_NE(gift, nullptr);
  const int32_t coins = Coins();
  ASSERT_TRUE(Tap(gift, "BuyBtn"));
  harness->Step(0.5f);
  EXPECT_EQ(Coins() - coins, 1000);
  EXPECT_TRUE(User().isGiftPurchased);
  // A bought gift closes its pop-up by itself; no close button is tapped here.
  EXPECT_EQ(pm->FindOpen("Gift"), nullptr);
  EXPECT_FALSE(harness->Find(std::string(kHome) + "GiftBtn")->activeSelf());
}

// ---- offers in and before a level ----------------------------------------------------------------

TEST_F(EconomyTest, SlotShopFollowsTheBufferTypeAndSellsForMoreThan300) {
  // With type 1 the balance is coloured by whether it is enough, and 300 is not: the price needs
  // more than 300 coins. Type 2 swaps the coin side for the video. Rows without a colour skip the
  // balance check.
  struct Case {
    int type;
    int32_t coins;
    bool coinsShown, adShown;
    const char* color;  // of the balance, when shown
  } cases[] = {
      {0, 500, true, false, nullptr},  // the template as it stands
      {1, 300, true, false, "bad"},
      {1, 301, true, false, "good"},
      {2, 500, false, true, nullptr},
  };
  StartLevel(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.coins));
    // Set before the offer opens, so each row sees its own variant and the level need not be
    // started again.
    GlobalConfig::instance().data.gameConfig.game_buffer_type = c.type;
    SetCoins(c.coins);
    ShowBoxPropShop();
    harness->Step(0.5f);
    auto* offer = Open<BoxPropShop>("BoxPropShop");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->coinsObj->activeSelf(), c.coinsShown);
    EXPECT_EQ(offer->adObj->activeSelf(), c.adShown);
    if (c.color) {
      EXPECT_EQ(offer->myCoinsText->text->value, std::to_string(c.coins));
      EXPECT_EQ(offer->myCoinsText->text->color, Templates::StyleColor(c.color));
    }
    CloseBoxPropShop();
    harness->Step(0.5f);
  }

  // Exactly 300 opens the shop on its store products; 301 buys the slot.
  GlobalConfig::instance().data.gameConfig.game_buffer_type = 1;
  GameBufferManager* tray = GameBufferManager::Find();
  // The order matters: buying at 301 widens the tray, so the refusal at 300, which expects 7
  // slots, has to be tried first.
  for (int32_t coins : {300, 301}) {
    SCOPED_TRACE(coins);
    SetCoins(coins);
    ShowBoxPropShop();
    harness->Step(0.5f);
    auto* offer = Open<BoxPropShop>("BoxPropShop");
    ASSERT_TRUE(Tap(offer->coinsBtn));
    harness->Step(0.5f);
    if (coins == 300) {
      auto* shop = Open<Shop>("Shop");
      ASSERT_NE(shop, nullptr);
      EXPECT_TRUE(shop->shopPanel->activeSelf());
      EXPECT_EQ(tray->tray.maxCount(), 7);
      EXPECT_EQ(Coins(), 300);
      // The refused purchase leaves two pop-ups, the shop and the offer beneath it, and both are
      // closed for the next round.
      CloseShop();
      CloseBoxPropShop();
      harness->Step(0.5f);
    } else {
      EXPECT_EQ(tray->tray.maxCount(), 8);
      // 301 less the price of 300.
      EXPECT_EQ(Coins(), 1);
      EXPECT_EQ(pm->FindOpen("BoxPropShop"), nullptr);
    }
  }
}

TEST_F(EconomyTest, SlotOfferBeforeTheLevelSpendsOneOfTodaysAllowance) {
  // Watching takes one from today's count and adds a slot: 1 left becomes 0, 5 become 4, with 8
  // slots. Playing without the video keeps the 3 and the usual 7 slots.
  struct Case {
    int32_t left;
    bool watch;
    int32_t stored, slots;
  } cases[] = {{1, true, 0, 8}, {5, true, 4, 8}, {3, false, 3, 7}};
  auto& cfg = GlobalConfig::instance().data.gameConfig;
  // The offer before the level needs this switch as well as the video type set below it.
  cfg.game_preget_grid = true;
  cfg.game_buffer_type = 2;
  LoadVideo();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + (c.watch ? " watched" : " played"));
    // The day is noted before the count is stored, so the level start finds today's count and
    // shows this row's number.
    CommonUtil::NoteNewDay(BaseGamePlay::dayGridKey);
    SettingsStore::SetInt(BaseGamePlay::dayGridCountKey, c.left);
    GameManager::instance()->currentLevelID = 2;
    GameManager::instance()->GameStart();
    // The level start leads to the offer by itself; the test just waits up to 2 s for it.
    ASSERT_TRUE(harness->StepUntil([&] { return Open<GridAdUnlock>("AdGridUI") != nullptr; }, 2.f));
    auto* offer = Open<GridAdUnlock>("AdGridUI");
    harness->Step(1.6f);  // the play button has grown in
    EXPECT_EQ(offer->todyTimesText->text->value, std::to_string(c.left));
    EXPECT_EQ(offer->level->text->value, Localization::Get("Level") + "1-2");
    // The level waits behind the offer until one of its two buttons is tapped.
    EXPECT_FALSE(BaseGamePlay::Find()->started());
    if (c.watch) {
      ASSERT_TRUE(Tap(offer->adBtn));
      WatchAd();
    } else {
      ASSERT_TRUE(Tap(offer->playBtn));
    }
    ASSERT_TRUE(harness->StepUntil([] { return BaseGamePlay::Find()->started(); }, 5.f));
    // The default of -1 keeps a missing key from passing for the 0 of the first row.
    EXPECT_EQ(SettingsStore::GetInt(BaseGamePlay::dayGridCountKey, -1), c.stored);
    EXPECT_EQ(GameBufferManager::Find()->tray.maxCount(), c.slots);
    GameManager::instance()->PauseBackHome();
    harness->Step(0.5f);
    // A watched video has to be replaced before the next row can tap the advert button. After the
    // last row, which watches none, the wait ends as soon as one is ready.
    ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 70.f));
  }
}

TEST_F(EconomyTest, FreeChestOpensForAVideoPaysAndRestartsTheTimer) {
  StartLevel(2);
  LoadVideo();
  // The level screen reads the chest timer once a second, so this gives it one reading before the
  // tap.
  harness->Step(1.f);
  ASSERT_TRUE(Tap(UI()->treasureBtn));
  harness->Step(0.5f);
  auto* offer = Open<FreeCoins>("FreeCoins");
  ASSERT_NE(offer, nullptr);
  ASSERT_TRUE(Tap(offer->okBtn));
  EXPECT_EQ(MaxRewardedAd::instance().reward, RewardedAdReward::FreeCoins);
  WatchAd();
  // The same pop-up turns from the offer to the result once the video is done; the reward is not
  // paid until the collect button.
  EXPECT_FALSE(offer->windowView->activeSelf());
  EXPECT_TRUE(offer->resultView->activeSelf());
  harness->Step(2.f);
  const int32_t coins = Coins(), tips = User().autoTipCount;
  ASSERT_TRUE(Tap(offer->collectBtn));
  // A second quick tap. The sums below would show twice the treasure if it paid again.
  harness->TapNode(offer->collectBtn.get());
  EXPECT_EQ(Coins() - coins, offer->treasure->coinsCount);
  EXPECT_EQ(User().autoTipCount - tips, offer->treasure->tipCount);
  harness->Step(3.f);
  EXPECT_EQ(pm->FindOpen("FreeCoins"), nullptr);
  // Collecting set the timer back to the full cooldown. Some seconds have run since, at least the
  // 3 just stepped, hence the margin of 5.
  EXPECT_GT(UI()->leftTime, GamePlayUI::kTreasureCooldown - 5);
}

// ---- every button leads somewhere ----------------------------------------------------------------

// Through real taps, a player with no tips: the tip "+" opens the shop on its props, a tip is bought
// for coins and the level screen counts it.
TEST_F(EconomyTest, NoTipsLeadToTheShopWhereATipIsBoughtForCoins) {
  // Set before the level starts, so its screen opens with the "+" in place of a count.
  User().autoTipCount = 0;
  SetCoins(250);
  StartLevel(2);
  EXPECT_TRUE(UI()->tipAddText->activeSelf());
  ASSERT_TRUE(Tap(UI()->tipBtn));
  harness->Step(0.5f);
  auto* shop = Open<Shop>("Shop");
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(shop->coinsPanel->activeSelf());
  // The shop remembers which prop brought the player here.
  EXPECT_EQ(shop->wishType, Shop::Tip);
  EXPECT_EQ(shop->tipCount->text->value, "0");
  ASSERT_TRUE(Tap(shop->tipBtn));
  EXPECT_EQ(User().autoTipCount, 1);
  // 250 less the price of 100.
  EXPECT_EQ(Coins(), 150);
  EXPECT_EQ(shop->tipCount->text->value, "1");
  ASSERT_TRUE(Tap(shop->closeBtn));
  harness->Step(0.5f);
  EXPECT_EQ(pm->currentPopList().size(), 0u) << "holding a tip now, the shop just closes";
  EXPECT_FALSE(UI()->tipAddText->activeSelf());
  EXPECT_EQ(UI()->tipFreeText->text->value, "1");
}

// Runs two tables of buttons, first on the home page and then in a level. A row prepares its
// state, finds its button, taps it and checks the result; the screen is then cleared for the next
// row.
TEST_F(EconomyTest, EveryButtonOfTheHomePageAndTheLevelScreenChangesTheScreenOrSaysWhy) {
  // Each row: what the button is, how to reach and tap it, and what must follow.
  auto opened = [this](const std::string& name) {
    // The name is copied into the lambda, which is run long after this call has returned.
    return [this, name] { return pm->FindOpen(name) != nullptr; };
  };
  auto toasted = [this](std::string text) { return [this, text] { return LastToast() == text; }; };
  struct Row {
    std::string name;
    std::function<void()> before;
    // A function and not a node, because the button is looked up when its row runs; some do not
    // exist while the table is being built.
    std::function<Node*()> button;
    std::function<bool()> follows;
  };
  auto at = [this](std::string path) { return [this, path] { return harness->Find(path); }; };
  auto page = [](int index) { return [index] { return HomeLayout::Find()->currentIndex == index; }; };
  auto tab = [at](int index) {
    return at("StartScreen/Canvas/Home/TabBar/Row/Tabs/Tab" + std::to_string(index));
  };
  // Sets how far the player has come. The party button answers with a toast at level 5 and opens
  // the party at level 30.
  auto reached = [](int32_t maxLevel) {
    return [maxLevel] { GameManager::instance()->maxLevelID = maxLevel; };
  };
  std::vector<Row> home = {
      {"home shop", {}, at(std::string(kHome) + "ShopBtn"), opened("Shop")},
      {"home gift", {}, at(std::string(kHome) + "GiftBtn"), opened("Gift")},
      {"header coins", {}, at("StartScreen/Canvas/Home/Head/Coins"), page(0)},
      {"header avatar", {}, at("StartScreen/Canvas/Home/Head/AvatarBtn"), opened("Profile")},
      {"header settings", {}, at("StartScreen/Canvas/Home/Head/SettingsBtn"), opened("Settings")},
      {"sign in", {}, at(std::string(kHome) + "FbBindBtn"), opened("FbBindTip")},
      {"skins", {}, at(std::string(kHome) + "SkinBtn"), opened("SkinList")},
      {"maps", {}, at(std::string(kHome) + "MapBtn"), opened("Map")},
      {"party while locked", reached(5), at(std::string(kHome) + "PartyBtn"),
       [this] { return !LastToast().empty() && !pm->FindOpen("PartyUI"); }},
      {"party", reached(30), at(std::string(kHome) + "PartyBtn"), opened("PartyUI")},
      {"shop tab", {}, tab(0), page(0)},
      {"tasks tab", {}, tab(1), page(1)},
      {"battle tab", {}, tab(3), page(3)},
      {"season tab", {}, tab(4), page(4)},
      {"play", reached(1), at(std::string(kHome) + "Play"),
       [] { return GameManager::instance()->gameUI != nullptr; }},
  };
  for (auto& r : home) {
    SCOPED_TRACE(r.name);
    if (r.before) r.before();
    // Starts from the home page each time, so a row that expects page 0 cannot pass on the page
    // left by the row before.
    HomeLayout::Find()->ToIndex(2);
    harness->Step(0.5f);
    ASSERT_TRUE(harness->TapNode(r.button()));
    harness->Step(0.5f);
    EXPECT_TRUE(r.follows());
    for (auto& p : pm->currentPopList()) pm->CloseCard(p->name);
    harness->Step(0.5f);
  }
  // The last row starts a level, so the game goes back home before the second table starts its
  // own.
  if (GameManager::instance()->gameUI) {
    GameManager::instance()->PauseBackHome();
    harness->Step(1.f);
  }

  // Type 1 gives the tray its coin button, which the last row of the table taps.
  GlobalConfig::instance().data.gameConfig.game_buffer_type = 1;
  // No recalls are held, so the recall button shows its "+" and leads to the shop. Tips and
  // exchanges are set to 0 in their own rows.
  User().recallCount = 0;
  StartLevel(2);
  GamePlayUI* ui = UI();
  // The chest rows build on one another. The timer is restarted, so the chest must wait; then it
  // is made ready with no video loaded; then a video is loaded and the tap opens the offer. In
  // another order the expected answers change.
  std::vector<Row> level = {
      {"waiting chest", [ui] { ui->ResetTreasureTime(); }, [ui] { return ui->treasureBtn.get(); },
       [this] { return LastToast().starts_with(Localization::Format("Chest ready in {0}", {""})); }},
      {"ready chest without a video",
       [] { QORVCommonUtil::NoteDatetime(WallClock::Now(), GamePlayUI::treasureKey); },
       [ui] { return ui->treasureBtn.get(); }, toasted(Localization::Get("Loading ads"))},
      {"ready chest", [this] { LoadVideo(); }, [ui] { return ui->treasureBtn.get(); }, opened("FreeCoins")},
      {"recall +", {}, [ui] { return ui->recallBtn.get(); }, opened("Shop")},
      {"tip +", [] { User().autoTipCount = 0; }, [ui] { return ui->tipBtn.get(); }, opened("Shop")},
      {"exchange +", [] { User().exchangeCount = 0; }, [ui] { return ui->exchangeBtn.get(); },
       opened("Shop")},
      {"piggy", {}, [ui] { return ui->piggyBtn.get(); }, opened("PiggyBank")},
      {"pause", {}, [ui] { return ui->pauseBtn.get(); }, opened("GamePause")},
      {"tray add-slot",
       {},
       [] { return GameBufferManager::Find()->boxCoinsBtn.get(); },
       opened("BoxPropShop")},
  };
  for (auto& r : level) {
    SCOPED_TRACE(r.name);
    if (r.before) r.before();
    harness->Step(1.1f);  // the chest reads its timer once a second
    Node* b = r.button();
    ASSERT_NE(b, nullptr);
    // Makes sure the button is really on screen before the tap, so a hidden one is named as the
    // cause.
    ASSERT_TRUE(b->activeInHierarchy());
    ASSERT_TRUE(harness->TapNode(b));
    harness->Step(0.5f);
    EXPECT_TRUE(r.follows());
    for (auto& p : pm->currentPopList()) pm->CloseCard(p->name);
    harness->Step(0.5f);
  }
}

// ---- the look ------------------------------------------------------------------------------------

class EconomyShots : public EconomyTest {
 protected:
  // Turns drawing on for the shots; the setup and the helpers are those of EconomyTest.
  EconomyShots() : EconomyTest(true) {}
};

// Every new screen drawn (saved as PNGs when TW_SHOTS names a folder).
TEST_F(EconomyShots, EveryScreen) {
  // Opens a screen, lets its entry animation play, takes the shot and closes it again. A failed
  // ASSERT leaves this lambda but not the test, so the remaining screens are still tried.
  auto shoot = [this](const std::string& file, const std::function<void()>& open, const std::string& view,
                      float wait = 0.6f) {
    open();
    harness->Step(wait);
    ASSERT_NE(pm->FindOpen(view), nullptr) << view;
    Shot(file);
    for (auto& p : pm->currentPopList()) pm->CloseCard(p->name);
    // Closes the named view in its other form too, for screens that are not cards in the list.
    pm->CloseFade(view);
    harness->Step(0.6f);
  };
  SetCoins(1234);
  shoot(
      "shop_store.png", [this] { ShowIAPShop(); }, "Shop");
  shoot(
      "shop_props.png", [this] { ShowCoinsShop(Shop::Tip); }, "Shop");
  shoot(
      "gift.png", [this] { ShowGift(); }, "Gift");
  shoot(
      "free_props.png", [this] { ShowFreeProps(Shop::Exchange); }, "FreeProps");
  shoot(
      "reward.png",
      [this] {
        ShowCommonReward(CommonRewardModel{50, 0, 2, 0, 1, AvatarReward{2, AvatarType::avatar, 3}});
      },
      "CommonReward");
  shoot(
      "reward_party.png",
      [this] {
        ShowPartyRewar(CommonRewardModel{120, 1, 0, 0, 0, std::nullopt}, {});
      },
      "CommonReward");
  shoot(
      "reward_sign_in.png", [this] { ShowFBBindReward(); }, "CommonReward");
  User().installVersion = "1.4.0";
  shoot(
      "unlock.png", [this] { ShowCommonUnlock(1); }, "CommonUnlock");
  HomeLayout::Find()->ToIndex(0);
  harness->Step(0.5f);
  Shot("shop_page.png");
  HomeLayout::Find()->ToIndex(2);
  harness->Step(0.5f);
  pm->CollectCoinsToWallet(harness->Find(std::string(kHome) + "Play"), 15);
  // Stops in mid-flight, so the coins are spread between the button and the header.
  harness->Step(0.6f);
  Shot("coin_burst.png");
  // Lets the burst land before the level starts and hides the header.
  harness->Step(1.f);

  GlobalConfig::instance().data.gameConfig.game_buffer_type = 1;
  StartLevel(2);
  shoot(
      "slot_shop_coins.png", [this] { ShowBoxPropShop(); }, "BoxPropShop");
  GlobalConfig::instance().data.gameConfig.game_buffer_type = 2;
  shoot(
      "slot_shop_ad.png", [this] { ShowBoxPropShop(); }, "BoxPropShop");
  // Waits longer than the other shots because the play button takes time to grow in.
  shoot(
      "slot_before_level.png", [this] { ShowAdGridUI(); }, "AdGridUI", 1.6f);
  shoot(
      "free_chest.png", [this] { ShowFressCoins(); }, "FreeCoins");
  // The opened chest is shot by hand, because its result view comes after a tap and a finished
  // video, which the helper has no step for.
  LoadVideo();
  ShowFressCoins();
  harness->Step(0.5f);
  auto* chest = Open<FreeCoins>("FreeCoins");
  ASSERT_NE(chest, nullptr);
  ASSERT_TRUE(Tap(chest->okBtn));
  WatchAd();
  harness->Step(2.f);
  Shot("free_chest_open.png");
}

}  // namespace
}  // namespace tw
