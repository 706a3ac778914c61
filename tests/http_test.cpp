// HttpClient against a loopback server: replies, failures, limits, the main-thread hand-off.
#include "platform/http.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <optional>

#include "net_test_support.h"
#include "platform/json.h"
#include "platform/main_queue.h"

namespace tw {
namespace {

using testing::LoopbackServer;
using testing::PumpUntil;

// Runs HttpClient against a loopback server that is set up afresh for each test. Replies are
// finished away from the test's thread, and their completions wait in MainQueue until it is
// drained. A test therefore either calls Run, which pumps until the answer is there, or waits for
// idle and drains by itself to look at the state in between. The /slow route answers only after
// Release, which lets a test hold a transfer open for as long as it needs.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is static and outlives a test, so completions left by an earlier one must not run
    // during this one.
    MainQueue::Drain();
    // Sends back what the server decoded, so a test checks escaping and headers by their round
    // trip.
    server_.server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      Json j = {{"ua", req.get_header_value("User-Agent")},
                {"x", req.get_header_value("X-Test")},
                {"q", req.get_param_value("q")}};
      res.set_content(j.dump(), "application/json");
    });
    server_.server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      Json j = {{"type", req.get_header_value("Content-Type")}, {"raw", req.body}};
      for (const auto& [k, v] : req.params) j["fields"][k] = v;
      res.set_content(j.dump(), "application/json");
    });
    server_.server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>down</html>", "text/html");
    });
    server_.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      server_.HoldUntilReleased();
      res.set_content("late", "text/plain");
    });
    server_.server.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
      // The query must carry a numeric n, since std::stoul throws otherwise.
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    // Routes are registered before the start because the server's threads read the route table
    // while it runs.
    ASSERT_TRUE(server_.Start());
  }

  // Runs one request to its end, draining the main queue as the game's frame loop would.
  HttpResponse Run(HttpClient& client, HttpRequest request, bool post = false, HttpFormFields fields = {}) {
    // Stays empty until the completion runs, which tells "no answer yet" apart from an answer with
    // default values.
    std::optional<HttpResponse> got;
    auto done = [&](const HttpResponse& r) { got = r; };
    if (post)
      client.PostForm(std::move(request), fields, done);
    else
      client.Get(std::move(request), done);
    // A fatal ASSERT needs a void function, so a missing answer is recorded here and the caller
    // goes on with a default response.
    EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
    return got.value_or(HttpResponse{});
  }

  HttpRequest Request(const std::string& path) {
    HttpRequest r;
    r.url = server_.Url(path);
    r.timeoutSeconds = 5;
    return r;
  }

  LoopbackServer server_;
};

TEST_F(HttpTest, GetSendsHeadersAndAnswersOnTheMainThreadOnlyWhenDrained) {
  HttpClient client;
  // Unescaped, the & would end q after "a b"; escaped, the value travels as a%20b%26c%3Dd and
  // arrives whole.
  HttpRequest request = Request("/echo?q=" + HttpClient::Escape("a b&c=d"));
  request.headers = {{"User-Agent", "agent/1"}, {"X-Test", "one\r\nInjected: two"}};
  std::optional<HttpResponse> got;
  // A default id matches no running thread, so the later comparison cannot pass by accident.
  std::thread::id ranOn;
  client.Get(request, [&](const HttpResponse& r) {
    got = r;
    ranOn = std::this_thread::get_id();
  });
  // Waits for the transfer without draining, so the completion is queued but has not run yet.
  ASSERT_TRUE(client.WaitUntilIdle(std::chrono::seconds(10)));
  EXPECT_FALSE(got.has_value()) << "completions wait for the frame loop";
  MainQueue::Drain();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(got->Ok());
  EXPECT_EQ(got->status, 200);
  Json body = Json::parse(got->body);
  EXPECT_EQ(body["ua"], "agent/1");
  EXPECT_EQ(body["q"], "a b&c=d");
  EXPECT_EQ(body["x"], "oneInjected: two") << "a line break in a value must not start a header";
}

