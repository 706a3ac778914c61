// The lucky slot: reels driven frame by frame from each draw, prices, payouts of both versions, and
// the spin button through taps.
#include "modes/luck_solt.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/game_manager.h"
#include "modes/party_bot.h"
#include "modes/party_manager.h"
#include "platform/localization.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "services/event_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

constexpr const char* kSix = "1.4.0";   // installs before 1.4.6 get the six-symbol slot
constexpr const char* kFive = "1.4.6";  // later ones the five-symbol slot

class LuckSoltTest : public testing::GameTest {
 protected:
  explicit LuckSoltTest(bool draw = false) : GameTest(draw) {}
  void SetUp() override {
    GameTest::SetUp();
    SettingsStore::SetInt("Help-", 5);
    BootToHome();
    pm = PopUpManager::instance();
  }

  // Opens the slot of that install's version and lets its fade-in end.
  LuckSolt* Open(const char* installVersion) {
    GameUserData::instance().data.installVersion = installVersion;
    ShowLuckSolt();
    harness->Step(0.3f);
    return LuckSolt::Find();
  }
  void Close() {
    CloseLuckSolt();
    harness->Step(0.3f);
  }
  // Takes what the reward pop-up over the slot offers, once (it pays on collect), and lets it close.
  void Collect() { CollectReward("a finished spin shows its reward"); }

  struct Run {
    std::array<int, 3> frames{};  // frames each reel moved before it settled
    std::array<int32_t, 3> stops{};
  };
  // Sets the reels turning towards the draws and steps one frame at a time until the spin finished.
  Run Drive(LuckSolt* slot, int r1, int r2, int r3, float dt = 1.f / 60.f) {
    Run run;
    slot->StartReels(r1, r2, r3);
    const float* speeds[3] = {&slot->speed1, &slot->speed2, &slot->speed3};
    for (int frame = 1; frame <= 400 && slot->isScorll; ++frame) {
      harness->Frame(dt);
      for (int k = 0; k < 3; ++k)
        if (run.frames[static_cast<size_t>(k)] == 0 && *speeds[k] <= 0)
          run.frames[static_cast<size_t>(k)] = frame;
    }
    EXPECT_FALSE(slot->isScorll) << "the spin never finished";
    run.stops = {slot->selectIndex1, slot->selectIndex2, slot->selectIndex3};
    return run;
  }
  std::vector<std::string> Digits(LuckSolt* slot) const {
    std::vector<std::string> out;
    for (const auto& c : slot->numberLayout->children())
      if (c->name != "Icon") out.push_back(c->text ? c->text->value : "?");
    return out;
  }

  PopUpManager* pm = nullptr;
  std::vector<std::pair<int, int>> tasks;  // daily-task reports
  Subscription taskReports;
};

TEST_F(LuckSoltTest, ReelsStopWhereTheirDrawSends) {
  // Frames each reel turns, by draw; both versions travel the same distances.
  const std::array<int, 3> kFrames[] = {{86, 165, 245},  {94, 173, 253},  {102, 181, 261},
                                        {110, 189, 268}, {118, 197, 276}, {126, 205, 284}};
  struct Version {
    const char* install;
    std::vector<std::array<int32_t, 3>> stops;  // by draw: reels 1, 2, 3
  };
  const Version versions[] = {
      {kSix, {{5, 3, 1}, {6, 4, 2}, {1, 5, 3}, {2, 6, 4}, {3, 1, 5}, {4, 2, 6}}},
      {kFive, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}},
  };
  for (const Version& v : versions) {
    LuckSolt* slot = Open(v.install);
    ASSERT_NE(slot, nullptr);
    const float wrap = slot->totalLong;
    for (size_t r = 0; r < v.stops.size(); ++r) {
      const int draw = static_cast<int>(r);
      Run run = Drive(slot, draw, draw, draw);
      SCOPED_TRACE(std::string(v.install) + " draw " + std::to_string(draw));
      EXPECT_EQ(run.stops, v.stops[r]);
      EXPECT_GE(run.frames[0], 86);
      EXPECT_LE(run.frames[0], 126);
      EXPECT_GE(run.frames[2], 245);
      EXPECT_LE(run.frames[2], 284);
      // Counted in frames: the travel, and so the frame of each stop, follows from the draw alone.
      EXPECT_EQ(run.frames, kFrames[r]);
      // Each strip rests exactly on its stop; the repeat of position 0 wraps back to position 0.
      harness->Frame();
      const NodeRef* strips[3] = {&slot->scroll1, &slot->scroll2, &slot->scroll3};
      for (size_t k = 0; k < 3; ++k) {
        const float rest = -(slot->offsetEdge + slot->spacing * static_cast<float>(run.stops[k]));
        const float y = (*strips[k])->position.y;
        EXPECT_TRUE(y == rest || (rest <= -wrap && y == -slot->offsetEdge))
            << "reel " << k + 1 << " at " << y;
      }
    }
    // At half the frame rate the reels take the same frames to the same stops.
    const int lastDraw = static_cast<int>(v.stops.size()) - 1;
    Run slow = Drive(slot, lastDraw, lastDraw, lastDraw, 1.f / 30.f);
    EXPECT_EQ(slow.stops, v.stops.back());
    EXPECT_EQ(slow.frames, kFrames[v.stops.size() - 1]);
    Close();
  }
}

