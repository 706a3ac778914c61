// How screens read and react: texts that shrink into their boxes, outlines, particle bursts on the
// cosmetic stream, and the level screen's tray cells, warning, depth and triple burst. With TW_SHOTS
// set, the looks are saved for checking by eye.
#include <algorithm>
#include <functional>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/score_progress.h"
#include "platform/particles.h"
#include "platform/tween.h"
#include "progression/game_pause.h"
#include "progression/level_failed.h"
#include "progression/level_success.h"
#include "services/global_config.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

// These tests build nodes on a bare canvas instead of booting the game, then draw or step through
// the harness and read back what the engine worked out. The constructor makes the harness and
// canvas before SetUp runs.
class TextAndParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    // The burst test relies on this seed: it later seeds 7 again and expects the same first value.
    Random::Seed(7);
  }
  void TearDown() override { Templates::ClearCache(); }
  // Labels start at size 40 with fitting on, so a fitted size below 40 means that the text was
  // shrunk. A minSize of 0 leaves the lower limit to the engine.
  Node* Label(const std::string& value, Vec2 box, bool wrap, float minSize = 0) {
    Node* n = canvas->CreateChild("Label");
    n->size = box;
    Text t;
    t.value = value;
    t.font = "bold";
    t.fontSize = 40;
    t.fit = true;
    t.wrap = wrap;
    t.minSize = minSize;
    n->text = t;
    return n;
  }
  // Must stay declared before canvas, whose initialiser calls h.scene(); members are initialised
  // in declaration order.
  Harness h{true};
  Node* canvas = h.scene().CreateCanvas("Canvas", 0);
};

TEST_F(TextAndParticlesTest, TextsShrinkIntoTheirBoxThenCutWithAnEllipsis) {
  struct Case {
    const char* value;
    Vec2 box;
    bool wrap;
    float minSize;
    bool smaller, cut;
  } cases[] = {
      {"Level 14-12", {400, 60}, true, 0, false, false},  // fits as it is
      {"Level 14-12", {150, 56}, true, 0, true, false},   // would wrap in a one-line box
      {"21-20", {90, 56}, true, 0, true, false},          // a word split between characters
      {"Level 14-12", {150, 56}, false, 0, true, false},  // would run wider
      {"A very long name for a small pill", {150, 56}, false, 30, true, true},
  };
  std::vector<Node*> nodes;
  for (auto& c : cases) nodes.push_back(Label(c.value, c.box, c.wrap, c.minSize));
  // The fitted size and line metrics are read only after a draw, since that is when a text gets
  // measured against its box.
  h.engine().Draw();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Case& c = cases[i];
    const Text& t = *nodes[i]->text;
    SCOPED_TRACE(c.value);
    EXPECT_EQ(t.fitted.pixelSize < 40, c.smaller) << t.fitted.pixelSize;
    // Without a minSize the shrinking is expected to stop at 20, half of the starting 40. The last
    // case sets 30, which is still too wide for its 150 pixel pill, so that text is cut as well as
    // shrunk.
    EXPECT_GE(t.fitted.pixelSize, c.minSize > 0 ? c.minSize : 20.f);
    EXPECT_EQ(t.metrics.lines.size(), 1u);
    // One pixel of slack allows for rounding in the rendered width.
    EXPECT_LE(t.metrics.imageSize.x, c.box.x + 1);
    EXPECT_EQ(t.fitted.shown != t.value, c.cut) << t.fitted.shown;
    if (c.cut) {
      EXPECT_TRUE(t.fitted.shown.ends_with("\u2026"));
    }
  }
  // A new value is fitted afresh.
  nodes[1]->text->value = "1-1";
  // This label had been shrunk to hold "Level 14-12" in 150 pixels. The shorter value must return
  // to 40, which fails if the earlier fitted size is kept.
  h.engine().Draw();
  EXPECT_EQ(nodes[1]->text->fitted.pixelSize, 40);
}

