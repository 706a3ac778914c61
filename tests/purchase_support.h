// A purchase world for tests: a scratch data folder, the store sandbox set by its settings file, and
// the game's start-up order for the catalogue, the player record and the store.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config_server.h"
#include "net_test_support.h"
#include "order_store.h"
#include "platform/app_settings.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/resources.h"
#include "platform/sandbox/store_sandbox.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "services/event_manager.h"
#include "services/iap_config.h"
#include "services/qorv_purchaser.h"

namespace tw::testing {

class PurchaseWorld {
 public:
  explicit PurchaseWorld(const Json& sandbox = Json{{"purchase", "succeed"}}) {
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    Log::SetMinLevel(LogLevel::Error);                  // as the game runs; LogCapture reads the debug lines
    AppSettings::OverrideApiUrl("http://127.0.0.1:9");  // the discard port: refused at once
    EventManager::ClearSent();
    Sandbox(sandbox);
    SettingsStore::Open(folder.path + "/settings.db");
  }
  ~PurchaseWorld() {
    EventManager::ClearSent();
    Log::SetMinLevel(LogLevel::Info);
  }

  // The sandbox's settings file in the data folder (read again at every store call).
  void Sandbox(const Json& settings) {
    std::ofstream(folder.File(StoreSandbox::kSettingsFile)) << settings.dump();
  }

  // The game's start: catalogue, player record, then the store once the player is in.
  void Start() {
    IAPConfig::instance().Init();
    GameUserData::instance().Init();
    QORVPurchaser::instance().Init();
    Drain();
    ASSERT_NE(QORVBasePurchaser::m_StoreController, nullptr) << "the store never became ready";
  }
  // A new run on the same data folder; `beforeStart` sets up what the run's managers hold.
  void Restart(const std::function<void()>& beforeStart = {}) {
    Singletons::ResetAll();
    MainQueue::Drain();
    SettingsStore::Close();
    SettingsStore::Open(folder.path + "/settings.db");
    if (beforeStart) beforeStart();
    Start();
  }
  // Runs everything the store posted, and what that posted in turn.
  static void Drain() {
    while (MainQueue::Drain() > 0) {
    }
  }

  static int Coins() { return QORVCoinsManager::instance().currentCoins; }
  static const UserData& User() { return GameUserData::instance().data; }
  static std::vector<std::pair<std::string, Json>> Events() {
    std::vector<std::pair<std::string, Json>> out;
    // The ad sandbox's loads and the task reports go out beside the purchases; they are not the
    // purchase path's.
    for (const auto& e : EventManager::Sent())
      if (e.name.find("_ad_") == std::string::npos && e.name != "complete_task")
        out.emplace_back(e.name, e.params);
    return out;
  }
  static int OpenTransactions() {
    int n = 0;
    for (const auto& e : StoreSandbox::ReadLedger()) n += e.state != "finished";
    return n;
  }

  ScratchDataFolder folder;
};

// The order service on a free port, as the maker runs it: orders kept in the world's folder, receipts
// checked with the store sandbox's key, its log lines kept for the test.
class OrderServer {
 public:
  explicit OrderServer(const ScratchDataFolder& folder) {
    std::string error;
    orders = server::OrderStore::Open(folder.File("orders.db"), &error);
    EXPECT_TRUE(orders) << error;
    options.configsPath = std::string(TW_SOURCE_DATA_DIR) + "/../tools/server/configs.example.json";
    options.orders = orders;
    options.storeKey = AppSettings::Get(StoreSandbox::kSigningKeySetting);
    EXPECT_FALSE(options.storeKey.empty());
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    server_ = std::make_unique<server::ConfigServer>(options);
  }
  bool Start() { return orders && server_->Start(); }
  std::string BaseUrl() const { return server_->BaseUrl(); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::shared_ptr<server::OrderStore> orders;
  server::ServerOptions options;

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::unique_ptr<server::ConfigServer> server_;
};

}  // namespace tw::testing