TEST_F(LuckSoltTest, DrawsPricesAndPayoutsOfBothVersions) {
  // Draw boundaries: the six-symbol reel splits [0, 1] at 0.167 steps, the five-symbol one at 0.2.
  struct DrawCase {
    float u;
    int32_t six, five;
  };
  const DrawCase draws[] = {{0.f, 0, 0},    {0.166f, 0, 0}, {0.168f, 1, 0}, {0.199f, 1, 0}, {0.201f, 1, 1},
                            {0.333f, 1, 1}, {0.335f, 2, 1}, {0.5f, 2, 2},   {0.502f, 3, 2}, {0.667f, 3, 3},
                            {0.669f, 4, 3}, {0.801f, 4, 4}, {0.834f, 4, 4}, {0.836f, 5, 4}, {1.f, 5, 4}};
  LuckSolt* six = Open(kSix);
  ASSERT_NE(six, nullptr);
  EXPECT_FLOAT_EQ(six->totalLong, 1353.f);
  for (const DrawCase& d : draws) EXPECT_EQ(six->RandomIndex(d.u), d.six) << d.u;
  Close();
  LuckSolt* five = Open(kFive);
  ASSERT_NE(five, nullptr);
  EXPECT_NE(dynamic_cast<LuckSoltOld*>(five), nullptr);
  EXPECT_FLOAT_EQ(five->totalLong, 1155.f);
  for (const DrawCase& d : draws) EXPECT_EQ(five->RandomIndex(d.u), d.five) << d.u;
  Close();

  const std::pair<int32_t, int32_t> prices[] = {{0, 0},   {1, 200}, {2, 220}, {3, 240}, {4, 260},
                                                {5, 280}, {6, 300}, {7, 300}, {40, 300}};
  for (auto [n, price] : prices) EXPECT_EQ(LuckSolt::Price(n), price) << n;

  // Payouts: what the three stops add up to, paid when the reward pop-up is collected.
  struct PayCase {
    const char* install;
    std::array<int, 3> draw;
    std::array<int32_t, 5> counts;  // coins, recall, tip, exchange, tickets
  };
  const PayCase pays[] = {
      {kSix, {0, 0, 0}, {50, 1, 0, 0, 1}},   // ticket, 50 coins, recall
      {kSix, {5, 5, 5}, {0, 0, 1, 1, 0}},    // exchange, nothing, tip
      {kSix, {2, 4, 3}, {0, 2, 0, 1, 0}},    // recall, recall, exchange
      {kSix, {1, 2, 4}, {0, 0, 1, 0, 2}},    // tip (the repeat), ticket, ticket
      {kFive, {1, 1, 1}, {0, 0, 0, 0, 0}},   // three blanks: an empty reward
      {kFive, {0, 2, 4}, {50, 1, 1, 0, 0}},  // recall, 50 coins, tip (the repeat)
      {kFive, {3, 3, 3}, {0, 0, 0, 3, 0}},   // three exchanges
  };
  for (const PayCase& c : pays) {
    SCOPED_TRACE(std::string(c.install) + " draws " + std::to_string(c.draw[0]) + std::to_string(c.draw[1]) +
                 std::to_string(c.draw[2]));
    const CommonRewardModel paid{c.counts[0], c.counts[1], c.counts[2],
                                 c.counts[3], c.counts[4], std::nullopt};
    LuckSolt* slot = Open(c.install);
    ASSERT_NE(slot, nullptr);
    const UserData before = GameUserData::instance().data;
    const int32_t coins = QORVCoinsManager::instance().Coins();
    Drive(slot, c.draw[0], c.draw[1], c.draw[2]);
    EXPECT_EQ(slot->reward(), paid);
    EXPECT_EQ(QORVCoinsManager::instance().Coins(), coins) << "nothing is paid before the collect";
    Collect();
    const UserData& after = GameUserData::instance().data;
    EXPECT_EQ(after.recallCount - before.recallCount, paid.recall);
    EXPECT_EQ(after.autoTipCount - before.autoTipCount, paid.tip);
    EXPECT_EQ(after.exchangeCount - before.exchangeCount, paid.exchange);
    EXPECT_EQ(after.battleInfo.battleTicket - before.battleInfo.battleTicket, paid.tickets);
    EXPECT_EQ(QORVCoinsManager::instance().Coins() - coins, paid.coins);
    EXPECT_TRUE(slot->closeBtn->activeSelf());
    Close();
  }
}

