// Connections on one epoll set shared by a pool of threads. Each connection is armed one-shot, so a
// thread owns it only while bytes are there to read or a reply to write; a thread never waits on a
// client. A reaper closes connections past their deadline by shutting them down, which wakes the
// thread that then owns the connection; only that thread closes the descriptor.
#include "listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tw::server {
namespace {

using Clock = std::chrono::steady_clock;

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string CannedReply(int status, const char* reason, const char* msg) {
  std::string body = std::string("{\"code\":") + std::to_string(status) + ",\"msg\":\"" + msg + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

constexpr uint64_t kListenTag = 0, kWakeTag = 1;
constexpr int kRequestsPerTurn = 32;  // pipelined requests served before other connections get a turn

int64_t Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

RequestFrame FrameRequest(std::string_view bytes, size_t maxHeadBytes, size_t maxBodyBytes) {
  RequestFrame f;
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (bytes.size() > maxHeadBytes) f.kind = RequestFrame::kHeadTooLarge;
    return f;
  }
  if (end + 4 > maxHeadBytes) {
    f.kind = RequestFrame::kHeadTooLarge;
    return f;
  }
  const std::string_view head = bytes.substr(0, end + 2);
  size_t pos = head.find("\r\n");
  const std::string_view line = head.substr(0, pos);
  const size_t space = line.find(' ');
  if (space == 0 || space == std::string_view::npos ||
      !(line.ends_with(" HTTP/1.1") || line.ends_with(" HTTP/1.0")) || line.size() < space + 11) {
    f.kind = RequestFrame::kMalformed;
    return f;
  }
  pos += 2;
  bool haveLength = false, expect = false;
  uint64_t length = 0;
  while (pos < head.size()) {
    const size_t e = head.find("\r\n", pos);
    const std::string_view h = head.substr(pos, e - pos);
    pos = e + 2;
    const size_t colon = h.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      f.kind = RequestFrame::kMalformed;
      return f;
    }
    const std::string_view name = h.substr(0, colon), value = TrimBlanks(h.substr(colon + 1));
    if (SameNoCase(name, "Content-Length")) {
      if (value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        f.kind = RequestFrame::kMalformed;
        return f;
      }
      uint64_t v = 0;
      for (char c : value) v = v * 10 + static_cast<uint64_t>(c - '0');
      if (haveLength && v != length) {  // two lengths: the body's end would be ambiguous
        f.kind = RequestFrame::kMalformed;
        return f;
      }
      haveLength = true;
      length = v;
    } else if (SameNoCase(name, "Transfer-Encoding")) {
      f.kind = RequestFrame::kLengthNeeded;
      return f;
    } else if (SameNoCase(name, "Expect") && SameNoCase(value, "100-continue")) {
      expect = true;
    }
  }
  if (length > maxBodyBytes) {
    f.kind = RequestFrame::kBodyTooLarge;
    return f;
  }
  const size_t total = end + 4 + static_cast<size_t>(length);
  if (bytes.size() < total) {
    f.expectsContinue = expect;
    return f;
  }
  f.kind = RequestFrame::kComplete;
  f.length = total;
  return f;
}

struct Connection {
  int fd = -1;
  std::string peer;
  int peerPort = 0;
  std::string in, out;
  bool inRequest = false;     // bytes of a request not yet answered are here
  bool sentContinue = false;  // "100 Continue" already sent for the request in `in`
  bool closeAfterWrite = false, drainAfterWrite = false, draining = false, eof = false;
  std::atomic<int64_t> deadline{0};  // steady-clock ticks
  std::atomic<bool> expired{false};
};

struct Listener::State {
  ListenerOptions options;
  RequestHandler handler;
  int listenFd = -1, epollFd = -1, wakeFd = -1;
  std::vector<std::thread> threads;
  std::thread reaper;
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // connections, perAddress, reaperWake
  std::condition_variable reaperWake;
  std::unordered_map<Connection*, std::unique_ptr<Connection>> connections;
  std::unordered_map<std::string, int> perAddress;
  std::atomic<int64_t> refused{0}, timedOut{0};

  ~State() {
    for (int fd : {listenFd, epollFd, wakeFd})
      if (fd >= 0) close(fd);
  }

  void SetDeadline(Connection* c, std::chrono::milliseconds after) {
    c->deadline = Ticks(Clock::now() + after);
  }

