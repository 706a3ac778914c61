// Routes of the stand-in server. The configs file is parsed once and again only when it changes on
// disk, so instances behind a load balancer only need to share that file.
#include "config_server.h"

#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "listener.h"
#include "order_service.h"
#include "web_files.h"

namespace tw::server {
namespace {

using nlohmann::json;

bool Matches(const json& entry, const char* key, std::string_view value) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return true;
  return it->is_string() && it->get_ref<const std::string&>() == value;
}

// Length of the valid UTF-8 sequence at the start of `s` (no overlong forms, no surrogates, at
// most U+10FFFF), 0 when there is none.
size_t Utf8Length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
  if (c > 0xf4 || n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((b(i) & 0xc0) != 0x80) return 0;
  if (n == 3 && ((c == 0xe0 && b(1) < 0xa0) || (c == 0xed && b(1) > 0x9f))) return 0;
  if (n == 4 && ((c == 0xf0 && b(1) < 0x90) || (c == 0xf4 && b(1) > 0x8f))) return 0;
  return n;
}

void SendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The configs file as last read: the reply of every entry written out once.
struct ConfigSnapshot {
  struct Entry {
    std::optional<std::string> media, status;  // nullopt matches anything
    std::string body, ms;
  };
  std::vector<Entry> entries;
  Entry fallback;
  std::string error;  // set when the file is unusable; the rest is then empty
};

class ConfigFile {
 public:
  explicit ConfigFile(std::string path) : path_(std::move(path)) {}

  std::shared_ptr<const ConfigSnapshot> Current() {
    struct stat st {};
    const bool exists = stat(path_.c_str(), &st) == 0;
    Key key{};
    if (exists)
      key = {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
             st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    std::lock_guard lock(mutex_);
    if (snapshot_ && exists == exists_ && key == key_ && settled_) return snapshot_;
    // Changed, or changed so recently that a second edit may have kept the same size and time
    // stamp (time stamps have a coarse tick): compare the bytes.
    std::string bytes;
    bool read = false;
    if (exists) {
      std::ifstream in(path_, std::ios::binary);
      if (in) {
        std::ostringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
        read = true;
      }
    }
    const auto age = std::chrono::system_clock::now() -
                     std::chrono::system_clock::time_point(std::chrono::seconds(key.mtimeSec) +
                                                           std::chrono::nanoseconds(key.mtimeNsec));
    settled_ = exists && age > std::chrono::seconds(2);
    exists_ = exists;
    key_ = key;
    if (snapshot_ && read == read_ && bytes == bytes_) return snapshot_;
    read_ = read;
    bytes_ = std::move(bytes);
    snapshot_ = Build();
    return snapshot_;
  }

 private:
  struct Key {
    dev_t dev;
    ino_t ino;
    off_t size;
    time_t mtimeSec;
    long mtimeNsec;
    time_t ctimeSec;
    long ctimeNsec;
    bool operator==(const Key&) const = default;
  };

  std::shared_ptr<const ConfigSnapshot> Build() const {
    auto s = std::make_shared<ConfigSnapshot>();
    if (!read_) {
      s->error = "cannot read " + path_;
      return s;
    }
    auto doc = ParseConfigs(bytes_, path_, &s->error);
    if (!doc) return s;
    auto render = [](const json& data) {
      ConfigSnapshot::Entry e;
      e.body = json{{"code", 0}, {"data", data}}.dump();
      if (auto ms = data.find("ms"); ms != data.end() && ms->is_string()) e.ms = ms->get<std::string>();
      return e;
    };
    if (auto list = doc->find("configs"); list != doc->end() && list->is_array()) {
      for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        auto data = entry.find("data");
        if (data == entry.end() || !data->is_object()) continue;
        ConfigSnapshot::Entry e = render(*data);
        bool usable = true;
        for (auto [key, slot] : {std::pair{"media", &e.media}, std::pair{"status", &e.status}}) {
          auto it = entry.find(key);
          if (it == entry.end() || it->is_null()) continue;
          if (!it->is_string())
            usable = false;  // matches nothing
          else
            *slot = it->get<std::string>();
        }
        if (usable) s->entries.push_back(std::move(e));
      }
    }
    s->fallback = render((*doc)["default"]);
    return s;
  }

