// The stand-in configuration server: choosing a configuration, its routes, its binary, and the game
// following what it serves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "config_server.h"
#include "net_test_support.h"
#include "order_store.h"
#include "platform/http.h"
#include "platform/settings_store.h"
#include "services/game_config_key.h"
#include "services/global_config.h"

// Checks the configuration server at three levels: its parsing, choosing, framing and log-text
// functions called directly, a ConfigServer running inside the test process, and the built program
// run as a child process. kDoc is the shared configuration, so an expected "ms" value names the
// entry that won. The fixture writes the file before it starts the server and collects log lines
// that arrive through a callback. The load tests use raw sockets bound to different loopback
// addresses, while the program tests learn the port from the first line the child prints.
extern char** environ;

namespace tw {
namespace {

using nlohmann::json;
using testing::PumpUntil;
using testing::ScratchDataFolder;

// Entry order matters here. The paid net_a entry stands before the one for any status, and the
// net_b entry without "data" stands before the one that has it. A new entry placed first would
// also break the test that edits configs[0].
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

// A key missing from an entry matches any value, while an empty string matches only an empty
// value. So "x" with "Organic" falls to the entry without media, and "net_b" passes over its entry
// without data and gets "b". Matching is case-sensitive, and the number 5 does not match the text
// "5", so "NET_A" and "5" both end at the default.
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
  for (const auto& c : cases) {
    auto chosen = server::ChooseConfig(kDoc, c.media, c.status);
    ASSERT_TRUE(chosen.has_value()) << c.media;
    EXPECT_EQ((*chosen)["ms"], c.ms) << c.media << " / " << c.status;
  }
  // With no entry to match and no "default" to fall back on, there is no answer, which is distinct
  // from an empty one.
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
    // The callback runs on the server's side while the test thread reads lines_, so both go
    // through mutex_.
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    server_ = std::make_unique<server::ConfigServer>(options);
    ASSERT_TRUE(server_->Start());
    ASSERT_GT(server_->Port(), 0);
  }

