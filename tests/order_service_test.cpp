// The order service of the stand-in server: its store on SQLite and PostgreSQL, its routes, and two
// server processes on one database.
#include "order_service.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "config_server.h"
#include "net_test_support.h"
#include "order_store.h"
#include "platform/sandbox/store_sandbox.h"

// POSIX leaves this declaration to the program. SpawnServer passes it on, so a spawned server gets
// the test's own environment.
extern char** environ;

namespace tw {
namespace {

using nlohmann::json;
using testing::ScratchDataFolder;

// Token signs with this key, the in-process servers get it as storeKey and the spawned ones read
// it from a file. All three must agree, or good orders come back refused.
const std::string kKey = "order-test-key";

// A database of its own on the PostgreSQL that scripts/test.sh starts (TW_TEST_POSTGRES_URL, a
// postgresql:// URL of its maintenance database), dropped at the end. Empty url() when none runs.
class PostgresDatabase {
 public:
  // url_ is filled in last, so every early return leaves it empty. SetUp then skips the case and
  // the destructor has nothing to drop.
  PostgresDatabase() {
    const char* admin = std::getenv("TW_TEST_POSTGRES_URL");
    if (!admin || !*admin) return;
    admin_ = admin;
    static std::atomic<int> counter{0};
    // The process id keeps parallel test runs apart and the counter keeps cases within one run
    // apart: process 4321 makes tw_orders_4321_0, then tw_orders_4321_1. Letters, digits and
    // underscores alone need no quoting in the SQL.
    name_ = "tw_orders_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // The drop clears a leftover from a process that had the same id and ended without its
    // destructor. The two statements go out separately because PostgreSQL refuses CREATE DATABASE
    // inside the single transaction that a multi-statement PQexec forms.
    if (!Exec("DROP DATABASE IF EXISTS " + name_) || !Exec("CREATE DATABASE " + name_)) return;
    // Same server and options, this database: replace the path of the URL.
    std::string base = admin_.substr(0, admin_.find('?'));
    std::string query = admin_.size() > base.size() ? admin_.substr(base.size()) : "";
    size_t slash = base.find('/', base.find("://") + 3);
    url_ = (slash == std::string::npos ? base : base.substr(0, slash)) + "/" + name_ + query;
  }
  ~PostgresDatabase() {
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail. The statement runs over the maintenance database, since PostgreSQL can't drop the one
    // a session is connected to.
    if (!url_.empty()) Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  const std::string& url() const { return url_; }

 private:
  // Opens a connection for this one statement. It answers true only for PGRES_COMMAND_OK, so a
  // query that returns rows would count as failed. Failures are recorded in the running test here,
  // and callers need only stop.
  bool Exec(const std::string& sql) {
    PGconn* c = PQconnectdb(admin_.c_str());
    // DROP DATABASE IF EXISTS raises a notice when there is nothing to drop, and libpq would print
    // it to stderr.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
      PQclear(r);
    } else {
      ADD_FAILURE() << "cannot reach PostgreSQL: " << PQerrorMessage(c);
    }
    // Needed after a failed connection too, because PQconnectdb hands out an object either way.
    // The error text belongs to that object, so it is read before this.
    PQfinish(c);
    return ok;
  }
  std::string admin_, name_, url_;
};

// "sqlite" or "postgres": the database a case runs on.
class OrderBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres") {
      pg_ = std::make_unique<PostgresDatabase>();
      // GTEST_SKIP returns from SetUp and keeps the test body from running, so no case sees an
      // empty db_.
      if (pg_->url().empty()) GTEST_SKIP() << "TW_TEST_POSTGRES_URL is not set (scripts/test.sh sets it)";
      db_ = pg_->url();
    } else {
      db_ = folder_.File("orders.db").string();
    }
  }
  ScratchDataFolder folder_;
  // Stores opened in a test body are locals and close before the fixture's members go. Members are
  // destroyed in reverse order, so the database is dropped before the scratch folder is removed.
  std::unique_ptr<PostgresDatabase> pg_;
  std::string db_;
};

