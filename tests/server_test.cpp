// The stand-in configuration server: choosing a configuration, its routes, its binary, and the game
// following what it serves.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "config_server.h"
#include "net_test_support.h"
#include "platform/http.h"
#include "platform/settings_store.h"
#include "services/game_config_key.h"
#include "services/global_config.h"

// Checks the configuration server at three levels: the choice of an entry from a JSON document, a
// server inside the test process queried over HTTP, and the built executable run as a child
// process. All of them start from kDoc, whose "ms" strings tell which entry answered. The fixture
// writes that document to a scratch file, and tests change the answer by rewriting the file while
// the server runs. One test also points the game's GlobalConfig at the server and follows a value
// from the file into the stored configuration.
extern char** environ;

namespace tw {
namespace {

using nlohmann::json;
using testing::PumpUntil;
using testing::ScratchDataFolder;

// Entry order matters: a_paid stands before a_any, which names no status and would otherwise
// answer for it. The first net_b entry has no "data" and must be passed over for the second.
// AChangedLevelSuccessTypeReachesTheGame edits index 0, so a_paid has to stay first.
const json kDoc = json::parse(R"({
  "default": {"ms": "default"},
  "configs": [
    {"media": "net_a", "status": "Non-organic", "data": {"ms": "a_paid"}},
    {"media": "net_a", "data": {"ms": "a_any"}},
    {"status": "Organic", "data": {"ms": "organic"}},
    {"media": 5, "data": {"ms": "never: media is not text"}},
    {"media": "net_b"},
    {"media": "net_b", "data": {"ms": "b"}},
    {"media": "", "status": "", "data": {"ms": "unknown_yet"}}
  ]})");

TEST(ConfigChoiceTest, FirstMatchingEntryElseDefault) {
  struct Case {
    const char *media, *status, *ms;
  } cases[] = {
      {"net_a", "Non-organic", "a_paid"},
      {"net_a", "Organic", "a_any"},
      {"x", "Organic", "organic"},
      {"net_b", "", "b"},
      {"", "", "unknown_yet"},
      {"net_c", "Non-organic", "default"},
      {"NET_A", "Non-organic", "default"},
      {"5", "", "default"},
  };
  // For net_a with Organic, the first entry fails on status and the second accepts any status,
  // giving a_any. Matching is exact, so NET_A falls to the default. Empty strings in an entry
  // match only empty values; were they wildcards, net_c would get unknown_yet instead of default.
  for (const auto& c : cases) {
    auto chosen = server::ChooseConfig(kDoc, c.media, c.status);
    ASSERT_TRUE(chosen.has_value()) << c.media;
    EXPECT_EQ((*chosen)["ms"], c.ms) << c.media << " / " << c.status;
  }
  // With neither a match nor a "default" there is no answer at all, and a document that is not an
  // object is treated the same way.
  EXPECT_FALSE(server::ChooseConfig(json::array(), "", "").has_value());
  EXPECT_FALSE(server::ChooseConfig(json::parse(R"({"configs": []})"), "", "").has_value());
}

class ConfigServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configs_ = folder_.File("configs.json").string();
    Write(kDoc.dump());
    server::ServerOptions options;
    options.configsPath = configs_;
    // The lock lets the server log from a thread other than the one that reads lines_.
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    server_ = std::make_unique<server::ConfigServer>(options);
    ASSERT_TRUE(server_->Start());
    ASSERT_GT(server_->Port(), 0);
  }

  // The stream closes on return, so the whole new text is in the file before the next request goes
  // out.
  void Write(const std::string& text) {
    std::ofstream out(configs_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Makes the callback client look synchronous by pumping until the reply is in. If none comes,
  // the expectation fails and an empty response is returned, so callers still have something to
  // inspect.
  HttpResponse Get(const std::string& path, const HttpHeaders& headers = {}) {
    HttpRequest request;
    request.url = server_->BaseUrl() + path;
    request.headers = headers;
    request.timeoutSeconds = 5;
    std::optional<HttpResponse> got;
    client_.Get(request, [&](const HttpResponse& r) { got = r; });
    EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
    return got.value_or(HttpResponse{});
  }

  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  ScratchDataFolder folder_;
  std::string configs_;
  // Declared ahead of server_ because members are destroyed in reverse order: the log callback
  // uses mutex_ and lines_, which must outlive the server.
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::unique_ptr<server::ConfigServer> server_;
  HttpClient client_;
};

TEST_F(ConfigServerTest, AnswersFromTheFileAsItIsNow) {
  HttpResponse r = Get("/configs?media=net_a&status=Non-organic", {{"User-Agent", "ua/DEVICEHASH0123"}});
  ASSERT_TRUE(r.Ok()) << r.error;
  json body = json::parse(r.body);
  EXPECT_EQ(body["code"], 0);
  EXPECT_EQ(body["data"]["ms"], "a_paid");

  // A space and an ampersand arrive as one value.
  r = Get("/configs?media=" + HttpClient::Escape("net a&status=Organic") + "&status=");
  // If the escaped ampersand split the value, status=Organic would select "organic"; the default
  // shows that it stayed inside media.
  EXPECT_EQ(json::parse(r.body)["data"]["ms"], "default");

  // Edited on disk: the next request sees it without a restart.
  Write(R"({"default": {"ms": "edited"}})");
  EXPECT_EQ(json::parse(Get("/configs").body)["data"]["ms"], "edited");

  // A file that no longer parses gives an error without data, not the last good configuration.
  Write("{ broken");
  r = Get("/configs?media=net_a");
  EXPECT_EQ(r.status, 500);
  EXPECT_FALSE(json::parse(r.body).contains("data"));

  EXPECT_EQ(Get("/nothing-here").status, 404);

  std::vector<std::string> lines = Lines();
  // Lines follow request order, so index 3 is the broken file and index 4 the unknown path.
  ASSERT_EQ(lines.size(), 5u) << "one line per request";
  EXPECT_EQ(lines[0], "GET /configs media=\"net_a\" status=\"Non-organic\" -> 200 ms=\"a_paid\"");
  EXPECT_NE(lines[3].find("-> 500"), std::string::npos);
  EXPECT_EQ(lines[4], "GET /nothing-here -> 404");
  // The first request sent this marker in its User-Agent, which must not reach the log.
  for (const auto& line : lines) EXPECT_EQ(line.find("DEVICEHASH"), std::string::npos) << line;
}

// The game follows the server: a changed won-screen variant applies after the next fetch and on the
// next launch before any fetch.
TEST_F(ConfigServerTest, AChangedLevelSuccessTypeReachesTheGame) {
  ASSERT_TRUE(AppSettings::OverrideApiUrl(server_->BaseUrl()));
  // These two stored values are what the game sends as media and status; together they select
  // entry 0, the one serve() edits.
  SettingsStore::SetString(GameConfigKey::kAppsflyerMedia, "net_a");
  SettingsStore::SetString(GameConfigKey::kAppsflyerStatus, "Non-organic");
  // Waits for the completion callback, which has to run after a failed fetch too, as the last call
  // here relies on it.
  auto fetch = [] {
    bool done = false;
    GlobalConfig::instance().UpdateConfig([&] { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
  };
  auto serve = [&](int type) {
    json doc = kDoc;
    doc["configs"][0]["data"]["game"] = {{"level_success_type", type}, {"show_banner_ad", true}};
    Write(doc.dump());
  };

  GlobalConfig::instance().Init();
  serve(0);
  fetch();
  EXPECT_EQ(GlobalConfig::instance().data.ms, "a_paid");
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 0);
  EXPECT_TRUE(GlobalConfig::GetGameConfig().show_banner_ad);

  serve(2);
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 0) << "nothing changes before a fetch";
  fetch();
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 2);

  // With the singletons dropped and the server stopped, the 2 read after Init can only come from
  // storage.
  Singletons::ResetAll();
  server_->Stop();
  GlobalConfig::instance().Init();
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 2);
  fetch();  // the server is gone: the stored configuration stays
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 2);
}

