// A settings change and a save of the player record, as median and 99th percentile per call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/record_file.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "player/game_user_data.h"

namespace {

struct TempData {
  std::filesystem::path dir;
  TempData() {
    // The persistent folder of a real run lives on the same disk as the build, not in a RAM disk.
    std::filesystem::path base = std::filesystem::current_path();
    std::string t = (base / "tw-bench-XXXXXX").string();
    dir = mkdtemp(t.data());
    tw::Resources::SetPersistentDataPath(dir.string());
    tw::SettingsStore::Close();
  }
  ~TempData() {
    tw::SettingsStore::Close();
    tw::Singletons::ResetAll();
    std::filesystem::remove_all(dir);
  }
};

// Times each call on its own and reports the median and the 99th percentile in microseconds.
template <typename F>
void PerCall(benchmark::State& state, F&& call) {
  std::vector<double> us;
  us.reserve(4096);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    call();
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * (us.size() - 1) + 0.5))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
}

void BM_SettingsSetInt(benchmark::State& state) {
  TempData data;
  int v = 0;
  PerCall(state, [&] { tw::SettingsStore::SetInt("LOCALKEY_COINS", ++v); });
}
BENCHMARK(BM_SettingsSetInt)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SettingsGetInt(benchmark::State& state) {
  TempData data;
  tw::SettingsStore::SetInt("LOCALKEY_COINS", 5);
  PerCall(state, [&] { benchmark::DoNotOptimize(tw::SettingsStore::GetInt("LOCALKEY_COINS")); });
}
BENCHMARK(BM_SettingsGetInt)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_UserRecordSave(benchmark::State& state) {
  TempData data;
  auto& user = tw::GameUserData::instance();
  user.Init();
  PerCall(state, [&] { user.AddTicket(1); });  // one change: the whole record rewritten and synced
}
BENCHMARK(BM_UserRecordSave)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The codec alone, without the disk.
void BM_UserRecordEncodeDecode(benchmark::State& state) {
  tw::UserData u;
  u.installVersion = "1.5.0";
  u.myInfo.Name = "Player 1";
  PerCall(state, [&] {
    std::string bytes = tw::RecordFile::Encode(u);
    tw::UserData back;
    benchmark::DoNotOptimize(tw::RecordFile::Decode(bytes, back));
  });
}
BENCHMARK(BM_UserRecordEncodeDecode)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
