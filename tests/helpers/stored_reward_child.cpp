// Crash-test child: starts like the game (tasks, player record, then what a kill left half done),
// then claims a task and wins into a chest every round until it is killed. With "paths N" it takes
// every kind of reward in turn for a few rounds instead, ticking once per durable write and killing
// itself with SIGKILL just before write N: a kill at a moment the test names.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modes/battle_pass_manager.h"
#include "modes/party_manager.h"
#include "modes/season_manager.h"
#include "platform/clock.h"
#include "platform/durable_writes.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/avatar_manager.h"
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
  auto tick = [] {
    char c = '.';
    return ::write(1, &c, 1) == 1;
  };
  const bool paths = argc >= 4 && std::string(argv[3]) == "paths";
  if (paths) {
    const long killAt = argc >= 5 ? std::atol(argv[4]) : 0;
    DurableWrites::beforeEach = [killAt, &tick, writes = 0L]() mutable {
      if (++writes == killAt) ::raise(SIGKILL);
      tick();
    };
  }
  // The week the run plays in is kept with the data: each restart reads the clock there again.
  const auto week = [] {
    return DateTime::FromCivil(2026, 6, 1, 12, 0, 0)
        .AddSeconds(7.0 * 86400 * SettingsStore::GetInt("kid-week", 0));
  };
  WallClock::Set(week());
  TaskManager& tasks = TaskManager::instance();
  tasks.Init();
  if (paths) {
    AvatarManager::instance().Init();
    PartyManager::instance().Init();
  }
  GameUserData::instance().Init();
  tasks.SettleClaims();
  LevelChest::SettleStoredWin();
  if (paths) {
    BattlePassManager::instance().Init();
    SeasonManager::instance().WatchResumes();
    PartyManager::SettleSpin();

    // Each round: a task, a win into a chest, a step of the pass (a new week once all are taken),
    // the sign-in reward (once), a quick match's pot of 7 and a slot spin for 3 that shows a tip and
    // a ticket.
    for (int round = 0; round < 3; ++round) {
      tasks.CreatNewTask();
      TaskManager::FinishTask(3, 1);
      tasks.GetTaskReward(3);
      SettingsStore::SetInt(GameConfigKey::kFirstTreasure, 1);
      if (LevelChest::StoreWin(10).chest) {
        LevelChest::ApplyBar();
        LevelChest::Collect(1);
      } else {
        LevelChest::ApplyBar();
      }
      BattlePassManager& pass = BattlePassManager::instance();
      const BattlePassModel* open = nullptr;
      for (const auto& step : pass.data.modelList)
        if (!step.alreadyReward) {
          open = &step;
          break;
        }
      if (!open) {
        SettingsStore::SetInt("kid-week", SettingsStore::GetInt("kid-week", 0) + 1);
        WallClock::Set(week());
        SeasonManager::instance().ApplyNewSeason();
        open = &pass.data.modelList.front();
      }
      GameUserData& user = GameUserData::instance();
      if (user.data.battleInfo.rankScore < 1000) user.GetTrophy(1000);
      pass.GetReward(open->ID);
      user.GrantBindReward();
      CommonRewardModel pot;
      pot.coins = 7;
      PartyManager::GrantReward(pot);
      const std::string spin = PartyManager::instance().TakeSpin(3);
      CommonRewardModel shown;
      shown.tip = 1;
      shown.tickets = 1;
      PartyManager::PaySpin(spin, shown);
    }
    return 0;
  }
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
