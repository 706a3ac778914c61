// Asynchronous HTTP on a worker thread; completions run on the main thread through tw::MainQueue.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using HttpFormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;  // http:// or https:// only
  HttpHeaders headers;
  double timeoutSeconds = 10.0;       // whole transfer, connect included
  size_t maxBodyBytes = 1024 * 1024;  // a longer body fails the request
};

struct HttpResponse {
  long status = 0;            // HTTP status; 0 when no reply arrived
  std::string body;           // empty unless a complete reply arrived
  std::string error;          // why the transfer failed; empty when it did not
  bool networkError = false;  // no complete reply: refused, unreachable, TLS, time-out, body too long
  bool timedOut = false;
  // A complete reply with a 2xx status.
  bool Ok() const { return !networkError && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  using Completion = std::function<void(const HttpResponse&)>;

  HttpClient();
  // Aborts the transfer under way and drops queued ones; their completions never run.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Both return at once; `done` runs on the main thread when MainQueue::Drain() next runs after the
  // transfer ended (also on failure).
  void Get(HttpRequest request, Completion done);
  // POST of `fields` as application/x-www-form-urlencoded.
  void PostForm(HttpRequest request, const HttpFormFields& fields, Completion done);

  // Blocks until no transfer is queued or running, or the wait runs out; answers whether idle.
  // For tests and orderly shutdown; the game never blocks on the network.
  bool WaitUntilIdle(std::chrono::milliseconds limit);
  // The same for every live client, within one shared limit. A run on a stepped clock waits here
  // after each frame, so that a reply lands in the frame after its request and not in whichever
  // frame real time reached first.
  static bool WaitUntilAllIdle(std::chrono::milliseconds limit);

  // RFC 3986 percent-encoding: everything except A-Z a-z 0-9 - . _ ~ is escaped.
  static std::string Escape(std::string_view text);
  // "k1=v1&k2=v2" with keys and values escaped.
  static std::string EncodeForm(const HttpFormFields& fields);
  // The user-agent this layer would send by itself: "libcurl/<version>".
  static std::string DefaultUserAgent();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tw