  void Write(const std::string& text) {
    std::ofstream out(configs_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Sends one request and pumps until its callback has run, so tests can read as straight-line
  // code. The function returns a value, which rules out ASSERT macros; on a time-out it records a
  // failure and returns a blank response.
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

  // Returns a copy taken under the lock, so the caller can walk it while the server goes on
  // logging.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  ScratchDataFolder folder_;
  std::string configs_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  // Members are destroyed in reverse order, so the server goes before the lines_ and mutex_ its
  // log callback uses. Keep it declared after them.
  std::unique_ptr<server::ConfigServer> server_;
  HttpClient client_;
};

TEST_F(ConfigServerTest, AnswersFromTheFileAsItIsNow) {
  // The User-Agent carries a recognisable device mark only so that the end of the test can check
  // that no log line contains it.
  HttpResponse r = Get("/configs?media=net_a&status=Non-organic", {{"User-Agent", "ua/DEVICEHASH0123"}});
  ASSERT_TRUE(r.Ok()) << r.error;
  json body = json::parse(r.body);
  EXPECT_EQ(body["code"], 0);
  EXPECT_EQ(body["data"]["ms"], "a_paid");

  // A space and an ampersand arrive as one value.
  r = Get("/configs?media=" + HttpClient::Escape("net a&status=Organic") + "&status=");
  // The whole text "net a&status=Organic" is the media and the status is empty, which no entry
  // matches. Had the ampersand split the value, Organic could have selected the "organic" entry.
  EXPECT_EQ(json::parse(r.body)["data"]["ms"], "default");

  // Edited on disk: the next request sees it without a restart, even an edit of the same size
  // within the file system's time-stamp tick.
  Write(R"({"default": {"ms": "edited"}})");
  EXPECT_EQ(json::parse(Get("/configs").body)["data"]["ms"], "edited");
  Write(R"({"default": {"ms": "EDITED"}})");
  EXPECT_EQ(json::parse(Get("/configs").body)["data"]["ms"], "EDITED");

  // A file that no longer parses gives an error whose body is still JSON but has no "data". The
  // last good configuration is not served in its place.
  Write("{ broken");
  r = Get("/configs?media=net_a");
  EXPECT_EQ(r.status, 500);
  EXPECT_FALSE(json::parse(r.body).contains("data"));

  EXPECT_EQ(Get("/nothing-here").status, 404);

  std::vector<std::string> lines = Lines();
  // Four good answers, the broken file and the unknown path make six, so index 4 is the 500 and
  // index 5 the 404. The count is read right after the last reply, so it relies on a request being
  // logged before its reply reaches the client.
  ASSERT_EQ(lines.size(), 6u) << "one line per request";
  EXPECT_EQ(lines[0], "GET /configs media=\"net_a\" status=\"Non-organic\" -> 200 ms=\"a_paid\"");
  EXPECT_NE(lines[4].find("-> 500"), std::string::npos);
  EXPECT_EQ(lines[5], "GET /nothing-here -> 404");
  for (const auto& line : lines) EXPECT_EQ(line.find("DEVICEHASH"), std::string::npos) << line;
}

// The game follows the server: a changed won-screen variant applies after the next fetch and on the
// next launch before any fetch.
TEST_F(ConfigServerTest, AChangedLevelSuccessTypeReachesTheGame) {
  ASSERT_TRUE(AppSettings::OverrideApiUrl(server_->BaseUrl()));
  // These two stored values select configs[0], the entry that serve() edits below.
  SettingsStore::SetString(GameConfigKey::kAppsflyerMedia, "net_a");
  SettingsStore::SetString(GameConfigKey::kAppsflyerStatus, "Non-organic");
  // ASSERT inside a lambda leaves only the lambda, not the test. The completion callback must also
  // run when the fetch fails, because the last call below waits for it with the server stopped.
  auto fetch = [] {
    bool done = false;
    GlobalConfig::instance().UpdateConfig([&] { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
  };
  // Starts from a fresh copy of kDoc on each call, so only the "game" block differs between
  // versions and "ms" stays "a_paid".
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

  // Dropping the singletons imitates a new launch. With the server stopped as well, the 2 seen
  // after Init() can only come from what the earlier fetch stored.
  Singletons::ResetAll();
  server_->Stop();
  GlobalConfig::instance().Init();
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 2);
  fetch();  // the server is gone: the stored configuration stays
  EXPECT_EQ(GlobalConfig::GetGameConfig().level_success_type, 2);
}

// What would break the server later is refused when the file is loaded, with a reason.
TEST(ConfigLoadTest, RefusesWhatCannotBeServed) {
  // 100000 levels is enough to exhaust the stack of a parser that recurses without a limit, so the
  // depth has to be refused before such recursion.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text, reason;
  } cases[] = {
      {R"({"default": {"ms": "x"}, "configs": [{"data": {"a": )" + deep + "}}]}", "nested deeper than 64"},
      {R"({"default": )" + std::string(70, '[') + std::string(70, ']') + "}", "nested deeper than 64"},
      {R"({"default": {"ms": "x"}, )", "not JSON at byte"},
      {"[]", "not a JSON object"},
      {R"({"configs": []})", "has no \"default\""},
      {R"({"default": {}, "configs": {}})", "\"configs\" must be a list"},
      {"{\"default\": {\"ms\": \"\xff\"}}", "not JSON"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(server::ParseConfigs(c.text, "configs.json", &error)) << c.reason;
    // The second argument of ParseConfigs is the name put in front of the reason, so an operator
    // can see which file was refused.
    EXPECT_NE(error.find("configs.json: " + c.reason), std::string::npos) << error;
  }
  std::string error;
  // The accepted side of the limit: 60 lists inside two objects make 62 levels, below 64. The
  // refused case above has 70 lists inside one object, 71 levels.
  const std::string nested = std::string(60, '[') + std::string(60, ']');
  EXPECT_TRUE(server::ParseConfigs(R"({"default": {"a": )" + nested + "}}", "configs.json", &error)) << error;
}

// Valid UTF-8 passes through, while bytes that do not form a valid character become \x escapes one
// by one. Control bytes, quotes and backslashes are escaped too, so a value cannot close its
// quoted field or start a new log line. The case with a NUL passes its length, 7, because the
// literal would otherwise end at "a". A text of 70 characters keeps 64 and gains "...".
TEST(ConfigLoadTest, LogTextIsAlwaysValidUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},
      {"\xff", "\\xff"},
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xe2\x82", "\\xe2\\x82"},                    // cut short
      {std::string("a\0b\n\"\\\x7f", 7), "a\\x00b\\x0a\\x22\\x5c\\x7f"},
      {std::string(70, 'x'), std::string(64, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(server::LogText(c.in), c.out) << c.in;
}

TEST(RequestFrameTest, FindsTheEndOfEachRequest) {
  using F = server::RequestFrame;
  // The lower-case header name checks that Content-Length is recognised in any case. The head ends
  // with its blank line, so bytes appended to it are body.
  const std::string post = "POST /v1/iap-orders HTTP/1.1\r\nHost: x\r\ncontent-length: 5\r\n\r\n";
  struct Case {
    std::string bytes;
    F::Kind kind;
    size_t length;
  } cases[] = {
      {"GET /configs HTTP/1.1\r\nHost: x\r\n", F::kIncomplete, 0},
      {"GET /configs HTTP/1.1\r\nHost: x\r\n\r\nGET /", F::kComplete, 34},
      {post + "ab", F::kIncomplete, 0},
      {post + "abcdeGET", F::kComplete, post.size() + 5},
      {"GET / HTTP/1.1\r\n" + std::string(9000, 'h'), F::kHeadTooLarge, 0},
      {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'h') + "\r\n\r\n", F::kHeadTooLarge, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 16385\r\n\r\n", F::kBodyTooLarge, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", F::kMalformed, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", F::kMalformed, 0},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", F::kMalformed, 0},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", F::kLengthNeeded, 0},
      {"GET / HTTP/2\r\n\r\n", F::kMalformed, 0},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", F::kMalformed, 0},
      {"\r\n\r\n", F::kMalformed, 0},
  };
  for (const auto& c : cases) {
    // The limits are 8192 bytes of head and 16384 of body. 9000 header bytes are refused even
    // before the blank line arrives, so a client cannot make the server buffer an endless head,
    // and a declared length of 16385 is refused with no body sent.
    F f = server::FrameRequest(c.bytes, 8192, 16384);
    EXPECT_EQ(f.kind, c.kind) << c.bytes.substr(0, 80);
    // Length has a meaning only for a complete request; the zeros in the other cases are not
    // compared.
    if (c.kind == F::kComplete) {
      EXPECT_EQ(f.length, c.length) << c.bytes.substr(0, 80);
    }
  }
  // Cutting the last two characters removes the blank line, so one more header can be added before
  // the head is closed again. No body follows, because the client is waiting for leave to send it;
  // the flag must be set on the head alone.
  EXPECT_TRUE(
      server::FrameRequest(post.substr(0, post.size() - 2) + "Expect: 100-continue\r\n\r\n", 8192, 16384)
          .expectsContinue);
}

// ---- many and hostile clients --------------------------------------------------------------------

// A blocking TCP connection to the server from a loopback address of its own choosing, so that
// clients can stand for different machines. Reads give up after 10 s.
class RawClient {
 public:
  RawClient(const char* from, int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  // Needed because a growing vector moves its clients. Leaving -1 behind keeps the old object's
  // destructor from closing the descriptor the new one now owns.
  RawClient(RawClient&& o) noexcept : fd_(std::exchange(o.fd_, -1)), connected_(o.connected_) {}
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a send to a closed connection into a plain false; without it SIGPIPE would
  // end the test program. A partial send also counts as failure.
  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes the connection (or the read limit passes: then "timeout").
  std::string ReadToClose() {
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // A reset counts as a close, since a server that closes with unread input may cause one.
      // Other errors give "timeout" and drop what was read, so an empty result means the
      // connection closed without a reply.
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else
        return n == 0 || errno == ECONNRESET ? got : "timeout";
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Polls about once a millisecond for at least 10 seconds, then asks once more. It is needed
// because connect() can return before the server has accepted and counted the connection.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// A hundred clients that open a request and never finish it hold no thread: a normal client's
// requests are all answered, on one kept-alive connection and on new ones.
TEST(ServerLoadTest, SlowClientsDoNotStarveANormalOne) {
  ScratchDataFolder folder;
  const std::string configs = folder.File("configs.json").string();
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the server starts.
  std::ofstream(configs) << kDoc.dump();
  std::string error;
  std::shared_ptr<server::OrderStore> orders = server::OrderStore::Open(folder.File("orders.db"), &error);
  ASSERT_TRUE(orders) << error;
  server::ServerOptions options;
  options.configsPath = configs;
  options.orders = orders;
  options.threads = 4;  // far fewer threads than slow clients
  // Deadlines far away: the slow clients stay for the whole test, however loaded the machine.
  options.requestTimeout = options.idleTimeout = std::chrono::minutes(2);
  server::ConfigServer server(options);
  ASSERT_TRUE(server.Start());

  std::vector<RawClient> slow;
  for (int i = 0; i < 100; ++i) {
    slow.emplace_back("127.0.0.2", server.Port());
    ASSERT_TRUE(slow.back().connected()) << i;
    // Half of them send a first header line, the others nothing at all.
    if (i % 2 == 0) {
      ASSERT_TRUE(slow.back().Send("GET /configs HTTP/1.1\r\nHost: slow\r\n"));
    }
  }
  // The timing below means something only once the server holds all hundred connections.
  ASSERT_TRUE(WaitFor([&] { return server.connections().open >= 100; }));

  httplib::Client kept("127.0.0.1", server.Port());
  kept.set_keep_alive(true);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const auto start = std::chrono::steady_clock::now();
    // Odd rounds reuse the kept-alive connection and even rounds open a new one, so both ways in
    // are measured against the one-second limit.
    auto res = i % 2 ? kept.Get("/configs?media=net_a&status=Organic")
                     : httplib::Client("127.0.0.1", server.Port()).Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  EXPECT_GE(server.connections().open, 100) << "the slow clients are still connected";
}

// A request must arrive whole in time; a connection that starts none is closed; one address may
// hold only so many connections, while other addresses are still served.
TEST(ServerLoadTest, DeadlinesAndAPerAddressCap) {
  ScratchDataFolder folder;
  const std::string configs = folder.File("configs.json").string();
  std::ofstream(configs) << kDoc.dump();
  server::ServerOptions options;
  options.configsPath = configs;
  options.requestTimeout = std::chrono::milliseconds(300);
  options.idleTimeout = std::chrono::milliseconds(300);
  options.maxConnectionsPerAddress = 3;
  server::ConfigServer server(options);
  ASSERT_TRUE(server.Start());

  // "partial" sends no blank line, so its request stays unfinished and falls under requestTimeout;
  // "silent" sends nothing and falls under idleTimeout. An empty read means the server closed the
  // connection, where a server that kept it open would give "timeout".
  RawClient partial("127.0.0.4", server.Port()), silent("127.0.0.5", server.Port());
  ASSERT_TRUE(partial.Send("GET /configs HTTP/1.1\r\nHost: x\r\n"));
  EXPECT_EQ(partial.ReadToClose(), "") << "closed at its deadline";
  EXPECT_EQ(silent.ReadToClose(), "");
  EXPECT_GE(server.connections().timedOut, 1);

  // The cap, on a server whose deadlines cannot close the held connections first.
  options.requestTimeout = options.idleTimeout = std::chrono::minutes(2);
  server::ConfigServer capped(options);
  ASSERT_TRUE(capped.Start());
  std::vector<RawClient> held;
  for (int i = 0; i < 3; ++i) held.emplace_back("127.0.0.3", capped.Port());
  // The three held connections must be counted before the fourth opens, or the fourth could be let
  // in.
  ASSERT_TRUE(WaitFor([&] { return capped.connections().open >= 3; }));
  RawClient over("127.0.0.3", capped.Port());
  // The result is ignored because the server may already have closed this connection.
  over.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(over.ReadToClose(), "") << "a fourth from one address is closed unanswered";
  EXPECT_GE(capped.connections().refused, 1);
  RawClient other("127.0.0.6", capped.Port());
  // "Connection: close" makes the server end the connection after the reply, which is what lets
  // ReadToClose() return the text.
  ASSERT_TRUE(other.Send("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_NE(other.ReadToClose().find("200 OK"), std::string::npos);

  // Pipelined requests are answered in order; a body sent without a length is refused.
  RawClient pipelined("127.0.0.7", capped.Port());
  ASSERT_TRUE(
      pipelined.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                     "POST /v1/iap-orders HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string replies = pipelined.ReadToClose();
  const size_t ok = replies.find("200 OK"), missing = replies.find("404"), refused = replies.find("411");
  // npos is the largest size_t, so the two comparisons together with the last check prove that all
  // three statuses are present and in order. The refusal also has to close the connection, or the
  // read would end in "timeout".
  EXPECT_TRUE(ok < missing && missing < refused && refused != std::string::npos) << replies;
}

// Two servers cannot share a port: the second one fails, naming the reason.
TEST(ServerLoadTest, APortInUseIsRefused) {
  ScratchDataFolder folder;
  server::ServerOptions options;
  // The file is not created here: Start() succeeds without it, while the program run with a
  // missing file exits with an error.
  options.configsPath = folder.File("configs.json").string();
  server::ConfigServer first(options);
  ASSERT_TRUE(first.Start());
  options.port = first.Port();
  server::ConfigServer second(options);
  EXPECT_FALSE(second.Start());
  EXPECT_NE(second.error().find("already in use"), std::string::npos) << second.error();
}

// ---- The binary ----------------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(std::vector<std::string> args) {
  std::string program = std::string(TW_BINARY_DIR) + "/tools/server/tilewright-server";
  args.insert(args.begin(), program);
  // argv points into the strings of args, so args must not change from here until the spawn. The
  // list has to end with a null pointer.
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
  // After a failed spawn the pid has no defined value, so it is set to -1 for the callers' check.
  if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the write end. While it stayed open, a read after the
  // child's exit would wait forever instead of seeing the end of the output.
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// Reads one byte at a time so that nothing past the newline is consumed and the next call starts
// at the next line. An empty result means a blank line or the end of the output.
std::string ReadLine(int fd) {
  std::string line;
  char ch;
  while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}

// Gives the exit status, or -1 when a signal ended the process. Getting 0 after SIGTERM therefore
// shows that the program handled the signal and left normally.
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
  // Port 0 lets the system choose a free port, so the printed line is the only way to learn it.
  Child child = Spawn({"--port", "0", "--configs", configs, "--db", folder.File("orders.db").string()});
  ASSERT_GT(child.pid, 0);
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
  // Output to a pipe is block-buffered by default, so the program has to push out each line as it
  // is written, or this read would block.
  EXPECT_EQ(ReadLine(child.out), "GET /configs media=\"\" status=\"Organic\" -> 200 ms=\"organic\"");

  kill(child.pid, SIGTERM);
  EXPECT_EQ(Wait(child.pid), 0);
  close(child.out);

  const std::string deep = folder.File("deep.json").string();
  std::ofstream(deep) << R"({"default": {"a": )" << std::string(100000, '[') << std::string(100000, ']')
                      << "}}";
  // 70000 is above 65535, the highest port. The others are an option without its value, an option
  // the program does not take, a missing file and one nested too deeply. Each must end the program
  // by itself, since Wait() has no time limit.
  for (const auto& bad :
       std::vector<std::vector<std::string>>{{"--port", "70000"},
                                             {"--port"},
                                             {"--verbose"},
                                             {"--configs", folder.File("missing.json").string()},
                                             {"--configs", deep}}) {
    Child c = Spawn(bad);
    ASSERT_GT(c.pid, 0);
    EXPECT_NE(Wait(c.pid), 0) << bad[0];
    close(c.out);
  }
}

// A second server on a port in use exits with status 1 instead of sharing the port.
TEST(ConfigServerBinaryTest, TwoServersCannotListenOnOnePort) {
  ScratchDataFolder folder;
  std::string configs = folder.File("configs.json").string();
  std::ofstream(configs) << kDoc.dump();
  Child first = Spawn({"--port", "0", "--configs", configs, "--db", folder.File("a.db").string()});
  ASSERT_GT(first.pid, 0);
  std::smatch m;
  const std::string line = ReadLine(first.out);
  ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"))) << line;
  // The second server gets its own database, so the port is the only thing the two compete for.
  Child second = Spawn({"--port", m[1].str(), "--configs", configs, "--db", folder.File("b.db").string()});
  ASSERT_GT(second.pid, 0);
  // Waiting first is fine because the pipe keeps any output after the exit; the read below then
  // finds the end of the output at once.
  EXPECT_EQ(Wait(second.pid), 1);
  EXPECT_EQ(ReadLine(second.out), "") << "it never says it listens";
  close(second.out);
  kill(first.pid, SIGTERM);
  EXPECT_EQ(Wait(first.pid), 0);
  close(first.out);
}

}  // namespace
}  // namespace tw