TEST_F(LuckSoltTest, SpinButtonChargesByTodaysSpins) {
  taskReports = TaskManager::OnReported.Add([this](int32_t id, int32_t n) {
    if (id != 5) tasks.emplace_back(id, n);  // 5 is earning coins, which the test itself does
  });
  EventManager::ClearSent();
  QORVCoinsManager& wallet = QORVCoinsManager::instance();
  PartyManager& party = PartyManager::instance();

  // The first spin of the day is free: the free mark and the pulsing hand, no digits.
  LuckSolt* slot = Open(kSix);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->playPrice, 0);
  EXPECT_TRUE(slot->freeIcon->activeSelf());
  EXPECT_FALSE(slot->numberLayout->activeSelf());
  EXPECT_TRUE(slot->helpHand->activeSelf());
  harness->Step(0.25f);
  EXPECT_LT(slot->helpHand->scale.x, 1.f) << "the hand pulses";
  slot->PointerDown();
  harness->Step(0.15f);
  EXPECT_FLOAT_EQ(slot->freeIcon->position.y, slot->freeOriginY - 10.f);
  slot->PointerUp();
  harness->Step(0.15f);
  EXPECT_FLOAT_EQ(slot->freeIcon->position.y, slot->freeOriginY);

  SetCoins(150);
  ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
  EXPECT_TRUE(slot->isScorll);
  EXPECT_FALSE(slot->closeBtn->activeSelf());
  EXPECT_EQ(wallet.Coins(), 150);
  EXPECT_EQ(Count("luckyturn_click_free"), 1);
  EXPECT_EQ(tasks, (std::vector<std::pair<int, int>>{{10, 1}}));
  EXPECT_EQ(party.luckPlayCount, 1);
  EXPECT_EQ(party.totalPlayTimes, 1);
  // The button already shows the next price.
  EXPECT_FALSE(slot->freeIcon->activeSelf());
  EXPECT_FALSE(slot->helpHand->activeSelf());
  EXPECT_EQ(Digits(slot), (std::vector<std::string>{"2", "0", "0"}));
  // A press while the reels turn does nothing.
  harness->Step(0.5f);
  ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
  EXPECT_EQ(party.luckPlayCount, 1);
  ASSERT_TRUE(harness->StepUntil([slot] { return !slot->isScorll; }, 6.f));
  EXPECT_TRUE(slot->closeBtn->activeSelf());
  Collect();

  // 199 coins do not buy a spin of 200: the slot's own toast, nothing else. Shown untranslated, the
  // toast names its own key (the attire card's "Insufficient coins" reads the same in English).
  SetCoins(199);
  struct Untranslated {
    Untranslated() { Localization::SetLanguage("untranslated"); }
    ~Untranslated() { Localization::SetLanguage("en"); }
  } untranslated;
  ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
  EXPECT_FALSE(slot->isScorll);
  EXPECT_EQ(wallet.Coins(), 199);
  EXPECT_EQ(party.luckPlayCount, 1);
  auto* toasts = slot->toastManager->GetBehaviour<ToastManager>();
  ASSERT_NE(toasts, nullptr);
  ASSERT_EQ(toasts->toasts.size(), 1u);
  EXPECT_EQ(toasts->toasts[0]->Find("Text")->text->value, "Not enough coins");
  Localization::SetLanguage("en");

  // Paid spins cost 200, 220, ... up to 300, which then stays; each is told with the count before it.
  SetCoins(5000);
  const int32_t expected[] = {200, 220, 240, 260, 280, 300};
  for (int32_t price : expected) {
    const int32_t before = wallet.Coins();
    ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
    EXPECT_EQ(before - wallet.Coins(), price);
    ASSERT_TRUE(harness->StepUntil([slot] { return !slot->isScorll; }, 6.f));
    // Paid as the reels stop; the collect pays nothing more.
    EXPECT_EQ(wallet.Coins() - (before - price), slot->reward().coins);
    Collect();
    EXPECT_EQ(wallet.Coins() - (before - price), slot->reward().coins);
    SetCoins(5000);
  }
  EXPECT_EQ(Digits(slot), (std::vector<std::string>{"3", "0", "0"}));
  EXPECT_EQ(Count("luckyturn_click_coins"), 6);
  std::vector<std::string> counts;
  for (const TrackedEvent& e : EventManager::Sent())
    if (e.name == "luckyturn_click_coins") counts.push_back(e.params.value("Count", std::string()));
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(tasks.size(), 7u);
  Close();

  // The five-symbol slot counts no daily task.
  slot = Open(kFive);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->playPrice, 300);
  ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
  EXPECT_TRUE(slot->isScorll);
  EXPECT_EQ(tasks.size(), 7u);
  ASSERT_TRUE(harness->StepUntil([slot] { return !slot->isScorll; }, 6.f));
  Collect();
  Close();
  EXPECT_EQ(LuckSolt::Find(), nullptr);

  // The next day's start makes the first spin free again; the chest count stays.
  WallClock::Set(DateTime::FromCivil(2026, 12, 24, 9, 0, 0));
  party.Init();
  EXPECT_EQ(party.luckPlayCount, 0);
  EXPECT_EQ(party.totalPlayTimes, 8);
  slot = Open(kSix);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->playPrice, 0);
  EXPECT_TRUE(slot->freeIcon->activeSelf());
}

