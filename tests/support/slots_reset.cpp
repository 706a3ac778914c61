// Every test ends with the slots of screens still to come emptied, so a stand-in one test put in
// never answers in the next (the whole suite also runs as one process).
#include <gtest/gtest.h>

#include "app/game_app.h"

namespace {

class ClearSlotsAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { tw::GameApp::ClearSlots(); }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ClearSlotsAfterEachTest);
  return true;
}();

}  // namespace