TEST_F(TextAndParticlesTest, BurstsDrawFromTheEffectStreamAndFadeOut) {
  Node* n = canvas->CreateChild("Sparks");
  ParticleEmitter& e = AddEmitter(n);
  e.settings.lifetime = 0.5f;
  // Without jitter the sparks share one lifetime of 0.5 s, so the 0.6 s step near the end outlives
  // the whole burst.
  e.settings.lifetimeJitter = 0;
  h.engine().Draw();
  // Baseline with the emitter present but empty. A live particle costs one quad, so 200 sparks
  // must add exactly 200.
  const int quadsBefore = h.engine().lastDrawStats().quads;
  e.Burst(200);
  EXPECT_EQ(e.alive(), 200);
  h.engine().Draw();
  EXPECT_EQ(h.engine().lastDrawStats().quads, quadsBefore + 200);
  // The game's own stream is where it would be without the burst.
  float next = Random::Value();
  // Nothing else in the test has drawn from the game's stream, so the value just taken must be the
  // first one after seed 7. Had the burst used that stream, it would be a later one.
  Random::Seed(7);
  EXPECT_EQ(Random::Value(), next);
  // Same seed, same sparks: a copy made by Clone keeps the settings, not the particles.
  std::vector<uint8_t> first, second;
  int w = 0, hh = 0;
  // The two frames can match only if seeding also restarts the effect stream. Clear removes the
  // 200 sparks of the first burst, and no time passes between burst and draw, so the sparks are
  // compared at the same age.
  Random::Seed(7);
  e.Clear();
  e.Burst(50);
  h.engine().Draw();
  ASSERT_TRUE(h.backend()->ReadFrame(w, hh, first));
  Random::Seed(7);
  e.Clear();
  e.Burst(50);
  h.engine().Draw();
  ASSERT_TRUE(h.backend()->ReadFrame(w, hh, second));
  EXPECT_EQ(first, second);
  // Cloned while 50 sparks are alive, so an empty copy proves that live particles are left behind
  // while the settings carry over.
  Node* copy = n->Clone(canvas);
  ASSERT_NE(EmitterOf(copy), nullptr);
  EXPECT_EQ(EmitterOf(copy)->alive(), 0);
  EXPECT_EQ(EmitterOf(copy)->settings.lifetime, 0.5f);
  h.Step(0.6f);
  EXPECT_EQ(e.alive(), 0);
  h.engine().Draw();
  // The clone is still on the canvas but has nothing alive, so the count must be back at the
  // baseline.
  EXPECT_EQ(h.engine().lastDrawStats().quads, quadsBefore);
}

TEST_F(TextAndParticlesTest, PunchesSettleExactlyEvenWhenTheyOverlap) {
  Node* n = canvas->CreateChild("Count");
  // A resting scale other than 1 shows whether a punch returns to the node's own scale or merely
  // resets it to 1.
  n->scale = {0.8f, 0.8f};
  Tweens::Punch(n, 0.25f, 0.2f);
  h.Step(0.1f);
  EXPECT_GT(n->scale.x, 0.8f);
  // A second change mid-swell starts from the settled scale, so repeated punches never grow it.
  for (int i = 0; i < 5; ++i) {
    // These punches start 0.05 s apart, while the one before is still running. If each took the
    // current swollen scale as its base, the final scale would end above 0.8.
    Tweens::Punch(n, 0.25f, 0.2f);
    h.Step(0.05f);
  }
  h.Step(0.3f);
  EXPECT_FLOAT_EQ(n->scale.x, 0.8f);
  EXPECT_FLOAT_EQ(n->scale.y, 0.8f);
}

