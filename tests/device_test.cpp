// Device facts, link opening and the app settings layers.
#include "platform/device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "net_test_support.h"
#include "platform/app_settings.h"
#include "platform/app_version.h"
#include "platform/log.h"
#include "platform/main_queue.h"

namespace tw {
namespace {

using testing::ScratchDataFolder;

// Returns the first line without its newline, and an empty string when the file is missing. The id
// comparisons below therefore hold whether or not the stored file ends in a newline.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

// Binary mode and truncation put exactly these bytes in the file, so a shorter text leaves no tail
// of a longer one behind.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST(DeviceTest, DeviceIdIsMadeOnceAndKeptInTheDataFolder) {
  std::string first;
  {
    ScratchDataFolder folder;
    first = Device::UniqueDeviceId();
    // The form of a random UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    // regex_match must cover the whole string, so extra text around the id fails too.
    EXPECT_TRUE(std::regex_match(
        first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << first;
    EXPECT_EQ(ReadFile(folder.File("device_id")), first);
    Device::ResetForTests();  // forget the cached id: it must come back from the file
    EXPECT_EQ(Device::UniqueDeviceId(), first);

    // A file that holds no usable id is replaced, not trusted.
    for (const std::string& junk :
         {std::string(), std::string("\n"), std::string("two words\n"), std::string(200, 'a')}) {
      // An empty file, a blank line, a line with a space in it, and 200 hex letters without a
      // newline. The last one shows that legal characters are not enough; the length counts as
      // well.
      WriteFile(folder.File("device_id"), junk);
      Device::ResetForTests();
      std::string id = Device::UniqueDeviceId();
      // 32 hex digits and 4 hyphens make 36 characters.
      EXPECT_EQ(id.size(), 36u) << junk;
      EXPECT_EQ(ReadFile(folder.File("device_id")), id);
    }
  }
  // A second data folder gets an id of its own, so the id belongs to the folder and is not derived
  // from the machine.
  ScratchDataFolder other;
  EXPECT_NE(Device::UniqueDeviceId(), first);
}

TEST(DeviceTest, AdvertisingIdAnswersLaterAndStaysTheSame) {
  ScratchDataFolder folder;
  std::vector<AdvertisingIdResult> answers;
  // The callback keeps a reference to the local vector, so the queue has to be drained before the
  // test ends.
  Device::RequestAdvertisingId([&](const AdvertisingIdResult& r) { answers.push_back(r); });
  EXPECT_TRUE(answers.empty()) << "the answer is asynchronous";
  MainQueue::Drain();
  Device::RequestAdvertisingId([&](const AdvertisingIdResult& r) { answers.push_back(r); });
  MainQueue::Drain();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].id.empty());
  // The two ids must differ, or the advertising id would give away the one kept in the data
  // folder.
  EXPECT_NE(answers[0].id, Device::UniqueDeviceId());
  EXPECT_EQ(answers[0].id, answers[1].id);
  EXPECT_TRUE(answers[0].error.empty());

  // An empty id with an error text stands for a refusal. The request is still answered through the
  // queue, and the error reaches the callback unchanged.
  Device::SetAdvertisingIdForTests({"", false, "limited"});
  Device::RequestAdvertisingId([&](const AdvertisingIdResult& r) { answers.push_back(r); });
  MainQueue::Drain();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2].error, "limited");
}

TEST(DeviceTest, OpenUrlTakesOnlyWebAndMailLinks) {
  ScratchDataFolder folder;
  std::vector<std::string> opened;
  // Records what OpenURL hands on, which lets the loop tell a refused link from one that returned
  // false but was passed on anyway.
  Device::SetOpenURLHook([&](const std::string& url) { opened.push_back(url); });
  // Accepted links show that the scheme may be in capitals and that a mail link may carry percent
  // escapes. The refused ones have a scheme with nothing after it, another scheme or none, or a
  // space, newline or semicolon in the address.
  struct Case {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://tilewright.example/terms", true},
      {"http://tilewright.example/", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:support@tilewright.example?subject=%5BTilewright%5D%20Feedback", true},
      {"", false},
      {"https://", false},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"tilewright.example", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"https://a;rm -rf ~", false},
  };
  for (const auto& c : cases) {
    size_t before = opened.size();
    EXPECT_EQ(Device::OpenURL(c.url), c.accepted) << c.url;
    // A refused link must leave the count where it was: after the four accepted rows it stays at 4
    // to the end.
    EXPECT_EQ(opened.size(), before + (c.accepted ? 1 : 0)) << c.url;
    if (c.accepted) {
      EXPECT_EQ(opened.back(), c.url);
    }
  }
}

