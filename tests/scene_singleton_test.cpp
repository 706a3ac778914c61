// Screen-scoped managers are found, never created; long-lived ones are created once; a derived
// controller is found both as itself and as its base.
#include "platform/scene_singleton.h"

#include <gtest/gtest.h>

#include "core/base_game_play.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

struct Screen : ScreenSingleton<Screen> {
  static constexpr const char* kTypeName = "Screen";
  void Awake() override { RegisterSingleton(); }
  void OnDestroy() override { UnregisterSingleton(); }
};
struct DerivedScreen : Screen {};

struct Manager : SceneSingleton<Manager> {
  static constexpr const char* kTypeName = "Manager";
  void Awake() override { RegisterSingleton(); }
  void OnDestroy() override { UnregisterSingleton(); }
};

TEST(SceneSingletonTest, FindingNeverCreatesAndDerivedControllersAreFoundAsThemselves) {
  Engine engine{nullptr};
  Node* canvas = engine.scene().CreateCanvas("Canvas", 0);
  EXPECT_EQ(Screen::Find(), nullptr);
  EXPECT_EQ(canvas->childCount(), 0u) << "a lookup made nothing";

  DerivedScreen* d = canvas->CreateChild("Derived")->AddBehaviour<DerivedScreen>();
  EXPECT_EQ(Screen::Find(), d);
  EXPECT_EQ(SceneRegistry::Find<DerivedScreen>(), d);

  // A second one gives way to the first.
  canvas->CreateChild("Second")->AddBehaviour<Screen>();
  engine.Frame(0.f, false);
  EXPECT_EQ(Screen::Find(), d);

  d->node()->Destroy();
  engine.Frame(0.f, false);
  EXPECT_EQ(Screen::Find(), nullptr);
  EXPECT_EQ(SceneRegistry::Find<DerivedScreen>(), nullptr);

  Manager* m = Manager::instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Manager::instance(), m) << "created once";
  m->node()->Destroy();
  engine.Frame(0.f, false);
  EXPECT_FALSE(Manager::HasInstance());
}

class HomeFindTest : public testing::GameTest {};

TEST_F(HomeFindTest, LookingForTheLevelScreenFromTheHomePageConjuresNothing) {
  BootToHome();
  harness->Step(0.5f);
  EXPECT_EQ(BaseGamePlay::Find(), nullptr);
  EXPECT_EQ(GameBoardBuilder::Find(), nullptr);
  EXPECT_EQ(GameBufferManager::Find(), nullptr);
  harness->Step(0.1f);
  EXPECT_EQ(harness->engine().scene().root()->GetBehaviourInChildren<BaseGamePlay>(), nullptr);
  EXPECT_FALSE(GameManager::instance()->gameUI);

  // Once a level is open it is found, and gone again with its screen.
  StartLevel(1);
  ASSERT_NE(BaseGamePlay::Find(), nullptr);
  EXPECT_TRUE(BaseGamePlay::Find()->isPlaying);
  GameManager::instance()->PauseBackHome();
  harness->Step(0.5f);
  EXPECT_EQ(BaseGamePlay::Find(), nullptr);
}

}  // namespace
}  // namespace tw