TEST_F(TextAndParticlesTest, TemplatesSetFitOutlinesAndEmittersStrictly) {
  // Clears the errors first, so a check sees only its own build's messages. The JSON is
  // dereferenced unchecked, so the literals passed in must parse.
  auto build = [&](const char* json, std::vector<std::string>& errors) {
    errors.clear();
    return Templates::InstantiateJson(*ParseJson(json), "T", canvas, &errors);
  };
  std::vector<std::string> errors;
  Node* ok = build(R"({"name": "T", "children": [
      {"name": "L", "text": {"value": "x", "size": 40, "fit": true, "minSize": 24, "outline": "@ink", "outlineWidth": 2,
                             "shadow": "#00000080", "shadowOffset": [0, -3]}},
      {"name": "P", "particles": {"sprite": "shape/star", "color": "@gold", "speed": [100, 200], "size": [20, 4], "burst": 12}}]})",
                   errors);
  ASSERT_NE(ok, nullptr) << (errors.empty() ? "" : errors[0]);
  const Text& t = *ok->Find("L")->text;
  EXPECT_TRUE(t.fit);
  EXPECT_EQ(t.minSize, 24.f);
  // The "@" prefix names a style colour, so "@ink" must resolve to what StyleColor("ink") returns.
  EXPECT_EQ(*t.outline, Templates::StyleColor("ink"));
  ASSERT_NE(EmitterOf(ok->Find("P")), nullptr);
  EXPECT_EQ(EmitterOf(ok->Find("P"))->settings.burst, 12);
  struct Bad {
    const char* json;
    const char* error;
  } bad[] = {
      {R"({"name": "T", "particles": {"sped": [1, 2]}})", "template T: T: particles.sped: unknown key"},
      {R"({"name": "T", "particles": {"sprite": "shape/blob"}})",
       "template T: T: particles.sprite: unknown sprite shape/blob"},
      {R"({"name": "T", "particles": {"speed": [300, 100]}})",
       "template T: T: particles.speed: [min, max] with min above max"},
      {R"({"name": "T", "text": {"size": 30, "minSize": 40}})",
       "template T: T: text.minSize: above the text's size"},
      {R"({"name": "T", "text": {"outline": "@nope"}})",
       "template T: T: text.outline: unknown style colour @nope"},
  };
  for (auto& b : bad) {
    // A single bad key rejects the whole template: no node comes back, and the list holds exactly
    // one message giving the template, node, key and reason. The misspelt "sped" must be reported,
    // not ignored.
    EXPECT_EQ(build(b.json, errors), nullptr) << b.json;
    EXPECT_EQ(errors, std::vector<std::string>{b.error});
  }
}

// The level screen on the shipped levels.
class LevelLookTest : public testing::GameTest {
 protected:
  LevelLookTest() : GameTest(true) {}
  void SetUp() override {
    GameTest::SetUp();
    // Set after the base SetUp and before booting, so the game starts with the setting in place.
    SettingsStore::SetInt("Help-", 5);  // lessons done
    BootToHome();
  }
  void TearDown() override {
    // The config belongs to a singleton that outlives the test, and several tests here change its
    // layout types. Resetting it keeps those choices out of the next test.
    GlobalConfig::instance().data.gameConfig = GameConfigModel{};
    GameTest::TearDown();
  }
  // Looked up again at each call, so no pointer is kept across a restart or a new level.
  static GameBufferManager* Tray() { return GameBufferManager::Find(); }
  // Taps open tiles of kinds not yet in the tray until it holds `count`.
  void FillTray(size_t count) {
    GameBoardBuilder* board = GameBoardBuilder::Find();
    while (Tray()->tray.chessList().size() < count) {
      // Rebuilt each round because the last tap changed the tray. Choosing only kinds not yet held
      // means that no triple can form and clear, so the tray grows by one tile a round.
      std::set<int32_t> held;
      for (auto& s : Tray()->tray.chessList()) held.insert(s.id);
      bool tapped = false;
      for (int32_t i : board->board.order())
        if (board->board.able(i) && !held.count(board->board.tile(i).id)) {
          ASSERT_TRUE(harness->TapNode(board->Item(i)->node()));
          tapped = true;
          // One tap per round: taking a tile can change which others are open, so the board is
          // scanned again.
          break;
        }
      // Ends the helper when no new kind is open; otherwise the while loop would never finish. The
      // level must offer at least `count` different kinds. An ASSERT here leaves only FillTray,
      // not the calling test.
      ASSERT_TRUE(tapped) << "no open tile of a new kind";
      harness->Step(0.1f);
    }
    // Gives the last tiles time to land before the caller looks at the warning or the pop-ups.
    harness->Step(0.6f);
  }
  Node* Open(const std::string& name) { return PopUpManager::instance()->FindOpen(name); }
  // A title fits on one line inside its box.
  static void ExpectFits(const NodeRef& n, const std::string& value) {
    ASSERT_TRUE(n && n->text);
    EXPECT_EQ(n->text->value, value);
    EXPECT_EQ(n->text->metrics.lines.size(), 1u) << value;
    EXPECT_LE(n->text->metrics.imageSize.x, n->RectSize().x + 1) << value;
  }
};