  std::string path_;
  std::mutex mutex_;
  Key key_{};
  bool exists_ = false, settled_ = false, read_ = false;
  std::string bytes_;
  std::shared_ptr<const ConfigSnapshot> snapshot_;
};

// A whole request held in memory: the listener has read it, the library parses and answers it.
class BufferStream : public httplib::Stream {
 public:
  BufferStream(std::string_view request, const std::string& peer, int peerPort)
      : in_(request), peer_(peer), peerPort_(peerPort) {}
  bool is_readable() const override { return !in_.empty(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size());
    in_.copy(ptr, n);
    in_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = peerPort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  // The library checks this against select()'s limit; nothing reads or writes through it.
  socket_t socket() const override { return 0; }

  std::string out;

 private:
  std::string_view in_;
  const std::string& peer_;
  int peerPort_;
};

}  // namespace

// The library's request parsing, routing and reply writing, driven one whole request at a time.
class RequestProcessor : public httplib::Server {
 public:
  std::string Handle(std::string_view request, const std::string& peer, int peerPort, bool* close) {
    BufferStream stream(request, peer, peerPort);
    bool closed = false;
    if (!process_request(stream, false, closed, [](httplib::Request&) {})) closed = true;
    *close = closed;
    return std::move(stream.out);
  }
};

std::string LogText(std::string_view text) {
  static const char* kHex = "0123456789abcdef";
  const std::string_view head = text.substr(0, 64);
  std::string out;
  for (size_t i = 0; i < head.size();) {
    const unsigned char c = static_cast<unsigned char>(head[i]);
    if (c >= 0x80) {
      if (size_t n = Utf8Length(head.substr(i))) {
        out.append(head.substr(i, n));
        i += n;
        continue;
      }
    }
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  if (text.size() > 64) out += "...";
  return out;
}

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

std::optional<json> ParseConfigs(std::string_view text, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = name + ": " + why;
    return std::nullopt;
  };
  // The parser itself keeps no recursion; the depth is checked as it goes so that nothing deeper
  // is ever built (copying or writing one out would recurse once per level).
  bool tooDeep = false;
  json doc;
  try {
    doc = json::parse(
        text,
        [&](int depth, json::parse_event_t, json&) {
          if (depth > kMaxConfigDepth) tooDeep = true;
          return !tooDeep;
        },
        true);
  } catch (const json::parse_error& e) {
    if (tooDeep) return fail("nested deeper than " + std::to_string(kMaxConfigDepth) + " levels");
    return fail("not JSON at byte " + std::to_string(e.byte));
  } catch (const json::exception& e) {
    // A number past any double ("1e928") and its like: refused as the file's fault, not a crash.
    return fail(std::string("not JSON the server can hold: ") + e.what());
  }
  if (tooDeep) return fail("nested deeper than " + std::to_string(kMaxConfigDepth) + " levels");
  if (!doc.is_object()) return fail("not a JSON object");
  auto def = doc.find("default");
  if (def == doc.end() || !def->is_object()) return fail("has no \"default\" object");
  if (auto list = doc.find("configs"); list != doc.end() && !list->is_array())
    return fail("\"configs\" must be a list");
  return doc;
}

std::optional<json> LoadConfigs(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ParseConfigs(ss.str(), path, error);
}

void RegisterRoutes(httplib::Server& http, const ServerOptions& options) {
  auto logMutex = std::make_shared<std::mutex>();
  auto log = [logMutex, sink = options.log](const std::string& line) {
    if (!sink) return;
    std::lock_guard lock(*logMutex);
    sink(line);
  };
  auto file = std::make_shared<ConfigFile>(options.configsPath);

  http.Get("/configs", [log, file](const httplib::Request& req, httplib::Response& res) {
    const std::string media = req.get_param_value("media");
    const std::string status = req.get_param_value("status");
    const auto snapshot = file->Current();
    const std::string where =
        "GET /configs media=\"" + LogText(media) + "\" status=\"" + LogText(status) + "\" -> ";
    if (!snapshot->error.empty()) {
      SendJson(res, 500, {{"code", 500}, {"msg", "configuration unavailable"}});
      log(where + "500 (" + snapshot->error + ")");
      return;
    }
    const ConfigSnapshot::Entry* chosen = &snapshot->fallback;
    for (const auto& e : snapshot->entries)
      if ((!e.media || *e.media == media) && (!e.status || *e.status == status)) {
        chosen = &e;
        break;
      }
    res.status = 200;
    res.set_content(chosen->body, "application/json; charset=utf-8");
    log(where + "200 ms=\"" + LogText(chosen->ms) + "\"");
  });

  http.Get("/healthz",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });

