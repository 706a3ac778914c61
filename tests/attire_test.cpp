// Avatars and frames: ownership rules, the record, and the attire screens through taps.
#include "shell/home/attire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "modes/battle_pass_manager.h"
#include "platform/resources.h"
#include "player/avatar_manager.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "player/task_manager.h"
#include "progression/maps/map_manager.h"
#include "shell/home/profile.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/fake_map_progress.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

using UT = AvatarManager::UnlockType;
using Model = AvatarManager::AvatarInfoModel;

// Checks the avatar and frame records without opening a screen: which unlock kinds count as owned,
// when the record moves from the shipped table to a file, and whether each shipped entry can be
// obtained. Ownership is worked out from the model together with outside state, namely the star
// total and the sign-in, so tests change that state and ask the same models again. A second
// fixture further down drives the same data through taps on the attire screens.
class AvatarRecordTest : public testing::GameTest {
 protected:
  void TearDown() override {
    // The fake goes before the base teardown, the reverse of the order in which the two were set
    // up.
    maps.reset();
    GameTest::TearDown();
  }
  // Empty until a test calls emplace, so a test that needs no chosen star total runs without the
  // fake.
  std::optional<testing::FakeMapProgress> maps;
};

TEST_F(AvatarRecordTest, UnlockRulesPerKind) {
  // The reference points into the fake held by the fixture, so assigning to it later changes what
  // the next ownership check sees. It is valid only until that fake is reset.
  int32_t& stars = maps.emplace().stars;
  stars = 30;
  GameUserData::instance().Init();
  struct Case {
    const char* what;
    Model m;
    bool owned;
  };
  // In each model the third value is the price and the last is what has been collected towards it.
  // Coins and chips unlock on reaching the price (5 of 5), but stars must exceed it: with 30 stars
  // a price of 30 stays locked and 29 opens. A free entry ignores both numbers, so 0 collected
  // against 5 is still owned.
  const Case cases[] = {
      {"free", {0, UT::free, 5, AvatarType::avatar, 0}, true},
      {"coins unpaid", {1, UT::coins, 300, AvatarType::avatar, 0}, false},
      {"coins paid", {1, UT::coins, 300, AvatarType::avatar, 300}, true},
      {"chips short by one", {2, UT::chip, 5, AvatarType::frame, 4}, false},
      {"chips enough", {2, UT::chip, 5, AvatarType::frame, 5}, true},
      {"stars equal to the price", {3, UT::star, 30, AvatarType::avatar, 0}, false},
      {"stars below", {3, UT::star, 31, AvatarType::avatar, 0}, false},
      {"stars above", {3, UT::star, 29, AvatarType::avatar, 0}, true},
      {"signed out", {4, UT::facebook, 0, AvatarType::avatar, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m.owned(), c.owned) << c.what;
  stars = 31;
  EXPECT_TRUE((Model{3, UT::star, 30, AvatarType::avatar, 0}.isUnlock()));
  GameUserData::instance().LogSuccess("Robin", true);
  // This one object answers true and later false without being touched, because the sign-in state
  // is read at each call and not stored in the model.
  Model fb{4, UT::facebook, 0, AvatarType::frame, 0};
  EXPECT_TRUE(fb.isUnlock());
  GameUserData::instance().ChangeFrame(4);
  GameUserData::instance().LogoutSucces();
  EXPECT_FALSE(fb.isUnlock()) << "signing out locks it again";
  EXPECT_EQ(GameUserData::instance().data.myInfo.Frame, 4) << "a frame chosen earlier stays chosen";
  // Pictures wrap round the thirteen.
  EXPECT_EQ(AvatarManager::AvatarSprite(14), AvatarManager::AvatarSprite(1));
  EXPECT_EQ(AvatarManager::FrameSprite(14), "Avatar/frame_1.png");
}

TEST_F(AvatarRecordTest, TableUntilTheFirstChangeThenTheFile) {
  AvatarManager& am = AvatarManager::instance();
  am.Init();
  ASSERT_EQ(am.data.avatarModels.size(), 13u);
  ASSERT_EQ(am.data.frameModels.size(), 13u);
  // An avatar's id has to equal its position, since tests and rewards use the id directly as an
  // index into the list.
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(am.data.avatarModels[i].id, static_cast<int32_t>(i));
    EXPECT_EQ(am.data.frameModels[i].avatarType, AvatarType::frame);
  }
  EXPECT_FALSE(std::filesystem::exists(AvatarManager::FilePath())) << "no file before a change";
  int changes = 0;
  Subscription s = AvatarManager::OnAvatarChange.Add([&] { ++changes; });
  // Taken from the loaded record instead of written as a number, so the test holds whatever count
  // the shipped table starts with.
  const int32_t before = am.data.frameModels[5].collectCount;
  am.GetChip(AvatarReward{5, AvatarType::frame, 2});
  EXPECT_EQ(am.data.frameModels[5].collectCount, before + 2);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(std::filesystem::exists(AvatarManager::FilePath()));
  am.GetChip(AvatarReward{13, AvatarType::frame, 2});  // past the list: refused, nothing saved
  EXPECT_EQ(changes, 1);
  // Read back from the file, not the table.
  Singletons::ResetAll();
  // Fetched anew because the earlier reference belongs to the instance from before the reset and
  // must not be used after it.
  AvatarManager::instance().Init();
  EXPECT_EQ(AvatarManager::instance().data.frameModels[5].collectCount, before + 2);
}

// Passes true to the base fixture to turn drawing on, which the screenshots need. Each test starts
// on the home screen and reaches the attire screen through the profile card, as a player would.
class AttireScreenTest : public testing::GameTest {
 protected:
  AttireScreenTest() : GameTest(true) {}
  void SetUp() override {
    GameTest::SetUp();
    SettingsStore::SetInt("Help-", 5);
    BootToHome();
    pm = PopUpManager::instance();
  }
  // Returns null when the profile did not open or the tap on its button did not land, so callers
  // must check the result before using it.
  Attire* OpenAttire() {
    ShowProfile();
    harness->Step(0.6f);
    Profile* p = Profile::Find();
    if (!p || !harness->TapNode(p->node()->Find("AttireBtn"))) return nullptr;
    harness->Step(0.6f);
    return Attire::Find();
  }
  PopUpManager* pm = nullptr;
};

TEST_F(AttireScreenTest, OwnedFirstCoinUnlockAndChoice) {
  Attire* attire = OpenAttire();
  ASSERT_NE(attire, nullptr);
  // Owned entries (0-3 of the table) lead; avatar 4 (sign-in) and the priced ones follow in table order.
  std::vector<int32_t> ids;
  // Item takes a position in the displayed order, not an id; the id has to be read from the model
  // behind it. The two agree here only because the owned entries are also the first four of the
  // table.
  for (size_t i = 0; i < 13; ++i) ids.push_back(attire->Item(AvatarType::avatar, i)->model->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  AttireItem* five = attire->Item(AvatarType::avatar, 5);
  EXPECT_TRUE(five->lockImage->activeSelf());
  EXPECT_EQ(five->priceNumber->text->value, "300");
  EXPECT_EQ(attire->Item(AvatarType::avatar, 7)->priceNumber->text->value, "0/5");
  EXPECT_EQ(attire->Item(AvatarType::avatar, 4)->priceNumber->text->value, "Facebook");
  Shot("attire_avatars.png");

  // Too few coins: the card's own toast, nothing changes.
  ASSERT_TRUE(harness->TapNode(five->node()));
  harness->Step(0.6f);
  Node* card = pm->FindOpen("AttireUnlock");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetBehaviour<AttireUnlock>()->tip->text->value, "Unlock this attire?");
  Shot("attire_unlock.png");
  ASSERT_TRUE(harness->TapNode(card->Find("Button")));
  harness->Frame();
  EXPECT_FALSE(AvatarManager::instance().data.avatarModels[5].owned());
  auto* toasts = card->GetBehaviour<AttireUnlock>()->toastManager->GetBehaviour<ToastManager>();
  ASSERT_NE(toasts, nullptr);
  ASSERT_EQ(toasts->toasts.size(), 1u);
  EXPECT_EQ(toasts->toasts[0]->Find("Text")->text->value, "Not enough coins");
  harness->Step(3.f);

  QORVCoinsManager::instance().AddCoins(400);
  ASSERT_TRUE(harness->TapNode(card->Find("Button")));
  harness->Step(0.6f);
  // The balance was 0 before the 400 were added, so paying the price of 300 leaves 100. A leftover
  // from setup or a charge on the refused first attempt would show up here.
  EXPECT_EQ(QORVCoinsManager::instance().Coins(), 100);
  EXPECT_EQ(pm->FindOpen("AttireUnlock"), nullptr);
  // Owned now, so it moves up to follow 0-3; not chosen until pressed.
  AttireItem* moved = attire->Item(AvatarType::avatar, 4);
  // The owned group is now 0, 1, 2, 3, 5, which puts id 5 at position 4 and pushes the locked id 4
  // down behind it.
  EXPECT_EQ(moved->model->id, 5);
  EXPECT_FALSE(moved->selectedImage->activeSelf());
  ASSERT_TRUE(harness->TapNode(moved->node()));
  EXPECT_EQ(GameUserData::instance().data.myInfo.Avatar, 5);
  EXPECT_TRUE(attire->Item(AvatarType::avatar, 4)->selectedImage->activeSelf());
  EXPECT_EQ(attire->avatarImage->picture->sprite, AvatarManager::AvatarSprite(5));

  ASSERT_TRUE(harness->TapNode(attire->frameButton.get()));
  EXPECT_TRUE(attire->frameView->activeSelf());
  // The frame list has to be switched to first, as the check above confirms, before one of its
  // items can be tapped.
  ASSERT_TRUE(harness->TapNode(attire->Item(AvatarType::frame, 2)->node()));
  EXPECT_EQ(GameUserData::instance().data.myInfo.Frame, 2);
  Shot("attire_frames.png");
  CloseAttire();
  harness->Step(0.6f);
  // The profile card follows the change.
  Profile* profile = Profile::Find();
  // Nothing here reopens the profile, so the pictures checked below must have been updated by the
  // choices made on the attire screen.
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->avatar->picture->sprite, AvatarManager::AvatarSprite(5));
  EXPECT_EQ(profile->frame->picture->sprite, "Avatar/frame_2.png");
  Shot("profile.png");
}

