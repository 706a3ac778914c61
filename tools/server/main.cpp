// tilewright-server: the remote configuration from a JSON file and the order service (see README.md here).
#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config_server.h"
#include "order_store.h"

namespace {

// Turns the command line into server options, checks the configurations, reads the receipt key,
// opens the order store and then starts the server, in that order. A step that fails ends the
// process: with 2 for a bad command line, with 1 for a configuration, key file, store or start
// that fails. Log lines reach stdout through one LogWriter, which the server's log callback
// shares, while start-up faults go to stderr. Once the server runs, the main thread only waits in
// sigwait and then stops it.
const char* kUsage =
    "usage: tilewright-server [--port N] [--bind ADDRESS] [--configs FILE] [--db FILE|postgresql://...]\n"
    "                         [--store-key-file FILE] [--db-connections N] [--threads N]\n"
    "                         [--max-connections-per-address N] [--request-timeout SECONDS]\n"
    "                         [--log-flush] [--web DIR] [--help] [--version]\n"
    "  --web DIR   also serve the browser build in DIR (scripts/web.sh: build/web) at /\n";

int Fault(const std::string& what) {
  std::fprintf(stderr, "tilewright-server: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// Leaves `out` alone on failure. The end pointer must have reached the terminator, so "80x" is
// refused although strtol reads 80 from it.
bool ParseInt(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an older error
  // would otherwise refuse a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

// Request lines go to stdout from a thread of their own, written every 50 ms (or sooner when much
// has gathered): a request never waits on the terminal or pipe, and there is one write per batch,
// not one flush per line. --log-flush writes and flushes each line as it comes instead.
class LogWriter {
 public:
  // With flushing on there is no thread, and the destructor knows that by thread_ not being
  // joinable.
  explicit LogWriter(bool flushEachLine) : flushEachLine_(flushEachLine) {
    if (!flushEachLine_) thread_ = std::thread([this] { Run(); });
  }
  ~LogWriter() {
    if (!thread_.joinable()) return;
    {
      // Set under the mutex, or Run could test the condition, miss the change and then sleep
      // through the notification.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    // Run returns only with pending_ empty, so lines written before destruction are out once this
    // join ends.
    thread_.join();
  }
  void Write(const std::string& line) {
    if (flushEachLine_) {
      // Holds line, newline and flush together when several threads write at once.
      std::lock_guard lock(mutex_);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      return;
    }
    bool full;
    {
      std::lock_guard lock(mutex_);
      pending_ += line;
      pending_ += '\n';
      full = pending_.size() >= kBatchBytes;
    }
    // Notified after the lock is released, so the woken thread does not at once block on it.
    if (full) wake_.notify_one();
  }

 private:
  void Run() {
    std::string batch;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, std::chrono::milliseconds(50),
                     [&] { return done_ || pending_.size() >= kBatchBytes; });
      // Takes all gathered lines without copying. `batch` is empty here, and its buffer goes to
      // pending_ for reuse.
      batch.swap(pending_);
      const bool last = done_;
      // Writing happens unlocked, so a slow terminal holds up this thread and not the callers of
      // Write.
      lock.unlock();
      if (!batch.empty()) {
        std::fwrite(batch.data(), 1, batch.size(), stdout);
        std::fflush(stdout);
        batch.clear();
      }
      lock.lock();
      // Lines may have arrived during the unlocked write. In that case the loop goes round once
      // more, and done_ makes the wait return immediately.
      if (last && pending_.empty()) return;
    }
  }

  // The size that wakes the writer early, not a cap: pending_ can grow past it while a write is
  // under way.
  static constexpr size_t kBatchBytes = 256 * 1024;
  const bool flushEachLine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  tw::server::ServerOptions options;
  options.port = 8787;
  options.configsPath = TW_SERVER_DEFAULT_CONFIGS;
  std::string db = "tilewright-orders.db";
  std::string keyFile;
  long connections = tw::server::OrderStore::kDefaultConnections;
  bool flushEachLine = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tilewright-server %s\n", TW_SERVER_VERSION);
      return 0;
    }
    if (arg == "--log-flush") {
      flushEachLine = true;
      continue;
    }
    // Tested before the value is taken, so a mistyped last option is reported as unknown rather
    // than as lacking a value. A new option that takes a value needs an entry here and a branch
    // below.
    const bool known = arg == "--port" || arg == "--bind" || arg == "--configs" || arg == "--db" ||
                       arg == "--store-key-file" || arg == "--db-connections" || arg == "--threads" ||
                       arg == "--max-connections-per-address" || arg == "--request-timeout" || arg == "--web";
    if (!known) return Fault("unknown option " + arg);
    if (i + 1 >= argc) return Fault(arg + " needs a value");
    // The next argument is taken whatever it looks like: "--db --web" names a database "--web".
    const std::string v = argv[++i];
    long n = 0;
    if (arg == "--port") {
      if (!ParseInt(v, 0, 65535, &n)) return Fault("--port " + v + ": not a port (0 to 65535)");
      options.port = static_cast<int>(n);
    } else if (arg == "--db-connections") {
      if (!ParseInt(v, 1, 1000, &n)) return Fault("--db-connections " + v + ": not a count from 1 to 1000");
      connections = n;
    } else if (arg == "--threads") {
      if (!ParseInt(v, 1, 4096, &n)) return Fault("--threads " + v + ": not a count from 1 to 4096");
      options.threads = static_cast<int>(n);
    } else if (arg == "--max-connections-per-address") {
      if (!ParseInt(v, 1, 100000, &n)) return Fault(arg + " " + v + ": not a count from 1 to 100000");
      options.maxConnectionsPerAddress = static_cast<int>(n);
    } else if (arg == "--request-timeout") {
      if (!ParseInt(v, 1, 3600, &n)) return Fault(arg + " " + v + ": not a number of seconds from 1 to 3600");
      options.requestTimeout = std::chrono::seconds(n);
    } else if (v.empty()) {
      return Fault(arg + " needs a value");
    } else if (arg == "--bind") {
      options.bind = v;
    } else if (arg == "--configs") {
      options.configsPath = v;
    } else if (arg == "--db") {
      db = v;
    } else if (arg == "--web") {
      options.webDir = v;
    } else {
      // What is left is --store-key-file. A name added to the list above without its own branch
      // would end up here too.
      keyFile = v;
    }
  }

  std::string error;
  // Comes before the store is opened, so a bad configuration file stops the start before any
  // database is touched.
  if (!tw::server::LoadConfigs(options.configsPath, &error)) {
    std::fprintf(stderr, "tilewright-server: %s\n", error.c_str());
    return 1;
  }
  // The receipt signing key: a file (first line) or the environment, never the command line, which
  // every user of the machine can read.
  if (!keyFile.empty()) {
    std::ifstream in(keyFile);
    // getline strips the newline, so the key is exactly the first line. An empty first line is a
    // failure, even with the environment variable set.
    if (!in || !std::getline(in, options.storeKey) || options.storeKey.empty()) {
      std::fprintf(stderr, "tilewright-server: cannot read a key from %s\n", keyFile.c_str());
      return 1;
    }
  } else if (const char* env = std::getenv("TILEWRIGHT_STORE_KEY")) {
    options.storeKey = env;
  }
  if (options.storeKey.empty())
    std::fprintf(stderr,
                 "tilewright-server: no receipt key (--store-key-file or TILEWRIGHT_STORE_KEY): "
                 "every order is refused\n");
  // One descriptor per client connection: take all that the system allows this process.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // Raises the soft limit to the hard one, which needs no privilege. If it fails, the server
    // runs on with the old limit.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::shared_ptr<tw::server::OrderStore> orders =
      tw::server::OrderStore::Open(db, &error, static_cast<int>(connections));
  if (!orders) {
    std::fprintf(stderr, "tilewright-server: %s\n", error.c_str());
    return 1;
  }
  options.orders = orders;
  auto logWriter = std::make_shared<LogWriter>(flushEachLine);
  // The callback owns a share of the writer, so the writer lives as long as any copy of the
  // callback.
  options.log = [logWriter](const std::string& line) { logWriter->Write(line); };

  // Signals are taken by sigwait below, not by whichever thread they happen to hit.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tw::server::ConfigServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "tilewright-server: %s\n", server.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "tilewright-server: orders in %s\n", orders->Describe().c_str());
  // With --port 0 the option does not hold the real port, so the server is asked for it.
  logWriter->Write("listening on " + options.bind + ":" + std::to_string(server.Port()));

  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();  // finishes the requests under way
  return 0;
}
