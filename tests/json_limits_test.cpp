// The limits every JSON reader keeps: a document nested past the depth limit, or holding a text past
// the size limit, is refused with one error line naming its file, and the reader goes on with its
// defaults; texts taken from the sandboxes' settings keep their cap, also into the event file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/rules/level_layout.h"
#include "net_test_support.h"
#include "platform/ads_sandbox.h"
#include "platform/app_settings.h"
#include "platform/attribution_sandbox.h"
#include "platform/json.h"
#include "platform/sandbox/store_sandbox.h"
#include "platform/sign_in_sandbox.h"
#include "platform/vendor_sandbox.h"
#include "player/task_manager.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// 100,000 levels deep: far past any stack's room for the recursive copy of a document.
std::string Deep(const std::string& inner = "1") {
  constexpr size_t kLevels = 100000;
  return std::string(kLevels, '[') + inner + std::string(kLevels, ']');
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(JsonLimitsTest, ParseRefusesPastEachLimitAndSaysWhich) {
  struct Case {
    std::string text;
    std::string why;  // empty: parsed
  };
  const std::string atLimit = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  const std::vector<Case> cases = {
      {atLimit, ""},
      {"[" + atLimit + "]", "nested deeper than 64 levels at byte 64"},
      {"{\"a\": " + Deep() + "}", "nested deeper than 64 levels at byte 69"},
      // Brackets inside a text are no nesting, an escaped quote ends no text.
      {"\"" + std::string(1000, '[') + "\\\"\"", ""},
      {"\"" + std::string(kJsonMaxTextBytes - 1, 'x') + "\"", ""},
      {"[1, \"" + std::string(kJsonMaxTextBytes + 1, 'x') + "\"]",
       "a text longer than 65536 bytes at byte 4"},
      {"{\"a\": [1, 2}", "not valid JSON at byte 12"},
      {"[1e999]", "not valid JSON: a number out of range"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto j = ParseJson(c.text, &why);
    EXPECT_EQ(j.has_value(), c.why.empty()) << c.text.substr(0, 40);
    EXPECT_EQ(why, c.why) << c.text.substr(0, 40);
  }
  std::string why;
  EXPECT_FALSE(ParseJson(std::string(kJsonMaxBytes + 1, ' '), &why));
  EXPECT_EQ(why, "larger than 16777216 bytes");
}

// Each file the game reads at start, nested 100,000 deep: one error line naming it, then the
// defaults, and the game goes on.
TEST(JsonLimitsTest, EveryReaderRefusesADeepFileWithOneLineNamingIt) {
  testing::ScratchDataFolder folder;
  const std::filesystem::path dir = folder.path;
  struct Case {
    const char* file;
    std::string text;
    std::function<void()> read;
    std::string line;  // the start of the one error line
  };
  const std::vector<Case> cases = {
      {VendorSandbox::kSettingsFile, "{\"ads\": {\"network\": " + Deep() + "}}",
       [] {
         EXPECT_EQ(AdsSandboxSettings::FromFile().network, AdsSandboxSettings{}.network);
         SignInSandboxSettings::FromFile();
         AttributionSandboxSettings::FromFile();
         AppEventsSandbox::InitSecondsFromFile();
       },
       "sandbox.json: nested deeper than 64 levels"},
      {StoreSandbox::kSettingsFile, "{\"products\": " + Deep() + "}",
       [] { EXPECT_EQ(StoreSandbox::Settings().value("purchase", ""), "ask") << "the shipped file's"; },
       "store sandbox: " + (dir / StoreSandbox::kSettingsFile).string() + ": nested deeper than 64 levels"},
      {StoreSandbox::kLedgerFile + 1, "{\"transactions\": " + Deep() + "}",
       [] { EXPECT_TRUE(StoreSandbox::ReadLedger().empty()); },
       "store sandbox: " + dir.string() + StoreSandbox::kLedgerFile + ": nested deeper than 64 levels"},
      {"app_settings.json", "{\"kAPIURL\": " + Deep("\"http://x\"") + "}",
       [] {
         AppSettings::Reload();
         EXPECT_FALSE(AppSettings::ApiUrl().empty()) << "the shipped value";
       },
       "app settings: the data folder's app_settings.json: nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(dir / c.file, c.text);
    testing::LogCapture log;
    c.read();
    ASSERT_EQ(log.errors.size(), 1u) << (log.errors.empty() ? "" : log.errors[0]);
    EXPECT_EQ(log.errors[0].rfind(c.line, 0), 0u) << log.errors[0];
    std::filesystem::remove(dir / c.file);
  }

  // The shipped tables, read strictly: the same refusal among the table's faults.
  std::vector<std::string> errors;
  EXPECT_FALSE(rules::ReadLayout(Deep(), "L", errors));
  EXPECT_EQ(errors, std::vector<std::string>{"layout L: nested deeper than 64 levels at byte 64"});
  EXPECT_TRUE(TaskManager::ParseTable(Deep(), errors).empty());
  EXPECT_FALSE(errors.empty());
}

TEST(JsonLimitsTest, SandboxTextsAndSectionsAreCheckedAndEventLinesKeepTheirBound) {
  testing::ScratchDataFolder folder;
  const std::filesystem::path settings = std::filesystem::path(folder.path) / VendorSandbox::kSettingsFile;
  {
    // A misspelt section is named once for the file, however many sandboxes read it (short and
    // printable); a text past the cap is refused like a value of the wrong type.
    Write(settings, R"({"adz": {"fill": false}, "ads": {"network": ")" +
                        std::string(kSandboxMaxTextBytes + 1, 'n') + R"("}, "social": {}, "a\nb)" +
                        std::string(70, 'c') + R"(": 1})");
    testing::LogCapture log;
    EXPECT_EQ(AdsSandboxSettings::FromFile().network, "SandboxNetwork");
    EXPECT_EQ(AdsSandboxSettings::FromFile().fill, 1.0) << "the misspelt section is not read";
    AppEventsSandbox::InitSecondsFromFile();
    EXPECT_EQ(log.errors, (std::vector<std::string>{
                              "sandbox.json: a?b" + std::string(61, 'c') +
                                  "... is not a section (ads, sign_in, attribution, social)",
                              "sandbox.json: adz is not a section (ads, sign_in, attribution, social)",
                              "sandbox.json: ads.network must be a text of at most 256 bytes",
                              "sandbox.json: ads.network must be a text of at most 256 bytes",
                          }));
  }
  {
    // A text at the cap is taken.
    Write(settings, R"({"ads": {"network": ")" + std::string(kSandboxMaxTextBytes, 'n') + R"("}})");
    testing::LogCapture log;
    EXPECT_EQ(AdsSandboxSettings::FromFile().network.size(), kSandboxMaxTextBytes);
    EXPECT_TRUE(log.errors.empty());
  }
  {
    // An event line past its bound is not written; the file stays within its own.
    testing::LogCapture log;
    VendorSandbox::AppendEvent("ads", "small", Json{{"network", "n"}});
    VendorSandbox::AppendEvent("ads", "huge",
                               Json{{"network", std::string(VendorSandbox::kEventLineMaxBytes, 'n')}});
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].rfind("event huge not written to ", 0), 0u) << log.errors[0];
    std::ifstream in(VendorSandbox::EventsPath());
    std::string line, all;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, 1);
  }
}

}  // namespace
}  // namespace tw