// Every avatar and frame of the shipped table can be had: free, paid, signed in, within the stars
// the levels give, or by pieces that a task goal or a pass step pays (both come back: the tasks each
// day, the pass each season).
TEST_F(AvatarRecordTest, EveryShippedAvatarAndFrameCanBeUnlocked) {
  AvatarManager& avatars = AvatarManager::instance();
  avatars.ReadFromLocal();  // no file yet: the shipped table
  ASSERT_FALSE(avatars.data.avatarModels.empty());
  ASSERT_FALSE(avatars.data.frameModels.empty());
  // Gathers the sources of pieces in one list. A task goal with a negative avatar id pays none and
  // is skipped; for a pass step the amount comes from the step's Num.
  std::vector<AvatarReward> pieces;
  for (const TaskModel& t : TaskManager::instance().ReadTable())
    for (const TaskGoals& g : t.goals)
      if (g.Avatar.id >= 0) pieces.push_back(g.Avatar);
  std::vector<std::string> errors;
  const auto pass = ReadBattlePassTable(Resources::LoadText("Battle/BattlePass").value_or(""), errors);
  ASSERT_TRUE(pass) << (errors.empty() ? "" : errors[0]);
  for (const BattlePassModel& step : *pass)
    if (step.Type == PassRewardType::avatar && step.Avatar)
      pieces.push_back({step.Avatar->id, step.Avatar->avatarType, step.Num});
  const auto levels = ReadLevelTable(Resources::LoadText("Level").value_or(""), errors);
  ASSERT_TRUE(levels) << (errors.empty() ? "" : errors[0]);
  // The upper limit is three stars per level row. With 100 rows that is 300, enough for a price of
  // 299 but not for one of 300.
  const int32_t allStars = 3 * static_cast<int32_t>(levels->size());

  // Looks from the rewards towards the lists, to catch a reward whose id lies past the end. The
  // loop after it starts from existing entries and would not notice such a reward.
  for (const AvatarReward& r : pieces) {
    const auto& list =
        r.avatarType == AvatarType::frame ? avatars.data.frameModels : avatars.data.avatarModels;
    EXPECT_TRUE(r.id < static_cast<int32_t>(list.size()) && r.count > 0)
        << "pieces of " << static_cast<int>(r.avatarType) << "/" << r.id << " x" << r.count;
  }
  for (AvatarType type : {AvatarType::avatar, AvatarType::frame}) {
    const auto& list = type == AvatarType::frame ? avatars.data.frameModels : avatars.data.avatarModels;
    for (size_t i = 0; i < list.size(); ++i) {
      const Model& m = list[i];
      bool reachable = false;
      // There is no default case: a kind not handled here leaves reachable false, so the test
      // fails until someone names a way to obtain it.
      switch (m.unlockType) {
        case UT::free:
        case UT::facebook:
        case UT::coins:
          reachable = true;
          break;
        case UT::star:
          reachable = m.unlockCount < allStars;  // more stars than the price are needed
          break;
        case UT::chip:
          // One source with a positive count is enough, because sources repeat; the amounts are
          // not added up against the price. An entry needing 5 pieces passes even if its only
          // source pays 1 at a time.
          reachable = std::any_of(pieces.begin(), pieces.end(), [&](const AvatarReward& r) {
            return r.avatarType == type && r.id == static_cast<int32_t>(i) && r.count > 0;
          });
          break;
      }
      EXPECT_TRUE(reachable) << (type == AvatarType::frame ? "frame " : "avatar ") << m.id;
    }
  }
}

}  // namespace
}  // namespace tw
