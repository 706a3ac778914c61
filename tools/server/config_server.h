// The stand-in for the maker's server: answers /configs from a JSON file, keeping no state of its own.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace tw::server {

// The configuration for a media source and status from a configs document (see README.md here):
// the first entry of "configs" whose "media" and "status" match (an absent one matches anything),
// else "default". nullopt when the document has neither shape nor default.
std::optional<nlohmann::json> ChooseConfig(const nlohmann::json& doc, std::string_view media,
                                           std::string_view status);

// Reads and checks a configs file; nullopt (with the reason in `error`) when unusable.
std::optional<nlohmann::json> LoadConfigs(const std::string& path, std::string* error);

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

  // Binds and starts serving; false when the address cannot be bound.
  bool Start();
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string BaseUrl() const;

 private:
  ServerOptions options_;
  std::unique_ptr<httplib::Server> http_;
  struct Runner;
  std::unique_ptr<Runner> runner_;
  int port_ = 0;
};

}  // namespace tw::server
