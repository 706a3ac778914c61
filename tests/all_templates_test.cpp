// Every screen template that ships builds, binds its controllers and tears down cleanly.
#include "support/game_fixture.h"

namespace tw {
namespace {

class AllTemplatesTest : public testing::GameTest {};

TEST_F(AllTemplatesTest, EveryTemplateBuildsAndBinds) {
  GameApp::RegisterControllers();
  Node* scratch = harness->scene().CreateCanvas("Scratch", 0);
  auto names = Templates::AllTemplateNames();
  ASSERT_GT(names.size(), 5u);
  for (const auto& name : names) {
    std::vector<std::string> errors;
    EXPECT_TRUE(Templates::Validate(name, scratch, errors)) << name << ": " << (errors.empty() ? "" : errors[0]);
    harness->Frame();  // deferred destroys and the controllers' first frame
  }
  EXPECT_EQ(scratch->childCount(), 0u);
}

}  // namespace
}  // namespace tw
