// Orders accepted per second by one order-service instance, 8 concurrent loopback clients, on
// SQLite and on PostgreSQL (TW_BENCH_POSTGRES_URL: a postgresql:// URL of a scratch database).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "config_server.h"
#include "order_store.h"
#include "platform/sandbox/store_sandbox.h"

namespace {

const std::string kKey = "bench-key";

struct Instance {
  std::filesystem::path dir;
  std::shared_ptr<tw::server::OrderStore> store;
  std::unique_ptr<tw::server::ConfigServer> server;
  std::string nonce;  // keeps transaction ids of different runs apart on a kept database
  ~Instance() {
    server.reset();
    store.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// One server per database kind for the whole run, started by the first thread that asks.
Instance* Get(const std::string& kind, std::string* error) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Instance>> instances;
  std::lock_guard lock(mutex);
  auto& slot = instances[kind];
  if (slot) return slot.get();
  auto inst = std::make_unique<Instance>();
  std::string db;
  if (kind == "postgres") {
    const char* url = std::getenv("TW_BENCH_POSTGRES_URL");
    if (!url || !*url) {
      *error = "TW_BENCH_POSTGRES_URL is not set";
      return nullptr;
    }
    db = url;
  } else {
    // On the build's disk, not a RAM disk: every accepted order is synced.
    std::string t = (std::filesystem::current_path() / "tw-orders-bench-XXXXXX").string();
    inst->dir = mkdtemp(t.data());
    db = (inst->dir / "orders.db").string();
  }
  inst->store = tw::server::OrderStore::Open(db, error, 8);
  if (!inst->store) return nullptr;
  tw::server::ServerOptions options;
  options.orders = inst->store;
  options.storeKey = kKey;
  inst->server = std::make_unique<tw::server::ConfigServer>(options);
  if (!inst->server->Start()) {
    *error = "cannot listen";
    return nullptr;
  }
  inst->nonce = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  slot = std::move(inst);
  return slot.get();
}

void BM_OrdersAccepted(benchmark::State& state, const char* kind) {
  std::string error;
  Instance* inst = Get(kind, &error);
  if (!inst) {
    state.SkipWithError(error.c_str());
    return;
  }
  static std::atomic<int64_t> next{0};
  httplib::Client client("127.0.0.1", inst->server->Port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as libcurl, the game's client, does
  int64_t refused = 0;
  for (auto _ : state) {
    const std::string txn = inst->nonce + "-" + std::to_string(next++);
    tw::StoreSandbox::LedgerEntry e{txn, "com.example.tilewright.vipweek", tw::ProductType::Subscription,
                                    1700000000, "finished"};
    httplib::Params form{{"token", tw::StoreSandbox::MakeSignedToken(e, kKey)},
                         {"order_id", txn},
                         {"product_id", e.productID},
                         {"device_id", "BENCH"}};
    auto res = client.Post("/v1/android-orders", form);
    if (!res || res->status != 200) ++refused;
  }
  state.counters["orders/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["refused"] = static_cast<double>(refused);
}

// The same loopback round trip without a database: what the HTTP layer alone allows.
void BM_HealthzBaseline(benchmark::State& state) {
  std::string error;
  Instance* inst = Get("sqlite", &error);
  if (!inst) {
    state.SkipWithError(error.c_str());
    return;
  }
  httplib::Client client("127.0.0.1", inst->server->Port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as libcurl, the game's client, does
  for (auto _ : state) benchmark::DoNotOptimize(client.Get("/healthz"));
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HealthzBaseline)->Threads(8)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(BM_OrdersAccepted, sqlite, "sqlite")->Threads(8)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(BM_OrdersAccepted, postgres, "postgres")->Threads(8)->UseRealTime()->MinTime(3);

}  // namespace