TEST_F(LuckSoltTest, AutoplaySpinsOncePerDayOnceThePartyOpens) {
  GameManager* gm = GameManager::instance();
  ASSERT_NE(gm, nullptr);
  std::vector<std::string> lines;
  SlotErrand errand;
  errand.report = [&lines](const std::string& line) { lines.push_back(line); };
  // One look of the bot, then the time until its next look.
  auto look = [&] {
    bool acted = errand.Step();
    harness->Step(0.5f);
    return acted;
  };

  gm->maxLevelID = SlotErrand::kPartyOpensAfter;
  EXPECT_FALSE(errand.Due());
  EXPECT_FALSE(look());
  EXPECT_EQ(LuckSolt::Find(), nullptr);

  gm->maxLevelID = SlotErrand::kPartyOpensAfter + 1;
  EXPECT_TRUE(errand.Due());
  ASSERT_TRUE(look());
  LuckSolt* slot = LuckSolt::Find();
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(errand.Due()) << "today's spin is under way";
  ASSERT_TRUE(look());
  EXPECT_EQ(PartyManager::instance().luckPlayCount, 1);
  for (int i = 0; i < 20 && slot->isScorll; ++i) EXPECT_TRUE(look()) << "it waits on the reels";
  ASSERT_FALSE(slot->isScorll);
  const std::string paid = SlotErrand::PaidLine(*slot);
  EXPECT_FALSE(look()) << "the reward pop-up over the slot is the bot's";
  Collect();
  EXPECT_TRUE(look());
  EXPECT_EQ(lines, std::vector<std::string>{paid});
  EXPECT_EQ(LuckSolt::Find(), nullptr);
  EXPECT_FALSE(look());

  // The next day it goes again.
  WallClock::Set(DateTime::FromCivil(2026, 12, 24, 8, 0, 0));
  EXPECT_TRUE(errand.Due());

  // The line names each reel's payout in reel order.
  slot = Open(kSix);
  ASSERT_NE(slot, nullptr);
  Drive(slot, 0, 0, 0);
  EXPECT_EQ(SlotErrand::PaidLine(*slot), "slot paid ticket, 50 coins, recall");
  Drive(slot, 5, 5, 5);
  EXPECT_EQ(SlotErrand::PaidLine(*slot), "slot paid exchange, none, tip");
}

class LuckSoltLookTest : public LuckSoltTest {
 protected:
  LuckSoltLookTest() : LuckSoltTest(true) {}
};

TEST_F(LuckSoltLookTest, FreeSpinningAndStopped) {
  LuckSolt* slot = Open(kSix);
  ASSERT_NE(slot, nullptr);
  Shot("slot_free.png");
  ASSERT_TRUE(harness->TapNode(slot->spinBtn.get()));
  harness->Step(1.5f);
  ASSERT_TRUE(slot->isScorll);
  Shot("slot_spinning.png");
  ASSERT_TRUE(harness->StepUntil([slot] { return !slot->isScorll; }, 6.f));
  harness->Step(0.3f);
  Shot("slot_stopped.png");
  Close();
  slot = Open(kFive);
  ASSERT_NE(slot, nullptr);
  slot->StartReels(0, 2, 4);
  ASSERT_TRUE(harness->StepUntil([slot] { return !slot->isScorll; }, 6.f));
  harness->Step(0.3f);
  Shot("slot_five_stopped.png");
}

}  // namespace
}  // namespace tw