// ---- The binary ----------------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the server with its standard output on a pipe and hands the read end to the caller, who
// closes it. The args are held by value because argv points into their strings until the spawn
// call returns.
Child Spawn(std::vector<std::string> args) {
  std::string program = std::string(TW_BINARY_DIR) + "/tools/server/tilewright-server";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  Child c;
  if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent kept its write end open, ReadLine would never see end of file after the child
  // exits.
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// Reads single bytes so that nothing beyond the newline is consumed and the next call starts on
// the next line. End of file or an error returns what was gathered so far.
std::string ReadLine(int fd) {
  std::string line;
  char ch;
  while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}

// Blocks until the child ends. Death by a signal gives -1, so a 0 after SIGTERM means the program
// handled it and exited by itself.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConfigServerBinaryTest, PrintsItsPortServesAndStopsOnSigterm) {
  ScratchDataFolder folder;
  std::string configs = folder.File("configs.json").string();
  {
    std::ofstream out(configs);
    out << kDoc.dump();
  }
  Child child = Spawn({"--port", "0", "--configs", configs, "--db", folder.File("orders.db").string()});
  ASSERT_GT(child.pid, 0);
  // Waiting for this line also tells the test that the server is listening; port 0 lets the system
  // pick a free port, which is parsed from it.
  std::string line = ReadLine(child.out);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"))) << line;

  std::optional<HttpResponse> got;
  {
    HttpClient client;
    HttpRequest request;
    request.url = "http://127.0.0.1:" + m[1].str() + "/configs?media=&status=Organic";
    client.Get(request, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }));
  }
  EXPECT_EQ(json::parse(got->body)["data"]["ms"], "organic");
  EXPECT_EQ(ReadLine(child.out), "GET /configs media=\"\" status=\"Organic\" -> 200 ms=\"organic\"");

  kill(child.pid, SIGTERM);
  EXPECT_EQ(Wait(child.pid), 0);
  close(child.out);

  // A port above 65535, an option without its value, an unknown option and a missing file must
  // each end the program, since Wait has no time limit.
  for (const auto& bad :
       std::vector<std::vector<std::string>>{{"--port", "70000"},
                                             {"--port"},
                                             {"--verbose"},
                                             {"--configs", folder.File("missing.json").string()}}) {
    Child c = Spawn(bad);
    ASSERT_GT(c.pid, 0);
    EXPECT_NE(Wait(c.pid), 0) << bad[0];
    close(c.out);
  }
}

}  // namespace
}  // namespace tw
