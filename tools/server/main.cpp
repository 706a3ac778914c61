// tilewright-server: serves the remote configuration from a JSON file (see README.md here).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config_server.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tilewright-server [--port N] [--bind ADDRESS] [--configs FILE]\n");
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
  std::cout << "listening on " << options.bind << ":" << server.Port() << std::endl;

  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
