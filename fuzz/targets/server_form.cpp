// The order routes' form: a POST to /v1/iap-orders or /v1/android-orders (the first byte picks which)
// whose body is the rest, as the server meets it after the socket: the HTTP request's parsing (form
// fields, their escapes), the route's field checks, the receipt check and the order store.
// Properties: nothing the sanitizers catch; every request gets one reply, a JSON object with one of
// the order codes, and the status that goes with that code.
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "order_service.h"
#include "order_store.h"

namespace {

// The server's own request handling over a buffer instead of a socket.
struct BufferServer : httplib::Server {
  using httplib::Server::process_request;
};

BufferServer* gServer;

const std::map<int, int> kStatusOf = {{0, 200},    {1001, 400}, {1002, 400}, {1003, 403}, {1004, 403},
                                      {1005, 409}, {1006, 400}, {1500, 503}, {1503, 503}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gServer = new BufferServer;
  tw::server::ServerOptions options;
  std::string error;
  // The server's own store, on a database in memory: no disk time per accepted order.
  options.orders = tw::server::OrderStore::Open(":memory:", &error);
  if (!options.orders) {
    std::fprintf(stderr, "fuzz: no order store: %s\n", error.c_str());
    std::abort();
  }
  options.storeKey = "fuzz-signing-key";
  gServer->set_payload_max_length(options.maxBodyBytes);
  tw::server::RegisterOrderRoutes(*gServer, options, [](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::string request = std::string("POST ") +
                              (bytes[0] & 1 ? "/v1/android-orders" : "/v1/iap-orders") +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  httplib::detail::BufferStream stream;
  stream.write(request.data(), request.size());
  bool closed = false;
  gServer->process_request(stream, true, closed, nullptr);

  const std::string reply = stream.get_buffer().substr(request.size());
  TW_FUZZ_CHECK(reply.rfind("HTTP/1.1 ", 0) == 0);
  const int status = std::atoi(reply.c_str() + 9);
  const size_t split = reply.find("\r\n\r\n");
  TW_FUZZ_CHECK(split != std::string::npos);
  nlohmann::json answer = nlohmann::json::parse(reply.substr(split + 4), nullptr, false);
  TW_FUZZ_CHECK(answer.is_object() && answer.contains("code") && answer["code"].is_number_integer());
  auto it = kStatusOf.find(answer["code"].get<int>());
  TW_FUZZ_CHECK(it != kStatusOf.end() && it->second == status);
  return 0;
}