TEST_F(LevelLookTest, TrayCellsWarningAndLossScreensOfTheLastLevel) {
  // Level 410 is shown to the player as 21-20, the title that both loss screens must fit.
  StartLevel(410);
  Node* slots = Tray()->slotsT.get();
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->childCount(), 7u);
  EXPECT_FALSE(Tray()->warnT->activeSelf());
  FillTray(6);
  EXPECT_TRUE(Tray()->warnT->activeSelf()) << "one slot left";
  Shot("tray_six_tiles.png");
  // Adds just one tile to the six already there. Seven different kinds fill the seven cells
  // without a triple, which loses the level.
  FillTray(7);
  harness->Step(0.6f);
  Node* loss = Open(PopUpManager::PopUpNameOf<LevelFailed>());
  ASSERT_NE(loss, nullptr);
  Shot("loss_21-20.png");
  ExpectFits(loss->GetBehaviour<LevelFailed>()->levelText, "21-20");

  // The other loss layout, after a restart.
  GlobalConfig::instance().data.gameConfig.level_fail_type = 1;
  ASSERT_TRUE(harness->TapNode(loss->GetBehaviour<LevelFailed>()->restartBtn.get()));
  // The restart replaces the running game, so wait until one exists and has started, then a little
  // longer before tapping tiles.
  ASSERT_TRUE(harness->StepUntil([] { return BaseGamePlay::Find() && BaseGamePlay::Find()->started(); }, 5));
  harness->Step(1.5f);
  FillTray(7);
  harness->Step(0.6f);
  loss = Open(PopUpManager::PopUpNameOf<LevelFailed>());
  ASSERT_NE(loss, nullptr);
  EXPECT_EQ(loss->name, "LevelFailed2");
  Shot("loss2_21-20.png");
  ExpectFits(loss->GetBehaviour<LevelFailed>()->levelText, "21-20");
}

TEST_F(LevelLookTest, TheEighthCellIsDrawnLockedUntilBought) {
  // Chosen before the level starts, because the test needs the eight-cell tray, which has its own
  // nodes: slotsT2 and warnT2.
  GlobalConfig::instance().data.gameConfig.game_buffer_type = 1;
  StartLevel(410);  // sixteen kinds: room for seven different ones in the tray
  Node* slots = Tray()->slotsT2.get();
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->childCount(), 8u);
  // Slot names count from zero, so Slot6 is the seventh cell and Slot7 the eighth.
  auto locked = [&](int s) { return slots->Find("Slot" + std::to_string(s) + "/Lock")->activeSelf(); };
  EXPECT_FALSE(locked(6));
  EXPECT_TRUE(locked(7));
  Shot("tray_eighth_locked.png");
  Tray()->BuyBox();
  harness->Step(0.1f);
  // The locked cell was already among the eight children. Buying hides its lock and adds no cell.
  ASSERT_EQ(slots->childCount(), 8u);
  EXPECT_FALSE(locked(7));
  // With eight usable cells the warning waits for the seventh tile.
  FillTray(6);
  // The warning means one free cell: six tiles of eight leave two, so it stays off, and seven
  // leave one, so it comes on.
  EXPECT_FALSE(Tray()->warnT2->activeSelf());
  FillTray(7);
  EXPECT_TRUE(Tray()->warnT2->activeSelf());
}

