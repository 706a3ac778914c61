// A fresh game world per test: a temporary data folder, a stepped clock, a seeded random engine, a
// configuration server address that refuses at once, and the headless harness.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/game_app.h"
#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_manager.h"
#include "platform/ads_sandbox.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/harness.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "services/max_ad_manager.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/toast_manager.h"
#include "support/fresh_engine_state.h"
#include "support/sent_events.h"

namespace tw::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class GameTest : public ::testing::Test {
 protected:
  // Tests that look at pixels pass draw = true.
  explicit GameTest(bool draw = false) : draw_(draw) {}

  // Each test runs on an engine state of its own: the folders, the settings, the clock, the random
  // streams, the managers and the parsed templates start from nothing and go with the test.
  void SetUp() override {
    state_.emplace();
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    Resources::SetPersistentDataPath(dir.path());
    SettingsStore::Open(dir.path() + "/settings.db");
    AppSettings::OverrideApiUrl("http://127.0.0.1:9");  // the discard port: refused at once
    WallClock::Set(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
    Random::Seed(1234);
    harness = std::make_unique<Harness>(draw_);
  }

  void TearDown() override {
    GameApp::Shutdown();
    harness.reset();
    state_.reset();
  }

  // The configuration fetch answers in real time, on its own thread: waits for it on the wall clock
  // (beyond the request's own time-out) with the game clock standing still, so that a busy machine
  // cannot use up a test's game-time budget before the reply lands. False when it never came.
  bool AwaitConfigReply() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GlobalConfig::HasInstance() && GlobalConfig::instance().isRequesting) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (MainQueue::Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // How many analytics events of that name were sent, and the latest one (nullptr when none).
  static int Count(const std::string& name) { return tw::testing::Count(name); }
  static const TrackedEvent* Last(const std::string& name) { return tw::testing::Last(name); }

  // Puts the test ad network in before boot: videos fill (fill 1) or not until a test asks (fill 0),
  // load and start in 0.1 s, and a test video counts down two seconds. Kept in `sandbox`.
  AdsSandbox* InstallTestAds(double fill) {
    AdsSandboxSettings ads;
    ads.fill = fill;
    ads.loadSeconds = 0.1;
    ads.initSeconds = 0.1;
    ads.rewardedSeconds = 2;
    auto sandboxAds = std::make_unique<AdsSandbox>(ads);
    AdsSandbox* installed = sandboxAds.get();
    Ads::Install(std::move(sandboxAds));
    sandbox = installed;
    return installed;
  }
  // From now on test videos fill; waits for the next load (a retry after earlier failures).
  void LoadVideo() {
    sandbox->settings().fill = 1;
    ASSERT_TRUE(harness->StepUntil([] { return MaxRewardedAd::instance().IsReady(); }, 70.f));
  }
  // Lets the shown test video count down and closes it by its own control.
  void WatchAd() {
    harness->Step(2.1f);
    ASSERT_NE(sandbox->FullScreenAd(), nullptr);
    ASSERT_TRUE(harness->TapNode(sandbox->CloseButton()));
    harness->Frame();
  }

  // The behaviour of the open pop-up of that name, or nullptr.
  template <typename T>
  static T* Open(const std::string& name) {
    PopUpManager* pm = PopUpManager::instance();
    Node* n = pm ? pm->FindOpen(name) : nullptr;
    return n ? n->GetBehaviour<T>() : nullptr;
  }
  // The text of the newest toast, or "" when none is up.
  static std::string LastToast() {
    PopUpManager* pm = PopUpManager::instance();
    ToastManager* tm = pm ? pm->toastManager() : nullptr;
    if (!tm || tm->toasts.empty() || !tm->toasts.back()) return "";
    Node* t = tm->toasts.back()->Find("Text");
    return t && t->text ? t->text->value : "";
  }
  // Adds or spends coins until the wallet holds that many.
  static void SetCoins(int32_t coins) {
    QORVCoinsManager& w = QORVCoinsManager::instance();
    if (w.currentCoins > coins) w.RemoveCoins(w.currentCoins - coins);
    if (w.currentCoins < coins) w.AddCoins(coins - w.currentCoins);
  }
  // Takes what the open reward pop-up offers, once (it pays on collect), and waits for it to close.
  void CollectReward(const std::string& whenMissing) {
    PopUpManager* pm = PopUpManager::instance();
    ASSERT_NE(pm, nullptr);
    harness->Step(0.3f);
    Node* open = pm->FindOpen("CommonReward");
    ASSERT_NE(open, nullptr) << whenMissing;
    auto* ui = open->GetBehaviour<CommonRewardUI>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(harness->TapNode(ui->collectBtn2.get()));
    ASSERT_TRUE(harness->StepUntil([pm] { return pm->FindOpen("CommonReward") == nullptr; }, 10.f));
  }

  // A new run of the game on the same data folder (not booted yet).
  void Relaunch() {
    GameApp::Shutdown();
    harness.reset();
    MainQueue::Drain();
    harness = std::make_unique<Harness>(false);
  }

  // Boots the game and lets it run until the loading screen has let the player in.
  Node* BootToHome(float maxSeconds = 15.f) {
    Node* start = GameApp::Boot(harness->engine());
    EXPECT_NE(start, nullptr);
    auto in = [&] {
      Node* l = harness->Find("LoadingCanvas/Loading");
      return l && !l->activeSelf();
    };
    // The fetch starts on the first frame; the game-time budget counts only frames outside it.
    for (float t = 0; t <= maxSeconds && !in(); t += 1.f / 60.f) {
      harness->Frame();
      if (!AwaitConfigReply()) break;
    }
    EXPECT_TRUE(in()) << "the loading screen never let the player in";
    return start;
  }

  // Points the game at a data folder of the shipped screens, texts, settings and tasks with the test's own
  // level table and two small layouts: Levels/2, 21 open tiles on one layer; Levels/3, two layers of 12.
  void UseSmallLevels(const std::string& levelTable) {
    namespace fs = std::filesystem;
    std::string data = dir.path() + "/data";
    fs::create_directories(data + "/Levels");
    fs::create_directory_symlink(fs::path(TW_SOURCE_DATA_DIR) / "ui", data + "/ui");
    fs::create_directory_symlink(fs::path(TW_SOURCE_DATA_DIR) / "lang", data + "/lang");
    fs::create_directory_symlink(fs::path(TW_SOURCE_DATA_DIR) / "skins", data + "/skins");
    fs::create_directory_symlink(fs::path(TW_SOURCE_DATA_DIR) / "Avatar", data + "/Avatar");
    fs::create_symlink(fs::path(TW_SOURCE_DATA_DIR) / "Avatar.json", data + "/Avatar.json");
    fs::create_symlink(fs::path(TW_SOURCE_DATA_DIR) / "app_settings.json", data + "/app_settings.json");
    fs::create_symlink(fs::path(TW_SOURCE_DATA_DIR) / "task.json", data + "/task.json");
    std::ofstream(data + "/Level.json") << levelTable;
    auto tile = [](int x, int y) { return "[" + std::to_string(x) + "," + std::to_string(y) + ",0]"; };
    std::string flat = R"({"p":[0,0],"l":[{"p":[-300,100],"t":[)";
    for (int i = 0; i < 21; ++i) flat += (i ? "," : "") + tile((i % 7) * 100, -(i / 7) * 100);
    std::ofstream(data + "/Levels/2.json") << flat << "]}]}";
    std::string two = R"({"p":[0,0],"l":[{"p":[-150,-100],"t":[)";
    for (int i = 0; i < 12; ++i) two += (i ? "," : "") + tile((i % 4) * 100, (i / 4) * 100);
    two += R"(]},{"p":[-100,-50],"t":[)";
    for (int i = 0; i < 12; ++i) two += (i ? "," : "") + tile((i % 3) * 100, (i / 3) * 100);
    std::ofstream(data + "/Levels/3.json") << two << "]}]}";
    Resources::SetDataDir(data);
  }

  // Opens a level as the game does and runs until its board has arrived and play has begun.
  void StartLevel(int level) {
    GameManager* gm = GameManager::instance();
    ASSERT_NE(gm, nullptr);
    gm->currentLevelID = level;
    gm->GameStart();
    ASSERT_TRUE(gm->gameUI);
    ASSERT_TRUE(harness->StepUntil(
        [] {
          BaseGamePlay* play = BaseGamePlay::Find();
          GameBoardBuilder* board = GameBoardBuilder::Find();
          return play && board && play->started() && !board->arriving();
        },
        10))
        << "level " << level << " never started";
  }

  // Fills the tray with one open tile of each of the kinds 1 to 7 (level 2 of the small levels has
  // them all open): a loss once they land.
  void TapSevenKinds() {
    GameBoardBuilder* board = GameBoardBuilder::Find();
    ASSERT_NE(board, nullptr);
    for (int kind = 1; kind <= 7; ++kind)
      for (int i : board->board.order())
        if (board->board.tile(i).id == kind && board->board.able(i)) {
          ASSERT_TRUE(harness->TapNode(board->Item(i)->node()));
          break;
        }
  }

  // Draws the frame; saves it as a PNG when TW_SHOTS names a folder (the look of a screen is checked
  // by eye, the drawing itself runs in every test run).
  void Shot(const std::string& file) {
    const char* dirName = std::getenv("TW_SHOTS");
    if (!dirName || !*dirName) {
      harness->engine().Draw();
      return;
    }
    std::filesystem::create_directories(dirName);
    EXPECT_TRUE(harness->Screenshot(std::string(dirName) + "/" + file));
  }

  TempDir dir;
  std::unique_ptr<Harness> harness;
  AdsSandbox* sandbox = nullptr;  // the test ad network, once installed

 private:
  bool draw_;
  std::optional<FreshEngineState> state_;
};

}  // namespace tw::testing
