// Every screen template and every table that ships loads through its strict reader, builds, binds
// its controllers and tears down cleanly.
#include <filesystem>
#include <set>

#include "core/rules/level_layout.h"
#include "progression/maps/map_manager.h"
#include "support/game_fixture.h"

namespace tw {
namespace {

// Covers whatever ships rather than a fixed list: templates are enumerated by name and built one
// after another under a single scratch canvas, while tables, layouts and texts are read from the
// resources. The validators and strict readers put their complaints into a vector of strings,
// whose first entry becomes the failure message.
class AllTemplatesTest : public testing::GameTest {};

TEST_F(AllTemplatesTest, EveryTemplateBuildsAndBinds) {
  GameApp::RegisterControllers();
  Node* scratch = harness->scene().CreateCanvas("Scratch", 0);
  auto names = Templates::AllTemplateNames();
  ASSERT_GT(names.size(), 5u);
  for (const auto& name : names) {
    std::vector<std::string> errors;
    EXPECT_TRUE(Templates::Validate(name, scratch, errors))
        << name << ": " << (errors.empty() ? "" : errors[0]);
    harness->Frame();  // deferred destroys and the controllers' first frame
  }
  EXPECT_EQ(scratch->childCount(), 0u);
  std::vector<std::string> styleErrors;
  // The streamed message is evaluated only when the check fails, so indexing the vector relies on
  // a failed validation having left at least one entry.
  EXPECT_TRUE(Templates::ValidateStyle(styleErrors)) << styleErrors[0];
}

TEST_F(AllTemplatesTest, EveryShippedTableLoadsStrictly) {
  std::vector<std::string> errors;
  auto table = ReadLevelTable(Resources::LoadText("Level").value_or(""), errors);
  ASSERT_TRUE(table) << errors[0];
  std::set<int32_t> layouts;
  for (const auto& row : *table) layouts.insert(row.Map);
  // Adding the files on disk to the table's numbers gets layouts no level uses read too; the set
  // keeps a shared number once. A file stem must start with its number: "12" gives 12, while a
  // stem without digits makes stoi throw.
  for (const auto& e : std::filesystem::directory_iterator(Resources::DataDir() + "/Levels"))
    layouts.insert(std::stoi(e.path().stem().string()));
  for (int32_t n : layouts) {
    const std::string name = "Levels/" + std::to_string(n);
    auto text = Resources::LoadText(name);
    ASSERT_TRUE(text) << name << " is named by the table but missing";
    EXPECT_TRUE(rules::ReadLayout(*text, name, errors)) << errors[0];
  }
  EXPECT_EQ(AppSettings::CheckShipped(), std::vector<std::string>{});
  // Texts: one string per key.
  auto lang = ParseJson(Resources::LoadText("lang/en").value_or(""));
  ASSERT_TRUE(lang && lang->is_object());
  for (auto it = lang->begin(); it != lang->end(); ++it)
    EXPECT_TRUE(it->is_string()) << "lang/en: " << it.key();
}

}  // namespace
}  // namespace tw
