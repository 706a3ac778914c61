// Test support for network code: a loopback HTTP server on a free port, a scratch data folder, and
// draining the main queue until an asynchronous answer has arrived.
#pragma once
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/app_settings.h"
#include "platform/device.h"
#include "platform/main_queue.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/singleton.h"

namespace tw::testing {

// Runs the main queue until `done` holds or `limit` passes; answers `done()`. Waits 1 ms between
// empty drains while a real socket is busy elsewhere.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (MainQueue::Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An httplib server on 127.0.0.1 and a free port, serving from its own thread.
class LoopbackServer {
 public:
  LoopbackServer() {
    server.set_keep_alive_max_count(1);  // no idle connection holds up Stop()
  }
  ~LoopbackServer() { Stop(); }

  bool Start() {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
    thread = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
  }
  void Stop() {
    Release();
    if (thread.joinable()) {
      server.stop();
      thread.join();
    }
  }
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // Handlers that must outlast the client's time-out wait here until the test lets them go.
  void HoldUntilReleased() {
    std::unique_lock lock(mutex_);
    released_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

  httplib::Server server;
  int port = 0;

 private:
  std::thread thread;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

// A fresh persistent data folder with fresh settings, app settings, device facts and managers.
class ScratchDataFolder {
 public:
  ScratchDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tw-net-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string();
    Singletons::ResetAll();
    SettingsStore::Close();
    // The shipped data, whatever folder the test before pointed the game at.
    Resources::SetDataDir(TW_SOURCE_DATA_DIR);
    Resources::SetPersistentDataPath(path);
    AppSettings::ResetForTests();
    Device::ResetForTests();
    MainQueue::Drain();
  }
  ~ScratchDataFolder() {
    Singletons::ResetAll();
    MainQueue::Drain();
    SettingsStore::Close();
    AppSettings::ResetForTests();
    Device::ResetForTests();
    Resources::SetPersistentDataPath("");  // back to the lazily chosen default
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path File(const std::string& name) const { return std::filesystem::path(path) / name; }

  std::string path;
};

}  // namespace tw::testing
