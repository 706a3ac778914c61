// The stand-in server and the game together: a changed setting on the server reaches the game's
// next launch and chooses the win screen's variant there.
#include <fstream>

#include "config_server.h"
#include "progression/level_success.h"
#include "services/global_config.h"
#include "shell/ui/pop_up_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

class ConfigGameTest : public testing::GameTest {
 protected:
  void WriteConfigs(int successType) {
    std::ofstream(configs) << R"({"default":{"version":1,"ms":"test","game":{"level_success_type":)"
                           << successType << R"(,"level_fail_type":0}}})";
  }
  // One launch of the game: boot, let the loading screen finish (it waits for the fetch), show the
  // win screen, and answer the template it opened.
  std::string LaunchAndShowWin() {
    harness = std::make_unique<Harness>(false);
    BootToHome();
    PopUpManager* pm = PopUpManager::instance();
    ShowLevelSuccess();
    harness->Frame();
    std::string shown = PopUpManager::PopUpNameOf<LevelSuccess>();
    EXPECT_NE(pm->FindOpen(shown), nullptr) << shown << " did not open";
    GameApp::Shutdown();
    harness.reset();
    return shown;
  }
  std::string configs = dir.path() + "/configs.json";
};

TEST_F(ConfigGameTest, ServerChangeChoosesTheWinScreenOnTheNextLaunch) {
  WriteConfigs(0);
  server::ServerOptions opts;
  opts.configsPath = configs;
  server::ConfigServer srv(opts);
  ASSERT_TRUE(srv.Start());
  ASSERT_TRUE(AppSettings::OverrideApiUrl(srv.BaseUrl()));
  harness.reset();

  EXPECT_EQ(LaunchAndShowWin(), "LevelSuccess");
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 0);
  WriteConfigs(2);
  EXPECT_EQ(LaunchAndShowWin(), "LevelSuccess3");

  // Without the server, the stored configuration still holds on the launch after. The stopped
  // server's port is free for any other test's server to take, so the game asks the discard port.
  srv.Stop();
  ASSERT_TRUE(AppSettings::OverrideApiUrl("http://127.0.0.1:9"));
  EXPECT_EQ(LaunchAndShowWin(), "LevelSuccess3");
}

}  // namespace
}  // namespace tw