  void Arm(Connection* c, uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.ptr = c;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c->fd, &ev);
  }

  void Close(Connection* c) {
    std::unique_ptr<Connection> owned;
    {
      std::lock_guard lock(mutex);
      auto it = connections.find(c);
      if (it == connections.end()) return;
      owned = std::move(it->second);
      connections.erase(it);
      if (auto a = perAddress.find(c->peer); a != perAddress.end() && --a->second <= 0) perAddress.erase(a);
    }
    close(owned->fd);  // also leaves the epoll set
  }

  void AcceptSome() {
    for (int i = 0; i < 64; ++i) {
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      const int fd =
          accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        break;  // EAGAIN; or out of descriptors, tried again on the next readiness
      }
      char text[INET6_ADDRSTRLEN] = "";
      int port = 0;
      if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
      } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
      }
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->peer = text;
      c->peerPort = port;
      SetDeadline(c.get(), options.idleTimeout);
      Connection* raw = c.get();
      {
        std::lock_guard lock(mutex);
        int& fromHere = perAddress[raw->peer];
        if (static_cast<int>(connections.size()) >= options.maxConnections ||
            fromHere >= options.maxPerAddress) {
          if (fromHere == 0) perAddress.erase(raw->peer);
          ++refused;
          close(fd);
          continue;
        }
        ++fromHere;
        connections.emplace(raw, std::move(c));
      }
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
      ev.data.ptr = raw;
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) Close(raw);
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = kListenTag;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
  }

  // False when the peer is gone.
  bool Flush(Connection* c) {
    while (!c->out.empty()) {
      const ssize_t n = send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        c->out.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      }
    }
    return true;
  }

  void ReadAvailable(Connection* c) {
    char buf[16384];
    const size_t cap = options.maxHeadBytes + options.maxBodyBytes + sizeof buf;
    for (;;) {
      const ssize_t n = recv(c->fd, buf, sizeof buf, 0);
      if (n > 0) {
        if (c->draining) continue;
        if (!c->inRequest) {
          c->inRequest = true;
          SetDeadline(c, options.requestTimeout);
        }
        c->in.append(buf, static_cast<size_t>(n));
        if (c->in.size() >= cap) return;  // enough to judge; the rest waits for the next turn
      } else if (n == 0) {
        c->eof = true;
        return;
      } else if (errno == EINTR) {
        continue;
      } else {
        if (errno != EAGAIN && errno != EWOULDBLOCK) c->eof = true;
        return;
      }
    }
  }

  void Serve(Connection* c) {
    if (c->out.empty()) ReadAvailable(c);
    if (c->expired) {
      Close(c);
      return;
    }
    if (c->draining) {
      if (c->eof)
        Close(c);
      else
        Arm(c, EPOLLIN | EPOLLRDHUP);
      return;
    }
    const size_t waiting = c->out.size();
    if (!Flush(c)) return Close(c);
    if (!c->out.empty()) {
      // A long reply to a slow reader: the deadline runs from the last progress.
      if (c->out.size() < waiting) SetDeadline(c, options.writeTimeout);
      return Arm(c, EPOLLOUT);
    }
    if (c->closeAfterWrite) return Close(c);

    for (int served = 0; served < kRequestsPerTurn && !c->in.empty(); ++served) {
      const RequestFrame f = FrameRequest(c->in, options.maxHeadBytes, options.maxBodyBytes);
      if (f.kind == RequestFrame::kIncomplete) {
        if (f.expectsContinue && !c->sentContinue) {
          c->out += "HTTP/1.1 100 Continue\r\n\r\n";
          c->sentContinue = true;
        }
        break;
      }
      if (f.kind != RequestFrame::kComplete) {
        switch (f.kind) {
          case RequestFrame::kHeadTooLarge:
            c->out += CannedReply(431, "Request Header Fields Too Large", "request head too large");
            break;
          case RequestFrame::kBodyTooLarge:
            c->out += CannedReply(413, "Payload Too Large", "request too large");
            break;
          case RequestFrame::kLengthNeeded:
            c->out += CannedReply(411, "Length Required", "length required");
            break;
          default:
            c->out += CannedReply(400, "Bad Request", "bad request");
            break;
        }
        // The client may still be sending: read and drop the rest, so that closing does not
        // reset the connection before it has read the reply.
        c->drainAfterWrite = true;
        c->in.clear();
        break;
      }
      bool close = false;
      // No deadline while the request is worked on: a slow database is not the client's fault.
      c->deadline = INT64_MAX;
      std::string reply = handler(std::string_view(c->in).substr(0, f.length), c->peer, c->peerPort, &close);
      // The request processing answers "Expect" itself; one interim reply is enough.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      if (c->sentContinue && std::string_view(reply).starts_with(kContinue)) reply.erase(0, kContinue.size());
      c->in.erase(0, f.length);
      c->sentContinue = false;
      c->inRequest = !c->in.empty();
      SetDeadline(c, c->inRequest ? options.requestTimeout : options.idleTimeout);
      c->out += reply;
      if (close || reply.empty()) {
        c->closeAfterWrite = true;
        c->in.clear();
        break;
      }
    }
    if (!Flush(c)) return Close(c);
    if (!c->out.empty()) {
      SetDeadline(c, options.writeTimeout);
      return Arm(c, EPOLLOUT);
    }
    if (c->closeAfterWrite) return Close(c);
    if (c->drainAfterWrite) {
      shutdown(c->fd, SHUT_WR);
      c->draining = true;
      SetDeadline(c, std::chrono::milliseconds(2000));
      return Arm(c, EPOLLIN | EPOLLRDHUP);
    }
    if (c->eof) return Close(c);
    // Pipelined requests left over: come back once the others had their turn.
    if (RequestFrame f = FrameRequest(c->in, options.maxHeadBytes, options.maxBodyBytes);
        f.kind != RequestFrame::kIncomplete)
      return Arm(c, EPOLLIN | EPOLLOUT);
    Arm(c, EPOLLIN | EPOLLRDHUP);
  }

  void Work() {
    while (!stopping) {
      epoll_event ev{};
      const int n = epoll_wait(epollFd, &ev, 1, 500);
      if (n <= 0) continue;
      if (ev.data.u64 == kWakeTag) break;
      if (ev.data.u64 == kListenTag) {
        AcceptSome();
        continue;
      }
      Serve(static_cast<Connection*>(ev.data.ptr));
    }
  }

  void Reap() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      reaperWake.wait_for(lock, std::chrono::milliseconds(100));
      const int64_t now = Ticks(Clock::now());
      for (auto& [raw, c] : connections) {
        if (c->expired || c->deadline.load() > now) continue;
        c->expired = true;
        if (c->inRequest) ++timedOut;
        // Wakes whichever thread next owns the connection; it closes the descriptor.
        shutdown(c->fd, SHUT_RDWR);
      }
    }
  }
};

