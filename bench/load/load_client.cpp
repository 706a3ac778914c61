// tilewright-load: keep-alive clients against a server on this machine, each on its own connection
// and thread, for a fixed time; prints replies per second, how evenly the clients were served and
// the latency. Runs by bench/server_load.sh beside the references, or by hand (see --help).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* kUsage =
    "usage: tilewright-load --port N [--host 127.0.0.1] [--clients 64] [--seconds 5]\n"
    "                       [--route configs|orders|healthz|hello] [--key-file FILE] [--label TEXT]\n"
    "Each client keeps one connection (reopened if the server closes it) and sends its next request\n"
    "when the last one is answered. orders posts signed Google Play orders, each a new transaction,\n"
    "with the receipt key from --key-file. Prints one line of figures.\n";

struct Options {
  std::string host = "127.0.0.1", route = "configs", keyFile, label;
  int port = 0, clients = 64;
  double seconds = 5;
};

std::string Hex(const unsigned char* p, unsigned n) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

std::string FormEscape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

// The store's signed token (tools/server/README.md): base64 of the purchase and its HMAC-SHA256.
std::string Token(const std::string& key, const std::string& product, const std::string& txn) {
  const int64_t time = 1700000000;
  const std::string message = product + "\n" + txn + "\n" + std::to_string(time);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &len);
  const std::string json = nlohmann::json{
      {"product_id", product},
      {"transaction_id", txn},
      {"purchase_time", time},
      {"signature",
       Hex(digest, len)}}.dump();
  std::string b64(4 * ((json.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                      reinterpret_cast<const unsigned char*>(json.data()), static_cast<int>(json.size()));
  b64.resize(static_cast<size_t>(n));
  return b64;
}

class Connection {
 public:
  Connection(const Options& o) : options_(o) {}
  ~Connection() { Close(); }
  // The reply's status, 0 when the connection failed.
  int Exchange(const std::string& request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !Open()) return 0;
      if (SendAll(request)) {
        int status = ReadReply();
        if (status > 0) return status;
      }
      Close();  // closed by the server between requests: open again once
    }
    return 0;
  }

 private:
  bool Open() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(options_.port));
    inet_pton(AF_INET, options_.host.c_str(), &to.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      Close();
      return false;
    }
    buffer_.clear();
    return true;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool SendAll(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool Fill() {
    char b[8192];
    ssize_t n = recv(fd_, b, sizeof b, 0);
    if (n <= 0) return false;
    buffer_.append(b, static_cast<size_t>(n));
    return true;
  }
  int ReadReply() {
    for (;;) {
      size_t end;
      while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill()) return 0;
      const std::string head = buffer_.substr(0, end);
      int status = 0;
      if (std::sscanf(head.c_str(), "HTTP/1.%*d %d", &status) != 1) return 0;
      size_t length = 0;
      std::string lower = head;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      if (size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
      const bool close = lower.find("\r\nconnection: close") != std::string::npos;
      while (buffer_.size() < end + 4 + length)
        if (!Fill()) return 0;
      buffer_.erase(0, end + 4 + length);
      if (status == 100) continue;
      if (close) Close();
      return status;
    }
  }

  const Options& options_;
  int fd_ = -1;
  std::string buffer_;
};

