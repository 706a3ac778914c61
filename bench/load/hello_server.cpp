// tilewright-hello: the HTTP library's hello-world with its default settings but for TCP_NODELAY, the
// reference the server's figures are read against (bench/server_load.sh). Prints "listening on
// 127.0.0.1:PORT".
#include <httplib.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::puts(
        "usage: tilewright-hello [PORT]   (0 or none: a free port); GET /hello answers \"Hello World!\"");
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--version") {
    std::puts("tilewright-hello 1");
    return 0;
  }
  httplib::Server server;
  // Replies in one go, as the server under test sends them: otherwise the library's two writes
  // per reply wait on the client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Hello World!", "text/plain");
  });
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 0;
  const int port = wanted > 0 ? (server.bind_to_port("127.0.0.1", wanted) ? wanted : -1)
                              : server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "tilewright-hello: cannot listen\n");
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
