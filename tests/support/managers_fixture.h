// The player's managers without a booted game: a temporary folder as both the data and the persistent
// folder, fresh managers and settings, and the wall clock standing at the date the test gives.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/singleton.h"
#include "support/game_fixture.h"

namespace tw::testing {

class ManagersTest : public ::testing::Test {
 protected:
  explicit ManagersTest(DateTime now) : now_(now) {}

  void SetUp() override {
    previousDataDir_ = Resources::DataDir();
    Resources::SetPersistentDataPath(dir.path());
    Resources::SetDataDir(dir.path());
    SettingsStore::Close();
    Singletons::ResetAll();
    WallClock::Set(now_);
  }
  void TearDown() override {
    Singletons::ResetAll();
    SettingsStore::Close();
    WallClock::UseSystem();
    // The folder goes with the test; later tests read the data they had before.
    Resources::SetDataDir(previousDataDir_);
  }

  TempDir dir;

 private:
  DateTime now_;
  std::string previousDataDir_;
};

}  // namespace tw::testing