struct ClientResult {
  int64_t ok = 0, failed = 0, inWindow = 0;  // inWindow: answered before the time was up
  std::vector<uint32_t> micros;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::puts("tilewright-load 1");
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tilewright-load: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    const std::string v = argv[++i];
    char* end = nullptr;
    if (a == "--host")
      o.host = v;
    else if (a == "--route")
      o.route = v;
    else if (a == "--key-file")
      o.keyFile = v;
    else if (a == "--label")
      o.label = v;
    else if (a == "--port")
      o.port = static_cast<int>(std::strtol(v.c_str(), &end, 10));
    else if (a == "--clients")
      o.clients = static_cast<int>(std::strtol(v.c_str(), &end, 10));
    else if (a == "--seconds")
      o.seconds = std::strtod(v.c_str(), &end);
    else {
      std::fprintf(stderr, "tilewright-load: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    if (end && *end) {
      std::fprintf(stderr, "tilewright-load: %s %s: not a number\n", a.c_str(), v.c_str());
      return 2;
    }
  }
  const bool orders = o.route == "orders";
  if (o.port <= 0 || o.port > 65535 || o.clients < 1 || o.clients > 4096 || o.seconds <= 0 ||
      (o.route != "configs" && !orders && o.route != "healthz" && o.route != "hello")) {
    std::fprintf(stderr, "tilewright-load: needs --port, 1 to 4096 clients, a time and a known route\n%s",
                 kUsage);
    return 2;
  }
  std::string key;
  if (orders) {
    std::ifstream in(o.keyFile);
    if (!in || !std::getline(in, key) || key.empty()) {
      std::fprintf(stderr, "tilewright-load: orders need --key-file with the server's receipt key\n");
      return 2;
    }
  }
  const std::string host = "Host: " + o.host + ":" + std::to_string(o.port) + "\r\n";
  const std::string nonce = std::to_string(Clock::now().time_since_epoch().count());
  const std::string product = "com.example.tilewright.vipweek";

  std::vector<ClientResult> results(static_cast<size_t>(o.clients));
  std::barrier start(o.clients + 1);
  std::atomic<int64_t> deadlineTicks{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < o.clients; ++c) {
    threads.emplace_back([&, c] {
      ClientResult& r = results[static_cast<size_t>(c)];
      r.micros.reserve(1 << 16);
      Connection conn(o);
      std::string fixed;
      if (o.route == "configs")
        fixed = "GET /configs?media=&status=Organic HTTP/1.1\r\n" + host + "\r\n";
      else if (o.route == "healthz")
        fixed = "GET /healthz HTTP/1.1\r\n" + host + "\r\n";
      else if (o.route == "hello")
        fixed = "GET /hello HTTP/1.1\r\n" + host + "\r\n";
      start.arrive_and_wait();
      const Clock::time_point deadline{Clock::duration(deadlineTicks.load())};
      for (int64_t i = 0; Clock::now() < deadline; ++i) {
        std::string request = fixed;
        if (orders) {
          const std::string txn = "L" + nonce + "-" + std::to_string(c) + "-" + std::to_string(i);
          const std::string body = "token=" + FormEscape(Token(key, product, txn)) + "&order_id=" + txn +
                                   "&product_id=" + product + "&advertising_id=&device_id=LOAD" +
                                   std::to_string(c) + "&appsflyer_id=";
          request = "POST /v1/android-orders HTTP/1.1\r\n" + host +
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
        }
        const auto t0 = Clock::now();
        const int status = conn.Exchange(request);
        const auto t1 = Clock::now();
        r.micros.push_back(static_cast<uint32_t>(std::min<int64_t>(
            UINT32_MAX, std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count())));
        if (status == 200)
          ++r.ok;
        else
          ++r.failed;
        if (status == 200 && t1 <= deadline) ++r.inWindow;
      }
    });
  }
  const auto begin = Clock::now();
  deadlineTicks =
      (begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds)))
          .time_since_epoch()
          .count();
  start.arrive_and_wait();
  for (auto& t : threads) t.join();
  // A client still waiting when the time is up is waited for (its latency counts), but the rate
  // is of the replies within the time.

  int64_t ok = 0, failed = 0, fewest = INT64_MAX, starved = 0, inWindow = 0;
  std::vector<uint32_t> all;
  for (const auto& r : results) {
    ok += r.ok;
    failed += r.failed;
    inWindow += r.inWindow;
    fewest = std::min(fewest, r.ok);
    if (r.ok <= 1) ++starved;
    all.insert(all.end(), r.micros.begin(), r.micros.end());
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) {
    return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(p * all.size()))] / 1000.0;
  };
  std::printf(
      "%-18s clients %4d  %9.0f/s  ok %8lld  failed %6lld  fewest per client %6lld  clients with <=1 reply "
      "%3lld"
      "  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms\n",
      (o.label.empty() ? o.route : o.label).c_str(), o.clients, inWindow / o.seconds,
      static_cast<long long>(ok), static_cast<long long>(failed), static_cast<long long>(fewest),
      static_cast<long long>(starved), pct(0.50), pct(0.99), all.empty() ? 0.0 : all.back() / 1000.0);
  return 0;
}