Listener::Listener(ListenerOptions options, RequestHandler handler) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->handler = std::move(handler);
}

Listener::~Listener() { Stop(); }

bool Listener::Bind(std::string* error) {
  State& s = *state_;
  const std::string where = s.options.bind + ":" + std::to_string(s.options.port);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    if (s.listenFd >= 0) close(s.listenFd);
    s.listenFd = -1;
    return false;
  };
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(s.options.bind.c_str(), std::to_string(s.options.port).c_str(), &hints, &found) != 0 ||
      !found)
    return fail("cannot listen on " + where + ": not an address");
  s.listenFd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // SO_REUSEADDR only lets a restart bind past connections still closing; the port is never
  // shared (no SO_REUSEPORT), so a second server on a port in use fails here instead of
  // splitting the requests with the first.
  const int one = 1;
  int rc = s.listenFd < 0 ? -1 : setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (rc == 0) rc = bind(s.listenFd, found->ai_addr, found->ai_addrlen);
  const int bindErrno = errno;
  freeaddrinfo(found);
  if (rc != 0) {
    if (bindErrno == EADDRINUSE) return fail(where + " is already in use (is another server running on it?)");
    if (bindErrno == EADDRNOTAVAIL)
      return fail("cannot listen on " + where + ": not an address of this machine");
    if (bindErrno == EACCES) return fail("cannot listen on " + where + ": permission denied");
    return fail("cannot listen on " + where + ": " + std::strerror(bindErrno));
  }
  if (listen(s.listenFd, s.options.backlog) != 0)
    return fail("cannot listen on " + where + ": " + std::strerror(errno));
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return true;
}

void Listener::Start() {
  State& s = *state_;
  if (s.listenFd < 0 || !s.threads.empty()) return;
  s.epollFd = epoll_create1(EPOLL_CLOEXEC);
  s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = kListenTag;
  epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &ev);
  ev.events = EPOLLIN;  // level-triggered: once written, every thread sees it
  ev.data.u64 = kWakeTag;
  epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.wakeFd, &ev);
  int threads = s.options.threads;
  if (threads <= 0) threads = std::max(128, 4 * static_cast<int>(std::thread::hardware_concurrency()));
  for (int i = 0; i < threads; ++i) s.threads.emplace_back([&s] { s.Work(); });
  s.reaper = std::thread([&s] { s.Reap(); });
}

void Listener::Stop() {
  State& s = *state_;
  if (s.threads.empty()) return;
  s.stopping = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(s.wakeFd, &one, sizeof one);
  s.reaperWake.notify_all();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  s.reaper.join();
  std::lock_guard lock(s.mutex);
  for (auto& [raw, c] : s.connections) close(c->fd);
  s.connections.clear();
  s.perAddress.clear();
  close(s.listenFd);
  s.listenFd = -1;
}

Listener::Counts Listener::counts() const {
  std::lock_guard lock(state_->mutex);
  return {static_cast<int64_t>(state_->connections.size()), state_->refused.load(), state_->timedOut.load()};
}

}  // namespace tw::server