TEST_F(HttpTest, PostFormEncodesEveryField) {
  HttpClient client;
  // A bare + would be decoded as a space and a bare & would start a new field. The second pair
  // puts a space in the key and a two-byte UTF-8 letter in the value.
  HttpResponse r = Run(client, Request("/form"), true, {{"token", "a+b=c&d"}, {"device id", "ü 1"}});
  ASSERT_TRUE(r.Ok()) << r.error;
  Json body = Json::parse(r.body);
  EXPECT_EQ(body["type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(body["fields"]["token"], "a+b=c&d");
  EXPECT_EQ(body["fields"]["device id"], "ü 1");
}

TEST_F(HttpTest, FailuresAreToldApart) {
  HttpClient client;
  {
    SCOPED_TRACE("error status: a reply, not a network failure");
    HttpResponse r = Run(client, Request("/fail"));
    EXPECT_FALSE(r.networkError);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<html>down</html>");
  }
  {
    SCOPED_TRACE("time-out");
    HttpRequest request = Request("/slow");
    request.timeoutSeconds = 0.2;
    HttpResponse r = Run(client, request);
    // Lets the held handler finish; Run has already returned with the time-out, so the late reply
    // no longer matters.
    server_.Release();
    EXPECT_TRUE(r.networkError);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
  }
  {
    SCOPED_TRACE("nobody listening");
    // Starting and stopping a second server yields a port that was just given up, so connecting is
    // refused at once and does not time out.
    LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    std::string url = closed.Url("/echo");
    closed.Stop();
    HttpRequest request;
    request.url = url;
    HttpResponse r = Run(client, request);
    EXPECT_TRUE(r.networkError);
    EXPECT_FALSE(r.timedOut);
  }
  // Unsupported schemes, an empty URL and one without a scheme also answer through the completion,
  // so callers need no second error path.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "", "127.0.0.1/echo"}) {
    SCOPED_TRACE(url);
    HttpRequest request;
    request.url = url;
    HttpResponse r = Run(client, request);
    EXPECT_TRUE(r.networkError);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(HttpTest, BodyLimitIsInclusive) {
  HttpClient client;
  struct Case {
    size_t bytes, limit;
    bool ok;
  } cases[] = {{1000, 1000, true}, {1001, 1000, false}, {1024 * 1024 + 1, 1024 * 1024, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " of " + std::to_string(c.limit));
    HttpRequest request = Request("/bytes?n=" + std::to_string(c.bytes));
    request.maxBodyBytes = c.limit;
    HttpResponse r = Run(client, request);
    EXPECT_EQ(r.Ok(), c.ok) << r.error;
    // A reply over the limit leaves no body at all, not one cut off at the limit.
    EXPECT_EQ(r.body.size(), c.ok ? c.bytes : 0u);
  }
}

TEST_F(HttpTest, DestroyingTheClientAbortsAStalledTransferAndDropsItsCompletion) {
  // Declared outside the client's scope, as the completions refer to it and it is read after the
  // client is gone.
  bool called = false;
  {
    HttpClient client;
    HttpRequest request = Request("/slow");
    request.timeoutSeconds = 30;
    client.Get(request, [&](const HttpResponse&) { called = true; });
    client.Get(request, [&](const HttpResponse&) { called = true; });
    // Proves both transfers are still open, so the destructor meets them midway.
    EXPECT_FALSE(client.WaitUntilIdle(std::chrono::milliseconds(50)));
  }  // returns without waiting out the 30 s: the worker's wait is woken, the transfers dropped
  server_.Release();
  // Would run any completion the destructor had left in the queue.
  MainQueue::Drain();
  EXPECT_FALSE(called);
}

TEST_F(HttpTest, SeveralTransfersRunAtOnce) {
  HttpClient client;
  HttpRequest slow = Request("/slow");
  std::optional<HttpResponse> first, second;
  client.Get(slow, [&](const HttpResponse& r) { first = r; });
  client.Get(Request("/echo"), [&](const HttpResponse& r) { second = r; });
  // Pumping also would deliver the first reply if it were ready, so its absence afterwards shows
  // it is still held.
  ASSERT_TRUE(PumpUntil([&] { return second.has_value(); }));
  EXPECT_FALSE(first.has_value()) << "a stalled reply must not hold up the next request";
  server_.Release();
  ASSERT_TRUE(PumpUntil([&] { return first.has_value(); }));
  EXPECT_EQ(first->body, "late");
}

// A stepped run waits after each frame until no client has a transfer under way, so every reply
// is handed over by the next drain whatever real time the transfer took.
TEST_F(HttpTest, WaitingForAllClientsCoversEveryTransferUnderWay) {
  HttpClient quick, held;
  std::optional<HttpResponse> fromQuick, fromHeld;
  quick.Get(Request("/echo"), [&](const HttpResponse& r) { fromQuick = r; });
  held.Get(Request("/slow"), [&](const HttpResponse& r) { fromHeld = r; });
  // The quick client may be done by now; the held one alone must keep the wait from succeeding.
  EXPECT_FALSE(HttpClient::WaitUntilAllIdle(std::chrono::milliseconds(50))) << "one reply is still held";
  server_.Release();
  ASSERT_TRUE(HttpClient::WaitUntilAllIdle(std::chrono::seconds(10)));
  MainQueue::Drain();
  ASSERT_TRUE(fromQuick.has_value());
  ASSERT_TRUE(fromHeld.has_value());
  EXPECT_TRUE(fromQuick->Ok());
  EXPECT_EQ(fromHeld->body, "late");
}

TEST(HttpEscapeTest, KeepsOnlyUnreservedCharacters) {
  // Escaping works byte by byte with upper-case hex, so the two bytes of ü become %C3%BC.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"abcXYZ019-._~", "abcXYZ019-._~"},
               {"a b", "a%20b"},
               {"a&b=c+d", "a%26b%3Dc%2Bd"},
               {"/?#%", "%2F%3F%23%25"},
               {"\xc3\xbc", "%C3%BC"},
               {"\n", "%0A"}};
  for (const auto& c : cases) EXPECT_EQ(HttpClient::Escape(c.in), c.out) << c.in;
  // A space becomes %20, not +, and an empty value keeps its equals sign.
  EXPECT_EQ(HttpClient::EncodeForm({{"a b", "1&2"}, {"c", ""}}), "a%20b=1%262&c=");
}

// Writes a self-signed certificate for 127.0.0.1 and its key.
bool WriteSelfSigned(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above.
    ok = X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certPath.c_str(), "wb");
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, cert) &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  // Both free functions accept null, so this also serves when creating the key or certificate
  // failed.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

TEST(HttpsTest, AnUntrustedCertificateIsRefused) {
  testing::ScratchDataFolder folder;
  std::string cert = folder.File("cert.pem").string(), key = folder.File("key.pem").string();
  ASSERT_TRUE(WriteSelfSigned(cert, key));
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  bool reached = false;
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    reached = true;
    res.set_content("secret", "text/plain");
  });
  // Binding here, before the thread starts, makes the port known for the URL.
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread t([&] { server.listen_after_bind(); });
  // Waits up to about 5 s for the listener, since a stop sent before it runs could be missed and
  // leave the join hanging.
  for (int i = 0; i < 5000 && !server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  HttpClient client;
  std::optional<HttpResponse> got;
  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
  request.timeoutSeconds = 5;
  client.Get(request, [&](const HttpResponse& r) { got = r; });
  // Not fatal, because leaving before the join would destroy a joinable thread and end the whole
  // test program.
  EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
  server.stop();
  t.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->networkError);
  EXPECT_TRUE(got->body.empty());
  // Separates a refused certificate from other network errors, such as a failed connection.
  EXPECT_NE(got->error.find("certificate"), std::string::npos) << got->error;
  EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace tw
