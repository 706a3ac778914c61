// The stand-in for the maker's server: answers /configs from a JSON file, and the order service.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "listener.h"

namespace httplib {
class Server;
}

namespace tw::server {

// The configuration for a media source and status from a configs document (see README.md here):
// the first entry of "configs" whose "media" and "status" match (an absent one matches anything),
// else "default". nullopt when the document has neither shape nor default.
std::optional<nlohmann::json> ChooseConfig(const nlohmann::json& doc, std::string_view media,
                                           std::string_view status);

// Reads and checks a configs file; nullopt (with the reason in `error`) when unusable. Nesting
// deeper than kMaxConfigDepth is refused: the document is copied and written out recursively.
constexpr int kMaxConfigDepth = 64;
std::optional<nlohmann::json> LoadConfigs(const std::string& path, std::string* error);
// The same for a document's text; `name` goes into the error.
std::optional<nlohmann::json> ParseConfigs(std::string_view text, const std::string& name,
                                           std::string* error);

// A request's value for a log line: at most 64 bytes, control characters, quotes, backslashes and
// bytes that are not valid UTF-8 written as \xHH, so that a line is always valid UTF-8 text.
std::string LogText(std::string_view text);

class OrderStore;

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string configsPath;
  // The order service (order_service.h): where orders are kept and the key receipts are signed
  // with. Without a store the order routes answer 503; without a key every receipt is refused.
  std::shared_ptr<OrderStore> orders;
  std::string storeKey;
  size_t maxBodyBytes = 16 * 1024;  // longer requests get a 413
  std::string webDir;               // non-empty: the browser build is served at / too (web_files.h)
  // One line per request; called from the server's worker threads, one call at a time.
  std::function<void(const std::string&)> log;
  // Connections (listener.h): threads working on requests (0: four per core, at least 128), open
  // connections from one client address, and how long a request may take to arrive whole.
  int threads = 0;
  int maxConnectionsPerAddress = 256;
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds idleTimeout{5000};
};

// Adds the routes to an httplib server (the binary and tests share them).
void RegisterRoutes(httplib::Server& http, const ServerOptions& options);

// In-process server on its own thread.
class ConfigServer {
 public:
  explicit ConfigServer(ServerOptions options);
  ~ConfigServer();  // stops and joins
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  // Binds and starts serving; false when the address cannot be bound (the reason in error()).
  bool Start();
  const std::string& error() const { return error_; }
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string BaseUrl() const;
  // Open connections, and those closed at once (over a cap) or past a deadline, since Start.
  Listener::Counts connections() const;

 private:
  ServerOptions options_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
  int port_ = 0;
  std::string error_;
};

}  // namespace tw::server
