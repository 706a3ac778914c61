// tilewright-server: the remote configuration from a JSON file and the order service (see README.md here).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "config_server.h"
#include "order_store.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tilewright-server [--port N] [--bind ADDRESS] [--configs FILE] [--db FILE|postgresql://...]\n"
               "                         [--store-key-file FILE] [--web DIR]\n"
               "  --web DIR   also serve the browser build in DIR (scripts/web.sh: build/web) at /\n");
  return 2;
}

bool ParsePort(const std::string& text, int* port) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tw::server::ServerOptions options;
  options.port = 8787;
  options.configsPath = TW_SERVER_DEFAULT_CONFIGS;
  std::string db = "tilewright-orders.db";
  std::string keyFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--port") {
      if (!value(&v) || !ParsePort(v, &options.port)) return Usage();
    } else if (arg == "--bind") {
      if (!value(&options.bind) || options.bind.empty()) return Usage();
    } else if (arg == "--configs") {
      if (!value(&options.configsPath) || options.configsPath.empty()) return Usage();
    } else if (arg == "--db") {
      if (!value(&db) || db.empty()) return Usage();
    } else if (arg == "--store-key-file") {
      if (!value(&keyFile) || keyFile.empty()) return Usage();
    } else if (arg == "--web") {
      if (!value(&options.webDir) || options.webDir.empty()) return Usage();
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else {
      return Usage();
    }
  }

  std::string error;
  if (!tw::server::LoadConfigs(options.configsPath, &error)) {
    std::fprintf(stderr, "tilewright-server: %s\n", error.c_str());
    return 1;
  }
  // The receipt signing key: a file (first line) or the environment, never the command line, which
  // every user of the machine can read.
  if (!keyFile.empty()) {
    std::ifstream in(keyFile);
    if (!in || !std::getline(in, options.storeKey) || options.storeKey.empty()) {
      std::fprintf(stderr, "tilewright-server: cannot read a key from %s\n", keyFile.c_str());
      return 1;
    }
  } else if (const char* env = std::getenv("TILEWRIGHT_STORE_KEY")) {
    options.storeKey = env;
  }
  if (options.storeKey.empty())
    std::fprintf(stderr, "tilewright-server: no receipt key (--store-key-file or TILEWRIGHT_STORE_KEY): "
                         "every order is refused\n");
  std::shared_ptr<tw::server::OrderStore> orders = tw::server::OrderStore::Open(db, &error);
  if (!orders) {
    std::fprintf(stderr, "tilewright-server: %s\n", error.c_str());
    return 1;
  }
  options.orders = orders;
  options.log = [](const std::string& line) { std::cout << line << std::endl; };

  // Signals are taken by sigwait below, not by whichever thread they happen to hit.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tw::server::ConfigServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "tilewright-server: cannot listen on %s:%d\n", options.bind.c_str(), options.port);
    return 1;
  }
  std::fprintf(stderr, "tilewright-server: orders in %s\n", orders->Describe().c_str());
  std::cout << "listening on " << options.bind << ":" << server.Port() << std::endl;

  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