TEST(DeviceTest, FactsHaveDesktopDefaultsThatTestsCanSet) {
  ScratchDataFolder folder;
  EXPECT_EQ(Device::ProductName(), "Tilewright");
  EXPECT_EQ(Device::Version(), AppVersion());
  EXPECT_EQ(Device::BundleId(), AppSettings::AppBundleId());
  EXPECT_EQ(Device::Platform(), "Linux");
  EXPECT_FALSE(Device::IsIPhone());
  EXPECT_FALSE(Device::Model().empty());
  EXPECT_EQ(Device::Screen(), (ScreenRect{0, 0, 720, 1280}));
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 0, 720, 1280}));

  Device::SetPlatform("iPhone");
  Device::SetModel("Phone 12,1");
  Device::SetScreenSize(1170, 2532);
  Device::SetSafeAreaInsets(0, 141, 0, 102);
  EXPECT_TRUE(Device::IsIPhone());
  EXPECT_EQ(Device::Model(), "Phone 12,1");
  // The insets move the origin and shrink the size: y starts at 141, and the height is 2532 - 141
  // - 102 = 2289. With no side insets the width stays 1170.
  EXPECT_EQ(Device::SafeArea(), (ScreenRect{0, 141, 1170, 2289}));
}

// ---- App settings ------------------------------------------------------------------------------

TEST(AppSettingsTest, TheShippedFileDefinesEveryKeyInItsForm) {
  ScratchDataFolder folder;
  // No app_settings.json is written into this folder, so the values checked here come from the
  // shipped layer.
  for (const auto& key : AppSettings::KnownKeys()) EXPECT_TRUE(AppSettings::Has(key)) << key;
  EXPECT_TRUE(std::regex_match(AppSettings::AppId(), std::regex("[0-9]{10}")));
  EXPECT_TRUE(std::regex_match(AppSettings::AppsFlyerDevKey(), std::regex("[A-Za-z0-9]{22}")));
  EXPECT_TRUE(std::regex_match(AppSettings::MaxSdkKey(), std::regex("[A-Za-z0-9_-]{86}")));
  for (const auto& unit : {AppSettings::MaxRewardedAdUnitId(), AppSettings::MaxInterstitialAdUnitId(),
                           AppSettings::MaxBannerAdUnitId(), AppSettings::MaxMrecAdUnitId()})
    EXPECT_TRUE(std::regex_match(unit, std::regex("[0-9a-f]{16}"))) << unit;
  for (const auto& url : {AppSettings::ApiUrl(), AppSettings::PrivacyUrl(), AppSettings::TermsUrl()})
    EXPECT_TRUE(url.starts_with("http://") || url.starts_with("https://")) << url;
  EXPECT_NE(AppSettings::MailUrl().find('@'), std::string::npos);
  EXPECT_FALSE(AppSettings::AppBundleId().empty());
}

TEST(AppSettingsTest, LayersOverrideInOrderAndValuesNeverReachTheLog) {
  ScratchDataFolder folder;
  std::vector<std::string> lines;
  Log::SetSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
  // Read before the local file exists, to compare with later.
  std::string shippedPrivacy = AppSettings::PrivacyUrl();

  // One row of each kind: a URL with a trailing slash, a plain string, and a number where a string
  // is expected. The number is passed over, so the ten-digit shipped id still shows through.
  WriteFile(folder.File("app_settings.json"),
            R"({"kAPIURL": "https://config.example/", "MaxSdkKey": "local-key-123", "kAppId": 42})");
  AppSettings::Reload();
  EXPECT_EQ(AppSettings::ApiUrl(), "https://config.example") << "no trailing slash before /configs";
  EXPECT_EQ(AppSettings::MaxSdkKey(), "local-key-123");
  EXPECT_EQ(AppSettings::PrivacyUrl(), shippedPrivacy) << "keys the file lacks keep the shipped value";
  EXPECT_TRUE(std::regex_match(AppSettings::AppId(), std::regex("[0-9]{10}"))) << "a number is not a setting";

  EXPECT_FALSE(AppSettings::OverrideApiUrl("ftp://x"));
  EXPECT_FALSE(AppSettings::OverrideApiUrl("127.0.0.1:8787"));
  EXPECT_EQ(AppSettings::ApiUrl(), "https://config.example");
  EXPECT_TRUE(AppSettings::OverrideApiUrl("http://127.0.0.1:9/"));
  AppSettings::Reload();
  EXPECT_EQ(AppSettings::ApiUrl(), "http://127.0.0.1:9") << "the flag outlives a reload";

  // The text stops after a comma, so it is not valid JSON. Even the key that was complete before
  // the break must not be taken from it.
  WriteFile(folder.File("app_settings.json"), R"({"MaxSdkKey": "broken-key-456", )");
  AppSettings::Reload();
  EXPECT_EQ(AppSettings::MaxSdkKey(), AppSettings::Get("MaxSdkKey"));
  EXPECT_NE(AppSettings::MaxSdkKey(), "broken-key-456");
  // The sink holds a reference to the local vector, so it is removed before that goes out of
  // scope.
  Log::SetSink(nullptr);

  // Without this check the loop below would pass on an empty log and prove nothing.
  EXPECT_FALSE(lines.empty()) << "the faults are reported";
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("local-key-123"), std::string::npos) << line;
    EXPECT_EQ(line.find("broken-key-456"), std::string::npos) << line;
    EXPECT_EQ(line.find(AppSettings::MaxSdkKey()), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tw
