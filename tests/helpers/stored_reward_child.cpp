// Crash-test child: starts like the game (tasks, player record, then what a kill left half done),
// then claims a task and wins into a chest every round until it is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/task_manager.h"
#include "progression/level_chest.h"
#include "services/game_config_key.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stored_reward_child DATA_DIR TABLE_DIR\n");
    return 2;
  }
  using namespace tw;
  // Stdout carries only the round ticks.
  Log::SetSink([](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  Resources::SetPersistentDataPath(argv[1]);
  Resources::SetDataDir(argv[2]);
  WallClock::Set(DateTime::FromCivil(2026, 6, 1, 12, 0, 0));
  TaskManager& tasks = TaskManager::instance();
  tasks.Init();
  GameUserData::instance().Init();
  tasks.SettleClaims();
  LevelChest::SettleStoredWin();
  auto tick = [] {
    char c = '.';
    return ::write(1, &c, 1) == 1;
  };
  // The table's one task (number 3) is done with one report. Every win earns 10 stars and every
  // chest is a first chest, so that its contents are known; "kid-wins" stands for the win itself.
  for (int i = 0; i < 1000000; ++i) {
    tasks.CreatNewTask();
    TaskManager::FinishTask(3, 1);
    tasks.GetTaskReward(3);
    SettingsStore::SetInt(GameConfigKey::kFirstTreasure, 1);
    LevelChest::Stored won;
    SettingsStore::Batch([&] {
      SettingsStore::SetInt("kid-wins", SettingsStore::GetInt("kid-wins", 0) + 1);
      won = LevelChest::StoreWin(10);
    });
    LevelChest::ApplyBar();
    if (won.chest) LevelChest::Collect(1);
    if (!tick()) return 1;
  }
  return 0;
}