TEST_F(LevelLookTest, TheBoardDrawsUnderTheControlsAndStaysInViewWhileShuffling) {
  StartLevel(5);
  GamePlayUI* ui = BaseGamePlay::Find()->ui();
  GameBoardBuilder* board = GameBoardBuilder::Find();
  // Drawing order is tree order: the controls come after the board and the tray.
  std::vector<Node*> order;
  // A std::function so that the lambda can call itself. It lists a node before its children and
  // siblings in order, the sequence in which they are drawn.
  std::function<void(Node*)> walk = [&](Node* n) {
    order.push_back(n);
    for (auto& c : n->children()) walk(c.get());
  };
  walk(BaseGamePlay::Find()->node());
  // Position in the drawing order; a larger number is drawn later and so lies on top.
  auto at = [&](Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  for (Node* control : {ui->title.get(), ui->scoreProgressT.get(), ui->tipBtn.get()}) {
    EXPECT_GT(at(control), at(board->boardT.get())) << control->Path();
    EXPECT_GT(at(control), at(Tray()->node())) << control->Path();
  }
  ASSERT_TRUE(harness->TapNode(ui->exchangeBtn.get()));
  EXPECT_TRUE(board->arriving()) << "the exchange ran";
  // Follows the exchange frame by frame, since a tile hidden for a single frame would be missed by
  // checking only the end. By frame 40 the tiles must have finished arriving.
  for (int frame = 0; frame < 40; ++frame) {
    int shown = 0;
    for (int32_t i : board->board.order()) shown += board->Item(i)->node()->activeSelf();
    ASSERT_EQ(shown, static_cast<int>(board->board.order().size())) << "frame " << frame;
    harness->Frame();
  }
  EXPECT_FALSE(board->arriving());
}

TEST_F(LevelLookTest, WinScreensNameTheNextLevel) {
  for (int type : {0, 2}) {
    // Chosen before the level is won, so that the win screen opens in this layout.
    GlobalConfig::instance().data.gameConfig.level_success_type = type;
    StartLevel(409);
    // Ends the level as won without playing it; the 3.5 s that follow give the win screen time to
    // open.
    BaseGamePlay::Find()->OnGameOver(true);
    harness->Step(3.5f);
    Node* win = Open(PopUpManager::PopUpNameOf<LevelSuccess>());
    ASSERT_NE(win, nullptr);
    Shot("win_type" + std::to_string(type) + ".png");
    // Winning 409 must announce 410, shown as 21-20. In this layout the title is in coinText.
    if (type == 2) ExpectFits(win->GetBehaviour<LevelSuccess>()->coinText, "Level 21-20");
    CloseLevelSuccess();
    // Back to the home screen, so the second round starts its level from the same place as the
    // first.
    GameManager::instance()->PauseBackHome();
    harness->Step(0.5f);
  }
}

TEST_F(LevelLookTest, DeepStackAndATripleMidBurst) {
  StartLevel(262);
  Shot("level262_deep_stack.png");
  GameBoardBuilder* board = GameBoardBuilder::Find();
  // Tiles piled exactly on one another show a thicker edge the deeper the pile.
  std::map<std::pair<int32_t, int32_t>, int> seen;
  float deepest = 0;
  for (int32_t i : board->board.order()) {
    const rules::Tile& t = board->board.tile(i);
    // Counts the tiles already met at this exact position: 0 for the first, then 1, 2 and so on.
    // This is the number beneath only because the board's order lists lower tiles first.
    int below = seen[{t.x, t.y}]++;
    float edge = -board->Item(i)->edge->position.y;
    // The edge grows 5 for each tile beneath and stops at three: 7, 12, 17, then 22 for anything
    // deeper.
    EXPECT_FLOAT_EQ(edge, 7.f + 5.f * static_cast<float>(std::min(below, 3)));
    deepest = std::max(deepest, edge);
  }
  EXPECT_GT(deepest, 7.f) << "level 262 has piled tiles";
  ASSERT_TRUE(Tray()->AutoTip());  // three tiles of one kind
  // Fine steps of 1/60 s stop close to the moment the last tile lands. A coarse step could pass
  // the short burst before the check 0.12 s later.
  ASSERT_TRUE(harness->StepUntil([] { return Tray()->inFlight() == 0; }, 2, 1.f / 60));
  harness->Step(0.12f);
  ParticleEmitter* sparks = EmitterOf(Tray()->burstT.get());
  ASSERT_NE(sparks, nullptr);
  EXPECT_GT(sparks->alive(), 0);
  Shot("triple_mid_burst.png");
  harness->Step(1.f);
  EXPECT_EQ(sparks->alive(), 0);
  EXPECT_TRUE(Tray()->tray.chessList().empty());
}

TEST_F(LevelLookTest, ALockedPropSaysWhereItUnlocksInAToastAboveLaterPopUps) {
  // Replaces the value 5 set by the fixture, and must come before the level starts so that the tip
  // is still locked.
  SettingsStore::SetInt("Help-", 1);  // the recall lesson done, the tip's still to come
  StartLevel(5);
  GamePlayUI* ui = BaseGamePlay::Find()->ui();
  ASSERT_TRUE(harness->TapNode(ui->tipBtn.get()));
  ToastManager* toasts = PopUpManager::instance()->toastManager();
  ASSERT_FALSE(toasts->toasts.empty());
  // The newest toast is the last in the list.
  Node* toast = toasts->toasts.back().get();
  EXPECT_EQ(toast->Find("Text")->text->value, "Unlocks at level 1-3");
  EXPECT_EQ(toast->picture->color.a, 1.f) << "nothing shows through a toast";
  // A pop-up opened while the toast is up stays beneath it.
  ShowGamePause();
  harness->Step(0.3f);
  // The last child is drawn last, so the toast must remain the final sibling even after the pause
  // screen is added.
  EXPECT_EQ(toast->parent()->children().back().get(), toast);
  Shot("toast_over_pause.png");
}

}  // namespace
}  // namespace tw
