// The player's managers without a booted game: a temporary folder as both the data and the persistent
// folder, fresh managers and settings, and the wall clock standing at the date the test gives.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "support/fresh_engine_state.h"
#include "support/game_fixture.h"

namespace tw::testing {

class ManagersTest : public ::testing::Test {
 protected:
  explicit ManagersTest(DateTime now) : now_(now) {}

  // A fresh engine state: no managers, no settings, the folders and the clock of this test only.
  void SetUp() override {
    state_.emplace();
    Resources::SetPersistentDataPath(dir.path());
    Resources::SetDataDir(dir.path());
    WallClock::Set(now_);
  }
  void TearDown() override { state_.reset(); }

  TempDir dir;

 private:
  DateTime now_;
  std::optional<FreshEngineState> state_;
};

}  // namespace tw::testing