// Gives the cases readable endings such as /sqlite instead of /0. GoogleTest accepts only letters,
// digits and underscores here, which binds the parameter values as well.
std::string Name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

TEST_P(OrderBackendTest, TheKeyDecidesEvenUnderConcurrentInserts) {
  std::string error;
  auto store = server::OrderStore::Open(db_, &error);
  ASSERT_TRUE(store) << error;
  server::Order order{"T-1", "ios", "p.vip", "DEV", 1700000000};
  EXPECT_EQ(store->Insert(order, &error), server::InsertResult::Accepted) << error;
  server::Order retry = order;  // the same device again: its first reply was lost
  EXPECT_EQ(store->Insert(retry, &error), server::InsertResult::Repeated) << error;
  // Each pass alters one field of the accepted order, so a single difference is enough to turn
  // Repeated into Duplicate. The loop works through pointers to members, which must all have the
  // same type.
  for (auto change : {&server::Order::deviceId, &server::Order::productId, &server::Order::platform}) {
    server::Order other = order;  // the transaction alone decides who has it
    other.*change = "another";
    EXPECT_EQ(store->Insert(other, &error), server::InsertResult::Duplicate);
  }

  // Eight threads insert the same forty transactions: each is accepted exactly once.
  constexpr int kThreads = 8, kOrders = 40;
  // The threads only count, and the checks wait until all have been joined. A lock conflict
  // between inserts must not surface as Failed.
  std::atomic<int> accepted{0}, failed{0};
  std::vector<std::thread> threads;
  // 8 threads times 40 orders make 320 inserts, of which 40 may be accepted. The lambda copies t
  // because the loop goes on changing it while the threads run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kOrders; ++i) {
        std::string e;
        // Each thread is a device of its own: one accepts, the others are refused.
        switch (store->Insert({"C-" + std::to_string(i), "android", "p", "D" + std::to_string(t), 1}, &e)) {
          case server::InsertResult::Accepted:
            ++accepted;
            break;
          case server::InsertResult::Duplicate:
          case server::InsertResult::Repeated:
            break;
          case server::InsertResult::Failed:
            ++failed;
            break;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted, kOrders);
  EXPECT_EQ(failed, 0);
  // The one extra row is T-1: neither its retry nor the three altered copies added anything.
  EXPECT_EQ(store->Count(), kOrders + 1);

  // Orders outlive the server: a second open sees them.
  store.reset();
  store = server::OrderStore::Open(db_, &error);
  ASSERT_TRUE(store) << error;
  // The time differs from the first insert, yet the answer is Repeated: the time plays no part in
  // telling a retry from a duplicate.
  EXPECT_EQ(store->Insert({"T-1", "ios", "p.vip", "DEV", 1}, &error), server::InsertResult::Repeated);
}

// ---- the routes ----------------------------------------------------------------------------------

std::string Token(const std::string& product, const std::string& txn, const std::string& key = kKey) {
  // Product and transaction are part of the signed content, so a test can make a receipt that
  // contradicts its form, or pass another key to spoil the signature. Time and state stay fixed,
  // so equal arguments describe the same purchase.
  return StoreSandbox::MakeSignedToken({txn, product, ProductType::Subscription, 1700000000, "finished"},
                                       key);
}