  RegisterOrderRoutes(http, options, log);
  http.set_payload_max_length(options.maxBodyBytes);
  // A handler that throws answers 500 without the exception's text (the library would send it
  // in a header).
  http.set_exception_handler([log](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    SendJson(res, 500, {{"code", 500}, {"msg", "internal error"}});
    log(req.method + " " + LogText(req.path) + " -> 500 (a handler failed)");
  });
  http.set_error_handler([log](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;  // our own handlers' errors carry a body and a log line already
    const char* msg = res.status == 404   ? "not found"
                      : res.status == 413 ? "request too large"
                      : res.status >= 500 ? "internal error"
                                          : "bad request";
    SendJson(res, res.status, {{"code", res.status}, {"msg", msg}});
    log(req.method + " " + LogText(req.path) + " -> " + std::to_string(res.status));
  });
}

struct ConfigServer::Parts {
  RequestProcessor http;
  std::unique_ptr<Listener> listener;
};

ConfigServer::ConfigServer(ServerOptions options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {
  // The reply's Keep-Alive header tells clients what the listener does.
  parts_->http.set_keep_alive_timeout(
      std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(options_.idleTimeout).count()));
  parts_->http.set_keep_alive_max_count(100000);
  RegisterRoutes(parts_->http, options_);
}

ConfigServer::~ConfigServer() { Stop(); }

bool ConfigServer::Start() {
  if (parts_->listener) return true;
  if (std::string error; !options_.webDir.empty() && !ServeWebBuild(parts_->http, options_.webDir, &error)) {
    if (options_.log) options_.log(error);
    error_ = error;
    return false;
  }
  ListenerOptions lo;
  lo.bind = options_.bind;
  lo.port = options_.port;
  lo.threads = options_.threads;
  lo.maxPerAddress = options_.maxConnectionsPerAddress;
  lo.maxBodyBytes = options_.maxBodyBytes;
  lo.requestTimeout = options_.requestTimeout;
  lo.idleTimeout = options_.idleTimeout;
  RequestProcessor* http = &parts_->http;
  auto listener = std::make_unique<Listener>(
      lo, [http](std::string_view request, const std::string& peer, int peerPort, bool* close) {
        return http->Handle(request, peer, peerPort, close);
      });
  if (!listener->Bind(&error_)) return false;
  port_ = listener->Port();
  listener->Start();
  parts_->listener = std::move(listener);
  return true;
}

void ConfigServer::Stop() { parts_->listener.reset(); }

Listener::Counts ConfigServer::connections() const {
  return parts_->listener ? parts_->listener->counts() : Listener::Counts{};
}

std::string ConfigServer::BaseUrl() const {
  const bool v6 = options_.bind.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.bind + "]" : options_.bind) + ":" + std::to_string(port_);
}

}  // namespace tw::server
