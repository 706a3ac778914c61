// Routes of the stand-in server. The configs file is read again for every request, so instances
// behind a load balancer only need to share that file.
#include "config_server.h"
#include "web_files.h"
#include "order_service.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tw::server {
namespace {

using nlohmann::json;

bool Matches(const json& entry, const char* key, std::string_view value) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return true;
  return it->is_string() && it->get_ref<const std::string&>() == value;
}

// Request values go into log lines: keep them short and printable.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 64)) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > 64) out += "...";
  return out;
}

void SendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

}  // namespace

std::optional<json> ChooseConfig(const json& doc, std::string_view media, std::string_view status) {
  if (!doc.is_object()) return std::nullopt;
  if (auto list = doc.find("configs"); list != doc.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (!entry.is_object()) continue;
      auto data = entry.find("data");
      if (data == entry.end() || !data->is_object()) continue;
      if (Matches(entry, "media", media) && Matches(entry, "status", status)) return *data;
    }
  }
  if (auto def = doc.find("default"); def != doc.end() && def->is_object()) return *def;
  return std::nullopt;
}

std::optional<json> LoadConfigs(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  json doc = json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = path + " is not a JSON object";
    return std::nullopt;
  }
  auto def = doc.find("default");
  if (def == doc.end() || !def->is_object()) {
    if (error) *error = path + " has no \"default\" object";
    return std::nullopt;
  }
  if (auto list = doc.find("configs"); list != doc.end() && !list->is_array()) {
    if (error) *error = path + ": \"configs\" must be a list";
    return std::nullopt;
  }
  return doc;
}

void RegisterRoutes(httplib::Server& http, const ServerOptions& options) {
  auto logMutex = std::make_shared<std::mutex>();
  auto log = [logMutex, sink = options.log](const std::string& line) {
    if (!sink) return;
    std::lock_guard lock(*logMutex);
    sink(line);
  };
  std::string path = options.configsPath;

  http.Get("/configs", [log, path](const httplib::Request& req, httplib::Response& res) {
    std::string media = req.get_param_value("media");
    std::string status = req.get_param_value("status");
    std::string error;
    auto doc = LoadConfigs(path, &error);
    std::optional<json> chosen;
    if (doc) chosen = ChooseConfig(*doc, media, status);
    if (!chosen) {
      SendJson(res, 500, {{"code", 500}, {"msg", "configuration unavailable"}});
      log("GET /configs media=\"" + Printable(media) + "\" status=\"" + Printable(status) + "\" -> 500 (" +
          error + ")");
      return;
    }
    SendJson(res, 200, {{"code", 0}, {"data", *chosen}});
    std::string ms = chosen->contains("ms") && (*chosen)["ms"].is_string()
                         ? (*chosen)["ms"].get<std::string>()
                         : std::string();
    log("GET /configs media=\"" + Printable(media) + "\" status=\"" + Printable(status) + "\" -> 200 ms=\"" +
        Printable(ms) + "\"");
  });

  http.Get("/healthz",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });

  RegisterOrderRoutes(http, options, log);
  http.set_payload_max_length(options.maxBodyBytes);
  http.set_error_handler([log](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;  // our own handlers' errors carry a body and a log line already
    const char* msg = res.status == 404 ? "not found" : res.status == 413 ? "request too large" : "bad request";
    SendJson(res, res.status, {{"code", res.status}, {"msg", msg}});
    log(req.method + " " + Printable(req.path) + " -> " + std::to_string(res.status));
  });
}

struct ConfigServer::Runner {
  std::thread thread;
};

ConfigServer::ConfigServer(ServerOptions options)
    : options_(std::move(options)),
      http_(std::make_unique<httplib::Server>()),
      runner_(std::make_unique<Runner>()) {
  // Short keep-alive: a stopping server should not wait long on an idle client connection.
  http_->set_keep_alive_timeout(1);
  // Replies go out at once (no Nagle wait behind the client's delayed acknowledgement), and a busy
  // client keeps its connection for more than the library's default of five requests.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(100);
  RegisterRoutes(*http_, options_);
}

ConfigServer::~ConfigServer() { Stop(); }

bool ConfigServer::Start() {
  if (runner_->thread.joinable()) return true;
  if (std::string error; !options_.webDir.empty() && !ServeWebBuild(*http_, options_.webDir, &error)) {
    if (options_.log) options_.log(error);
    return false;
  }
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.bind);
    if (port_ <= 0) return false;
  } else {
    if (!http_->bind_to_port(options_.bind, options_.port)) return false;
    port_ = options_.port;
  }
  runner_->thread = std::thread([http = http_.get()] { http->listen_after_bind(); });
  // stop() before the loop has started would be lost, so wait until it runs (the socket already
  // accepts connections into its backlog).
  for (int i = 0; i < 5000 && !http_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return http_->is_running();
}

void ConfigServer::Stop() {
  if (!runner_->thread.joinable()) return;
  http_->stop();
  runner_->thread.join();
}

std::string ConfigServer::BaseUrl() const { return "http://" + options_.bind + ":" + std::to_string(port_); }

}  // namespace tw::server