// Sends a table of forms to one server in order, then a multipart body, then a valid order to a
// second server that has no store. Last it searches the log for things that must not appear there.
TEST(OrderServiceTest, ChecksEveryReceiptAndAcceptsATransactionOnce) {
  ScratchDataFolder folder;
  std::string error;
  std::shared_ptr<server::OrderStore> store = server::OrderStore::Open(folder.File("orders.db"), &error);
  ASSERT_TRUE(store) << error;
  std::mutex mutex;
  std::vector<std::string> lines;
  server::ServerOptions options;
  // No such file is created: the server has to start and serve orders without it.
  options.configsPath = folder.File("none.json").string();
  options.orders = store;
  options.storeKey = kKey;
  // The lock covers log calls arriving from different server threads.
  options.log = [&](const std::string& l) {
    std::lock_guard lock(mutex);
    lines.push_back(l);
  };
  server::ConfigServer server(options);
  ASSERT_TRUE(server.Start());
  server::ServerOptions bare = options;
  bare.orders = nullptr;
  server::ConfigServer noStore(bare);
  ASSERT_TRUE(noStore.Start());

  const std::string vip = "com.example.tilewright.vipweek";
  using Form = httplib::Params;
  // The game's whole form for a route; `changes` replace fields, an empty name removes one.
  auto ios = [&](const std::string& txn, const std::string& token, Form changes = {}) {
    // The empty idfa is deliberate: this field has to be present but may be empty, whereas an
    // empty device_id is refused.
    Form f{{"receipt_data", token},
           {"transaction_identifier", txn},
           {"idfa", ""},
           {"device_id", "D"},
           {"appsflyer_id", "af"}};
    // The value "-" removes a field, and any other value, even an empty one, replaces it. {"idfa",
    // "-"} sends no idfa, {"device_id", ""} sends an empty one. Params is a multimap, so without
    // the erase an emplace would add a second entry beside the old one. A new name such as padding
    // is simply added.
    for (auto& [k, v] : changes) (v == "-" ? (void)f.erase(k) : (void)(f.erase(k), f.emplace(k, v)));
    return f;
  };
  auto android = [&](const std::string& txn, const std::string& token, Form changes = {}) {
    Form f{{"token", token},        {"order_id", txn},  {"product_id", vip},
           {"advertising_id", "I"}, {"device_id", "D"}, {"appsflyer_id", ""}};
    for (auto& [k, v] : changes) (v == "-" ? (void)f.erase(k) : (void)(f.erase(k), f.emplace(k, v)));
    return f;
  };
  // Rows share one store, so their order counts: the first A-1 must come before its retry and its
  // duplicates. A refused transaction leaves no row, which lets ids such as A-7 and G-3 serve
  // several rows. A code of 0 means accepted.
  struct Case {
    const char* name;
    const char* path;
    Form form;
    int status, code;
  } cases[] = {
      {"iPhone order", "/v1/iap-orders", ios("A-1", Token(vip, "A-1")), 200, 0},
      // A retry whose reply was lost: the same device gets the same acceptance.
      {"the same again from its device", "/v1/iap-orders", ios("A-1", Token(vip, "A-1")), 200, 0},
      {"the same from another device", "/v1/iap-orders", ios("A-1", Token(vip, "A-1"), {{"device_id", "E"}}),
       409, server::kOrderAlreadyUsed},
      {"the same on the other route", "/v1/android-orders", android("A-1", Token(vip, "A-1")), 409,
       server::kOrderAlreadyUsed},
      {"signed with another key", "/v1/iap-orders", ios("A-2", Token(vip, "A-2", "forged")), 403,
       server::kOrderBadSignature},
      {"another transaction's receipt", "/v1/iap-orders", ios("A-4", Token(vip, "A-3")), 403,
       server::kOrderMismatch},
      {"receipt not base64", "/v1/iap-orders", ios("A-5", "%%%"), 400, server::kOrderBadReceipt},
      {"receipt of the wrong shape", "/v1/iap-orders", ios("A-5", "eyJhIjoxfQ=="), 400,
       server::kOrderBadReceipt},
      {"no receipt", "/v1/iap-orders", ios("A-6", "", {{"receipt_data", "-"}}), 400,
       server::kOrderMissingField},
      {"no idfa", "/v1/iap-orders", ios("A-7", Token(vip, "A-7"), {{"idfa", "-"}}), 400,
       server::kOrderMissingField},
      {"no attribution id", "/v1/iap-orders", ios("A-7", Token(vip, "A-7"), {{"appsflyer_id", "-"}}), 400,
       server::kOrderMissingField},
      {"an empty device id", "/v1/iap-orders", ios("A-7", Token(vip, "A-7"), {{"device_id", ""}}), 400,
       server::kOrderMissingField},
      {"a NUL in the transaction", "/v1/iap-orders",
       ios(std::string("A-8\0x", 5), Token(vip, std::string("A-8\0x", 5))), 400, server::kOrderBadField},
      {"a line break in the device id", "/v1/iap-orders",
       ios("A-9", Token(vip, "A-9"), {{"device_id", "D\nE"}}), 400, server::kOrderBadField},
      {"Google Play order", "/v1/android-orders", android("G-1", Token(vip, "G-1")), 200, 0},
      {"another product's token", "/v1/android-orders",
       android("G-2", Token(vip, "G-2"), {{"product_id", vip + "x"}}), 403, server::kOrderMismatch},
      {"no product", "/v1/android-orders", android("G-3", Token(vip, "G-3"), {{"product_id", "-"}}), 400,
       server::kOrderMissingField},
      {"no advertising id", "/v1/android-orders",
       android("G-3", Token(vip, "G-3"), {{"advertising_id", "-"}}), 400, server::kOrderMissingField},
      // Forms up to the promised 16 KiB are read, longer ones refused.
      {"a long form", "/v1/android-orders",
       android("G-5", Token(vip, "G-5"), {{"padding", std::string(12000, 'p')}}), 200, 0},
      {"an oversized body", "/v1/android-orders", android("G-4", std::string(20000, 'A')), 413, 413},
  };
  httplib::Client client("127.0.0.1", server.Port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client.Post(c.path, c.form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    // Parsing without exceptions turns a malformed body into a non-object, so the next check fails
    // and prints it instead of the test ending in a throw.
    json body = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    EXPECT_EQ(body["code"], c.code);
    if (c.code == 0) {
      // The reply must name the transaction it accepted. The two routes call that field
      // differently, so the form itself tells which name to look up.
      EXPECT_EQ(body["data"]["transaction_id"],
                c.form.find(c.form.count("order_id") ? "order_id" : "transaction_identifier")->second);
    } else {
      EXPECT_TRUE(body["msg"].is_string());
    }
  }
  // A-1, G-1 and G-5. The accepted retry of A-1 added no row.
  EXPECT_EQ(store->Count(), 3);
  // A multipart body is not the game's form: refused as such.
  httplib::MultipartFormDataItems parts = {{"receipt_data", Token(vip, "M-1"), "", ""},
                                           {"transaction_identifier", "M-1", "", ""}};
  auto multipart = client.Post("/v1/iap-orders", parts);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 400);
  EXPECT_EQ(json::parse(multipart->body)["code"], server::kOrderMissingField);
  // httplib sets this header when a handler throws, so its absence shows the refusal was a regular
  // answer.
  EXPECT_FALSE(multipart->has_header("EXCEPTION_WHAT"));

  // The order is valid in itself, so the missing store is the only reason left for a refusal.
  auto res =
      httplib::Client("127.0.0.1", noStore.Port()).Post("/v1/iap-orders", ios("N-1", Token(vip, "N-1")));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(json::parse(res->body)["code"], server::kOrderNotConfigured);

  server.Stop();
  for (const auto& line : lines) {
    // Neither a receipt nor the signing key may reach the log, and the NUL sent in transaction A-8
    // must not appear there raw.
    EXPECT_EQ(line.find(Token(vip, "A-1")), std::string::npos) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find('\0'), std::string::npos) << line;
  }
}

