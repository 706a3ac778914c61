// The push mode through its screen: taps on the moving tiles and on the controls, typing into the
// tester fields, on the stepped clock.
#include <algorithm>

#include "core/auto_player.h"
#include "modes/push_game_play.h"
#include "platform/text_field.h"
#include "player/theme_manager.h"
#include "shell/home/settings_ui.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

class PushModeTest : public testing::GameTest {
 protected:
  explicit PushModeTest(bool draw = false) : GameTest(draw) {}

  void SetUp() override {
    GameTest::SetUp();
    GameApp::RegisterControllers();
    screen = PushGamePlay::Open(harness->scene().root());
    ASSERT_NE(screen, nullptr);
    game = PushGamePlay::Find();
    ASSERT_NE(game, nullptr);
    harness->Frame();
  }

  static InputEvent Ev(InputEvent::Type type, int key = 0, std::string text = {}) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.text = std::move(text);
    return e;
  }
  // Taps the field, types the text and presses Enter, as a player would.
  void Type(const std::string& field, const std::string& text) {
    ASSERT_TRUE(harness->Tap("Tester/" + field));
    harness->engine().PushEvent(Ev(InputEvent::Type::TextInput, 0, text));
    harness->engine().PushEvent(Ev(InputEvent::Type::Key, 13));
    harness->Frame();
  }
  // Kinds of the chain, oldest first, 1-based as the tester writes them.
  std::vector<int> Kinds() const {
    std::vector<int> out;
    for (size_t i = 0; i < game->allChess.size(); ++i)
      if (PushChess* c = game->ChessAt(i)) out.push_back(c->id + 1);
    return out;
  }
  bool WaitForTiles(size_t n) {
    return harness->StepUntil([&] { return game->allChess.size() >= n; }, 20.f);
  }
  bool TapTile(size_t i) { return i < game->allChess.size() && harness->TapNode(game->allChess[i].get()); }
  // Neighbours one spacing apart again: every gap closed.
  bool GapsClosed() const {
    float e = game->eachPosition * PushGamePlay::animaTime;
    for (size_t i = 0; i + 1 < game->allTween.size(); ++i)
      if (game->allTween[i]->Elapsed() - game->allTween[i + 1]->Elapsed() > e + 0.1f) return false;
    return true;
  }
  bool Idle() const { return !game->chechking && !game->removing(); }

  Node* screen = nullptr;
  PushGamePlay* game = nullptr;
};

TEST_F(PushModeTest, StartsWithTheThirdListAndFeedsTilesOneSpacingApart) {
  EXPECT_EQ(game->poolList, PushGamePlay::poolList3);
  ASSERT_TRUE(WaitForTiles(4));
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 11, 1, 7}));
  // The spacing is 180 units along the path: the newest entered once the one before it had gone 180.
  float e = game->eachPosition * PushGamePlay::animaTime;
  EXPECT_NEAR(game->allTween[0]->Elapsed() - game->allTween[1]->Elapsed(), e, 0.05f);
  EXPECT_EQ(game->allLine.size(), game->targetPos.size() - 1);
  // The path's texture scrolls at −1.5 repeats a second.
  Node* line = game->allLine[0].get();
  float before = line->line->textureOffset;
  harness->Step(1.f);
  EXPECT_NEAR(line->line->textureOffset - before, -1.5f, 0.03f);
}

