// The server's connections: its own listening socket and an event loop that reads each request
// whole before a thread works on it, so an idle keep-alive connection or a slow sender holds no
// thread. Complete requests go to an httplib::Server's request processing, which keeps the routes.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tw::server {

// Where the next request in a connection's buffer ends, judged from its head alone.
struct RequestFrame {
  enum Kind {
    kIncomplete,    // more bytes are needed
    kComplete,      // `length` bytes make one request
    kHeadTooLarge,  // the request line and headers pass the limit (431)
    kBodyTooLarge,  // the declared body passes the limit (413)
    kLengthNeeded,  // a body sent without Content-Length (411)
    kMalformed,     // a head that is not HTTP/1.x (400)
  } kind = kIncomplete;
  size_t length = 0;
  bool expectsContinue = false;  // "Expect: 100-continue" and the body not yet here
};
RequestFrame FrameRequest(std::string_view bytes, size_t maxHeadBytes, size_t maxBodyBytes);

struct ListenerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;                // 0: any free port
  int backlog = 1024;          // connections the kernel queues before they are accepted
  int threads = 0;             // 0: four per core, at least 128 (handlers may wait on a database)
  int maxConnections = 8192;   // more are closed at once
  int maxPerAddress = 256;     // open connections from one client address; more are closed at once
  size_t maxHeadBytes = 8192;  // request line and headers
  size_t maxBodyBytes = 16 * 1024;
  // A request must arrive whole, head and body, within this time of its first byte.
  std::chrono::milliseconds requestTimeout{10000};
  // A connection that starts no request for this long is closed (a new one, or between requests).
  std::chrono::milliseconds idleTimeout{5000};
  std::chrono::milliseconds writeTimeout{5000};
};

// Called with one complete request (head and body); returns the reply's bytes and sets `close` when
// the connection ends after it. Called from several threads at once.
using RequestHandler =
    std::function<std::string(std::string_view request, const std::string& peer, int peerPort, bool* close)>;

class Listener {
 public:
  Listener(ListenerOptions options, RequestHandler handler);
  ~Listener();  // stops and joins
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds and listens (never sharing the port with another process); false with the reason in
  // `error` ("127.0.0.1:8787 is already in use ...").
  bool Bind(std::string* error);
  // Starts the threads; Bind first.
  void Start();
  // Finishes the requests under way, then closes every connection and joins.
  void Stop();
  int Port() const { return port_; }

  struct Counts {
    int64_t open = 0, refused = 0, timedOut = 0;
  };
  Counts counts() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  int port_ = 0;
};

}  // namespace tw::server