// ---- two server processes ------------------------------------------------------------------------

struct ServerProcess {
  // A pid of -1 means nothing was started, and port 0 that no address was announced. out is the
  // reading end of the server's standard output, closed by StopServer.
  pid_t pid = -1;
  int port = 0;
  int out = -1;
};

// Starts the server on port 0, so the system picks a free one, and learns the number from the
// first line printed. It blocks until that line is complete or the output ends.
ServerProcess SpawnServer(const std::string& db, const std::string& keyFile, const std::string& configs) {
  std::string program = std::string(TW_BINARY_DIR) + "/tools/server/tilewright-server";
  std::vector<std::string> args = {program, "--port",    "0",    "--db", db, "--store-key-file",
                                   keyFile, "--configs", configs};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until posix_spawn has
  // returned. The list has to end in a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  ServerProcess p;
  // posix_spawn returns an error number and leaves the pid unspecified on failure, hence the
  // explicit -1.
  if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, a server that died early would never cause an end of
  // file, and the read loop would hang.
  close(fds[1]);
  p.out = fds[0];
  std::string line;
  char ch;
  while (read(p.out, &ch, 1) == 1 && ch != '\n') line += ch;
  std::smatch m;
  if (std::regex_match(line, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")))
    p.port = std::stoi(m[1]);
  return p;
}

void StopServer(ServerProcess& p) {
  // kill with -1 would signal every process the user may signal. The pid is not reset afterwards,
  // so call this once per process.
  if (p.pid <= 0) return;
  kill(p.pid, SIGTERM);
  int status = 0;
  waitpid(p.pid, &status, 0);
  // Closed only once the process is gone, as writing to a pipe without a reader would by default
  // kill it with SIGPIPE. The server must turn SIGTERM into a normal exit with status 0.
  close(p.out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Two instances behind a load balancer, sent the same transaction at the same moment: one accepts.
TEST_P(OrderBackendTest, TwoServerProcessesOnOneDatabaseAcceptATransactionOnce) {
  const std::string keyFile = folder_.File("key").string();
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // server reads it. The line break must not count as part of the key, because Token signs without
  // it.
  std::ofstream(keyFile) << kKey << "\n";
  const std::string configs = std::string(TW_SOURCE_DATA_DIR) + "/../tools/server/configs.example.json";
  ServerProcess a = SpawnServer(db_, keyFile, configs), b = SpawnServer(db_, keyFile, configs);
  if (a.port <= 0 || b.port <= 0) {  // a process left running would hold the test's output open
    StopServer(a);
    StopServer(b);
    FAIL() << "a server did not start";
  }
  constexpr int kOrders = 30;
  // Both clients meet here before each request. Each must arrive in every round or the other waits
  // forever, so a request without an answer is recorded as -1 and the loop goes on.
  std::barrier sync(2);
  // Each thread fills only its own list, so no lock is needed, and index i is transaction TWO-i in
  // both.
  std::vector<int> codes[2];
  auto client = [&](int which, int port) {
    httplib::Client c("127.0.0.1", port);
    for (int i = 0; i < kOrders; ++i) {
      const std::string txn = "TWO-" + std::to_string(i);
      httplib::Params form{{"token", Token("p.vip", txn)},
                           {"order_id", txn},
                           {"product_id", "p.vip"},
                           {"advertising_id", ""},
                           {"device_id", "D" + std::to_string(which)},
                           {"appsflyer_id", ""}};
      sync.arrive_and_wait();
      auto res = c.Post("/v1/android-orders", form);
      codes[which].push_back(res ? json::parse(res->body, nullptr, false).value("code", -1) : -1);
    }
  };
  std::thread ta(client, 0, a.port), tb(client, 1, b.port);
  ta.join();
  tb.join();
  for (int i = 0; i < kOrders; ++i) {
    SCOPED_TRACE(i);
    // Either server may win, so the pair is compared without regard to order. The clients are
    // different devices, so the loser gets a refusal and not a retry's acceptance; two zeros would
    // mean a double acceptance.
    std::multiset<int> pair = {codes[0][static_cast<size_t>(i)], codes[1][static_cast<size_t>(i)]};
    EXPECT_EQ(pair, (std::multiset<int>{0, server::kOrderAlreadyUsed}));
  }
  StopServer(a);
  StopServer(b);
  std::string error;
  auto store = server::OrderStore::Open(db_, &error);
  ASSERT_TRUE(store) << error;
  // 60 requests must leave 30 rows, counted in the database itself once both servers have stopped.
  EXPECT_EQ(store->Count(), kOrders);
}

// Runs both parameterized tests on each database, four cases in all.
INSTANTIATE_TEST_SUITE_P(Databases, OrderBackendTest, ::testing::Values("sqlite", "postgres"), Name);

}  // namespace
}  // namespace tw
