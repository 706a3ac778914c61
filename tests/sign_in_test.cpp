// Sign-in through the sandbox services: the sheet, the record, the one-time reward, the cards.
#include <gtest/gtest.h>

#include "platform/record_file.h"
#include "platform/sign_in_sandbox.h"
#include "player/game_user_data.h"
#include "shell/home/attire.h"
#include "shell/home/header_ui.h"
#include "shell/home/profile.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Each test starts on the home screen with the sandbox already installed. Steps are driven by taps
// and stepped time, and results are read from the user record, the profile and the header, so a
// change that reaches only one of them fails.
class SignInTest : public testing::GameTest {
 protected:
  SignInTest() : GameTest(true) {}
  void SetUp() override {
    GameTest::SetUp();
    SettingsStore::SetInt("Help-", 5);
    SignInSandboxSettings s;
    s.name = "Robin Vale";
    s.seconds = 0.2;
    sandbox = SignInSandbox::Install(s);
    BootToHome();
    pm = PopUpManager::instance();
    // Counts how often the reward falls due, not what it pays. The handler captures this, so its
    // subscription is kept in the fixture; declared last, it is destroyed before the counter it
    // increments.
    rewards = GameUserData::OnFBBindRewardDue.Add([this] { ++rewardsDue; });
  }
  const UserData& User() { return GameUserData::instance().data; }
  // Returns null when the header is missing or the tap is not taken, so callers assert on the
  // result before using it. The 0.6 s step gives the profile time to open.
  Profile* OpenProfile() {
    HeaderUI* header = Header();
    if (!header || !harness->TapNode(header->avatarBtn.get())) return nullptr;
    harness->Step(0.6f);
    return Profile::Find();
  }
  HeaderUI* Header() { return harness->engine().scene().root()->GetBehaviourInChildren<HeaderUI>(); }
  std::string HeaderName() {
    AvatarSetup* badge = Header() ? Header()->avatarBtn->GetBehaviour<AvatarSetup>() : nullptr;
    Node* n = badge ? badge->nameText.get() : nullptr;
    return n && n->text ? n->text->value : "<none>";
  }
  // Presses the social button of the open profile and answers the sheet.
  void SignInThroughSheet(bool cont = true) {
    // The profile must already be open, since the result of Find() is used unchecked. A failed
    // ASSERT here returns from this helper only, and the calling test runs on.
    ASSERT_TRUE(harness->TapNode(Profile::Find()->andriodBtn.get()));
    ASSERT_TRUE(harness->StepUntil([&] { return sandbox->Sheet() != nullptr; }, 2.f));
    ASSERT_TRUE(harness->TapNode(cont ? sandbox->ContinueButton() : sandbox->CancelButton()));
    harness->Step(1.f);
  }
  // Its settings can be edited between sign-ins without installing it again; the next sign-in uses
  // the new values.
  std::shared_ptr<SignInSandbox> sandbox;
  PopUpManager* pm = nullptr;
  int rewardsDue = 0;
  Subscription rewards;
};

TEST_F(SignInTest, SheetSignsInRewardsOnceAndSignsOut) {
  testing::LogCapture log;
  Profile* profile = OpenProfile();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->username->text->value, "Me");
  EXPECT_FALSE(profile->iosBtn->activeSelf());
  EXPECT_EQ(profile->fbBtnText->text->value, "Sign in with Facebook");

  // Cancel changes nothing.
  SignInThroughSheet(false);
  EXPECT_FALSE(User().isLogged);
  EXPECT_EQ(rewardsDue, 0);

  ASSERT_TRUE(harness->TapNode(profile->andriodBtn.get()));
  ASSERT_TRUE(harness->StepUntil([&] { return sandbox->Sheet() != nullptr; }, 2.f));
  // TapNode answers false here although the button is still in the scene, because the open sheet
  // is in front of it.
  EXPECT_FALSE(harness->TapNode(profile->andriodBtn.get())) << "the sheet takes all input";
  Shot("sign_in_sheet.png");
  ASSERT_TRUE(harness->TapNode(sandbox->ContinueButton()));
  harness->Step(1.f);
  EXPECT_TRUE(User().isLogged);
  EXPECT_FALSE(User().isAppleLogged);
  EXPECT_EQ(User().id, sandbox->settings().id);
  EXPECT_EQ(User().myInfo.Name, "Robin Vale");
  EXPECT_EQ(profile->username->text->value, "Robin Vale");
  EXPECT_EQ(profile->fbBtnText->text->value, "Signed in with Facebook");
  EXPECT_EQ(HeaderName(), "Robin Vale");
  EXPECT_EQ(rewardsDue, 1);
  // This stored mark outlasts the sign-out below, which is why the second account's sign-in leaves
  // rewardsDue at 1.
  EXPECT_EQ(SettingsStore::GetInt("FBRewardedKey"), 1);
  // The sign-in reward comes up over the profile and is collected before going on.
  Node* reward = pm->FindOpen("CommonReward");
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(harness->TapNode(reward->Find("Buttons/Collect")));
  harness->Step(2.f);
  EXPECT_EQ(pm->FindOpen("CommonReward"), nullptr);
  UserData stored;
  // Loads the record from its file into a fresh object, so the checks prove that the sign-in was
  // saved and not just held in memory.
  ASSERT_EQ(RecordFile::Load(GameUserData::FilePath(), stored), LoadResult::Loaded);
  EXPECT_TRUE(stored.isLogged);
  EXPECT_EQ(stored.myInfo.Name, "Robin Vale");
  Shot("profile_signed_in.png");

  // Signed in: the button opens the sign-out card.
  ASSERT_TRUE(harness->TapNode(profile->andriodBtn.get()));
  harness->Step(0.6f);
  Node* out = pm->FindOpen("FbLogout");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetBehaviour<FbLogout>()->title->text->value, "Signed in with Facebook");
  ASSERT_TRUE(harness->TapNode(out->Find("LogoutBtn")));
  harness->Step(0.6f);
  EXPECT_FALSE(User().isLogged);
  EXPECT_EQ(User().myInfo.Name, "Me");
  EXPECT_EQ(User().id, sandbox->settings().id) << "the id stays";
  EXPECT_EQ(HeaderName(), "Me");

  // Another account on the same installation: no second reward.
  sandbox->settings().name = "Sam Reed";
  sandbox->settings().id = "200000000000002";
  SignInThroughSheet();
  EXPECT_EQ(User().myInfo.Name, "Sam Reed");
  EXPECT_EQ(rewardsDue, 1);
  // The capture began before the first tap, so this covers both sign-ins and the sign-out: neither
  // id may appear in any log line.
  for (const std::string& line : log.lines) {
    EXPECT_EQ(line.find("100000000000001"), std::string::npos) << line;
    EXPECT_EQ(line.find("200000000000002"), std::string::npos) << line;
  }
}