TEST_F(PushModeTest, PickingThreeOfAKindRemovesThemAndTheChainRollsBackToCloseTheGap) {
  Type("StepInput", "1,2,3,2,4,2,5,6,7,8");
  ASSERT_TRUE(WaitForTiles(8));
  float oldestBefore = game->allTween[0]->Elapsed();
  ASSERT_TRUE(TapTile(1));
  ASSERT_TRUE(TapTile(3));
  EXPECT_EQ(Kinds().size(), 8u);  // two of a kind: nothing yet
  ASSERT_TRUE(TapTile(5));
  EXPECT_TRUE(game->chechking);
  ASSERT_TRUE(harness->StepUntil([&] { return Idle(); }, 2.f));
  auto k = Kinds();
  ASSERT_GE(k.size(), 5u);
  EXPECT_EQ(std::vector<int>(k.begin(), k.begin() + 5), (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_TRUE(game->selectChess.empty());
  // The tiles ahead of the gaps run backwards, faster than forwards, then all move on together.
  bool rolledBack = false;
  ASSERT_TRUE(harness->StepUntil(
      [&] {
        rolledBack = rolledBack || game->allTween[0]->timeScale() < -1.f;
        return rolledBack && std::all_of(game->allTween.begin(), game->allTween.end(),
                                         [](auto& t) { return t->timeScale() == 1.f; });
      },
      5.f));
  EXPECT_TRUE(GapsClosed());
  EXPECT_LT(game->allTween[0]->Elapsed(), oldestBefore + 2.f);
}

// The closing gap brings 2, 2, 2 together (removed once they stop rolling), which brings 1, 1, 1
// together: a chain of removals.
TEST_F(PushModeTest, MeetingTriplesLeaveOnTheirOwnAndChain) {
  Type("StepInput", "1,2,2,3,3,3,2,1,1,4,5,6,7,8,9,10,11,12");
  ASSERT_TRUE(WaitForTiles(10));
  ASSERT_TRUE(TapTile(3));
  ASSERT_TRUE(TapTile(4));
  ASSERT_TRUE(TapTile(5));
  ASSERT_TRUE(harness->StepUntil([&] { return !game->cache.empty(); }, 2.f));
  // The automatic triple waits until none of its tiles rolls back.
  std::vector<NodeRef> triple = game->cache;
  ASSERT_EQ(triple.size(), 3u);
  bool removedWhileRolling = false;
  ASSERT_TRUE(harness->StepUntil(
      [&] {
        bool rolling = false;
        for (size_t i = 0; i < game->allChess.size(); ++i)
          if (std::find(triple.begin(), triple.end(), game->allChess[i]) != triple.end() &&
              game->allTween[i]->timeScale() < 1.f)
            rolling = true;
        if (rolling && !triple[0]) removedWhileRolling = true;
        return !triple[0] && !triple[1] && !triple[2];
      },
      5.f));
  EXPECT_FALSE(removedWhileRolling);
  ASSERT_TRUE(harness->StepUntil([&] { return Idle() && !Kinds().empty() && Kinds()[0] == 4; }, 5.f));
  auto k = Kinds();
  ASSERT_GE(k.size(), 2u);
  EXPECT_EQ(k[1], 5);
  EXPECT_EQ(std::count(k.begin(), k.end(), 1), 0);  // not yet fed again
}

TEST_F(PushModeTest, ATapOnAPickedTileCountsOnceAndAMixedPickStays) {
  Type("StepInput", "1,1,2,3,1,4,5");
  ASSERT_TRUE(WaitForTiles(6));
  // Three taps on one tile are one pick, not three of a kind.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TapTile(0));
  harness->Step(0.5f);
  EXPECT_EQ(game->selectChess.size(), 1u);
  EXPECT_EQ(Kinds()[0], 1);  // nothing removed
  EXPECT_FALSE(game->chechking);
  // Two more of other kinds: a mixed pick stays and blocks further picks.
  ASSERT_TRUE(TapTile(2));
  ASSERT_TRUE(TapTile(3));
  harness->Step(0.5f);
  EXPECT_EQ(game->selectChess.size(), 3u);
  EXPECT_FALSE(game->chechking);
  ASSERT_TRUE(TapTile(4));
  EXPECT_EQ(game->selectChess.size(), 3u);
  EXPECT_FALSE(game->ChessAt(4)->selected());  // refused, so not marked either
  // Reset frees the chain and the picks.
  ASSERT_TRUE(harness->Tap("Top/ResetBtn"));
  EXPECT_TRUE(game->selectChess.empty());
}

// Reset in the middle of either kind of removal: nothing later touches a tile that is gone, and the
// screen plays on.
TEST_F(PushModeTest, ResetDuringARemovalCancelsItAndTheChainStartsAgain) {
  Type("StepInput", "1,2,2,3,3,3,2,5,6");
  for (int moment : {0, 1}) {
    SCOPED_TRACE(moment);
    ASSERT_TRUE(WaitForTiles(8));
    ASSERT_TRUE(TapTile(3));
    ASSERT_TRUE(TapTile(4));
    ASSERT_TRUE(TapTile(5));
    if (moment == 0) {
      harness->Step(0.3f);  // the picks shrink and grow back; the removal is waiting
    } else {
      ASSERT_TRUE(harness->StepUntil([&] { return !game->cache.empty(); }, 2.f));  // the automatic one
    }
    ASSERT_TRUE(game->chechking);
    ASSERT_TRUE(harness->Tap("Top/ResetBtn"));
    EXPECT_FALSE(game->chechking);
    EXPECT_FALSE(game->removing());
    EXPECT_TRUE(game->cache.empty());
    EXPECT_TRUE(game->selectChess.empty());
    harness->Step(1.5f);
    ASSERT_FALSE(game->allChess.empty());
    EXPECT_EQ(Kinds()[0], 1);
    EXPECT_FALSE(game->chechking);
  }
}

TEST_F(PushModeTest, TesterInputIsCheckedAndTheOldListStays) {
  const int kinds = static_cast<int>(ThemeManager::instance().CurrentChessSkin().size());
  Node* message = harness->Find("Tester/Message");
  const std::vector<int32_t> before = game->poolList;
  for (const std::string& bad : std::vector<std::string>{"1,2,x", "1,,2", "0,1", std::to_string(kinds + 1),
                                                         "1,2,", " , ", "1;2", "-1"}) {
    SCOPED_TRACE(bad);
    harness->Find("Tester/StepInput")->GetBehaviour<TextField>()->SetText("");
    Type("StepInput", bad);
    EXPECT_EQ(game->poolList, before);
    ASSERT_TRUE(message->activeSelf());
    EXPECT_NE(message->text->value.find(std::to_string(kinds)), std::string::npos) << message->text->value;
  }
  harness->Find("Tester/StepInput")->GetBehaviour<TextField>()->SetText("");
  Type("StepInput", " 3, 1 ," + std::to_string(kinds));
  EXPECT_EQ(game->poolList, (std::vector<int32_t>{3, 1, kinds}));
  EXPECT_FALSE(message->activeSelf());
  Node* bg = harness->Find("PushGame/Screen/Background");
  Color old = bg->picture->color;
  Type("ColorInput", "#12");
  EXPECT_EQ(bg->picture->color, old);
  EXPECT_TRUE(message->activeSelf());
  harness->Find("Tester/ColorInput")->GetBehaviour<TextField>()->SetText("");
  Type("ColorInput", "#336699");
  EXPECT_EQ(bg->picture->color, Color::Rgb(0x336699));
  EXPECT_FALSE(message->activeSelf());
}

TEST_F(PushModeTest, ChangeListCountsAndAlternatesTheBuiltInLists) {
  ASSERT_TRUE(harness->Tap("Top/ChangeBtn"));
  EXPECT_EQ(SettingsStore::GetInt("pool_list", 0), 1);
  EXPECT_EQ(game->poolList, PushGamePlay::poolList4);  // the old count was even
  ASSERT_TRUE(harness->Tap("Top/ChangeBtn"));
  EXPECT_EQ(SettingsStore::GetInt("pool_list", 0), 2);
  EXPECT_EQ(game->poolList, PushGamePlay::poolList3);
  // Tiles that reach the end of the path leave the chain.
  harness->Step(16.f);
  ASSERT_FALSE(game->allTween.empty());
  for (auto& t : game->allTween) EXPECT_LT(t->Elapsed(), PushGamePlay::animaTime);
}

class PushModeLookTest : public PushModeTest {
 protected:
  PushModeLookTest() : PushModeTest(true) {}
};

TEST_F(PushModeLookTest, MidPlayAndTheTesterFields) {
  harness->Step(8.f);
  // Two picks of one kind, marked, with the third still to come.
  ASSERT_TRUE(harness->TapNode(game->BotTap()));
  ASSERT_TRUE(harness->TapNode(game->BotTap()));
  EXPECT_EQ(game->selectChess.size(), 2u);
  harness->Step(0.4f);
  Shot("push_mid_play.png");
  ASSERT_TRUE(harness->Tap("Tester/ColorInput"));
  harness->engine().PushEvent(Ev(InputEvent::Type::TextInput, 0, "#3A2E5C"));
  harness->engine().PushEvent(Ev(InputEvent::Type::Key, 13));
  ASSERT_TRUE(harness->Tap("Tester/StepInput"));
  harness->engine().PushEvent(Ev(InputEvent::Type::TextInput, 0, "1,2,2,3,3,3,2,1,1"));
  harness->Frame();
  EXPECT_EQ(harness->Find("Tester/StepInput")->text->value, "1,2,2,3,3,3,2,1,1|");
  Shot("push_tester_fields.png");
  harness->engine().PushEvent(Ev(InputEvent::Type::Key, 13));
  harness->Step(6.f);
  EXPECT_EQ(Kinds()[0], 1);
  Shot("push_typed_sequence.png");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

class PushModeEntryTest : public testing::GameTest {};

// Debug builds list the mode on the settings card; release builds do not offer it at all.
TEST_F(PushModeEntryTest, SettingsCardOpensItOnlyInDebugBuildsAndItCanBeLeft) {
  BootToHome();
  ShowSettings();
  harness->Step(1.f);
  Node* card = PopUpManager::instance()->FindOpen("Settings");
  ASSERT_NE(card, nullptr);
  Node* btn = card->Find("PushBtn");
  ASSERT_NE(btn, nullptr);
#ifdef NDEBUG
  EXPECT_FALSE(btn->activeInHierarchy());
#else
  ASSERT_TRUE(harness->TapNode(btn));
  harness->Step(1.f);
  ASSERT_NE(PushGamePlay::Find(), nullptr);
  EXPECT_TRUE(harness->StepUntil([] { return !PushGamePlay::Find()->allChess.empty(); }, 1.f));
  ASSERT_TRUE(harness->Tap("PushGame/Screen/Top/CloseBtn"));
  harness->Frame();
  EXPECT_EQ(PushGamePlay::Find(), nullptr);
  EXPECT_EQ(harness->Find("PushGame"), nullptr);
#endif
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The bot plays the mode through the same taps as a finger: it picks triples of the tiles on screen.
TEST_F(PushModeTest, TheBotPicksTriplesThroughTaps) {
  AutoPlayer* bot = AutoPlayer::instance();
  ASSERT_NE(bot, nullptr);
  bot->screenTarget = [] { return PushGamePlay::Find() ? PushGamePlay::Find()->BotTap() : nullptr; };
  int picked = 0;
  auto sub = PushGamePlay::OnRemoved.Add([&](int32_t, bool byPlayer) { picked += byPlayer ? 1 : 0; });
  EXPECT_TRUE(harness->StepUntil([&] { return picked >= 2; }, 40.f));
}

}  // namespace
}  // namespace tw