TEST_F(SignInTest, FailedAndOddRepliesChangeNothingOrShowMe) {
  struct Case {
    const char* what;
    std::string login, profile, name;
    bool signedIn;
    std::string shown;
    // Error lines expected in the log. A failed or cancelled request is an ordinary outcome and
    // logs none; only the malformed reply logs one.
    size_t errors;
  };
  const Case cases[] = {
      {"login fails", "fail", "ok", "Robin Vale", false, "Me", 0},
      {"login cancelled", "cancel", "ok", "Robin Vale", false, "Me", 0},
      {"profile request fails", "ask", "fail", "Robin Vale", false, "Me", 0},
      {"malformed profile", "ask", "malformed", "Robin Vale", false, "Me", 1},
      {"profile without a name", "ask", "ok", "", true, "Me", 0},
  };
  SettingsStore::SetInt("FBRewardedKey", 1);  // the reward is another case's
  Profile* profile = OpenProfile();
  ASSERT_NE(profile, nullptr);
  for (const Case& c : cases) {
    // Gives each row a signed-out start whatever the row before it did. It runs before the capture
    // is created, so nothing it logs counts towards the row's errors.
    GameUserData::instance().LogoutFacebook();
    sandbox->settings().login = c.login;
    sandbox->settings().profile = c.profile;
    sandbox->settings().name = c.name;
    testing::LogCapture log;
    ASSERT_TRUE(harness->TapNode(profile->andriodBtn.get())) << c.what;
    harness->Step(0.3f);
    // A row whose login ends without a sheet has no button here and goes straight on to the
    // checks.
    if (Node* yes = sandbox->ContinueButton()) {
      ASSERT_TRUE(harness->TapNode(yes));
    }
    harness->Step(1.f);
    EXPECT_EQ(User().isLogged, c.signedIn) << c.what;
    EXPECT_EQ(User().myInfo.Name, c.shown) << c.what;
    EXPECT_EQ(profile->username->text->value, c.shown) << c.what;
    EXPECT_EQ(log.errors.size(), c.errors) << c.what << (log.errors.empty() ? "" : ": " + log.errors[0]);
  }
}

TEST_F(SignInTest, PlatformSignInReplacesTheSocialFlagAndSignsOutFully) {
  testing::LogCapture log;
  GameUserData& gud = GameUserData::instance();
  // Sets the social sign-in directly, without a sheet, so that LoginIOS has a flag to replace. The
  // reward count of 0 below covers this call too.
  gud.LogSuccess("Robin Vale", true);
  gud.LoginIOS();
  ASSERT_TRUE(harness->StepUntil([&] { return sandbox->Sheet() != nullptr; }, 2.f));
  ASSERT_TRUE(harness->TapNode(sandbox->ContinueButton()));
  harness->Step(1.f);
  EXPECT_FALSE(User().isLogged);
  EXPECT_TRUE(User().isAppleLogged);
  EXPECT_EQ(rewardsDue, 0) << "the platform sign-in grants no reward";
  // Opens the card directly, as no profile is open in this test. Its title follows the kind of
  // sign-in, so it asks about Apple here.
  ShowFbLogout();
  harness->Step(0.6f);
  Node* out = pm->FindOpen("FbLogout");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetBehaviour<FbLogout>()->title->text->value, "Sign out of Apple?");
  ASSERT_TRUE(harness->TapNode(out->Find("LogoutBtn")));
  EXPECT_FALSE(User().isLogged);
  EXPECT_FALSE(User().isAppleLogged);
  EXPECT_EQ(User().myInfo.Name, "Me");
  for (const std::string& line : log.lines) EXPECT_EQ(line.find("sandbox-identity-token"), std::string::npos);
}

}  // namespace
}  // namespace tw
