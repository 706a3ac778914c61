// The wallet's operations over its three settings keys.
#include "player/qorv_coins_manager.h"

#include <algorithm>
#include <climits>

#include "platform/settings_store.h"
#include "player/task_manager.h"

namespace tw {
namespace {
int32_t SatAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}
}  // namespace

void QORVCoinsManager::Reset() {
  currentCoins = SettingsStore::GetInt(LOCALKEY_COINS, 0);
  totalCoins = SettingsStore::GetInt(LOCALKEY_TOTAL_COINS, currentCoins);
  piggyBankCount = SettingsStore::GetInt(LOCALKEY_PIGGYBANK_COINS, 0);
}

void QORVCoinsManager::AddCoins(int32_t amount) {
  // Balance and total in one commit: a kill between two would leave the total short for good.
  // Listeners still run between the two, seeing the old total.
  SettingsStore::Batch([&] {
    currentCoins = SatAdd(currentCoins, amount);
    SettingsStore::SetInt(LOCALKEY_COINS, currentCoins);
    CoinsUpdated.Raise(currentCoins);
    totalCoins = SatAdd(totalCoins, amount);
    SettingsStore::SetInt(LOCALKEY_TOTAL_COINS, totalCoins);
  });
  TaskManager::FinishTask(5, amount);
}

void QORVCoinsManager::RemoveCoins(int32_t amount) {
  currentCoins = SatAdd(currentCoins, -int64_t{amount});
  SettingsStore::SetInt(LOCALKEY_COINS, currentCoins);
  CoinsUpdated.Raise(currentCoins);
}

void QORVCoinsManager::AddPiggyBank(int32_t amount) {
  piggyBankCount = std::min(kPiggyBankMaxCoins, SatAdd(piggyBankCount, amount));
  SettingsStore::SetInt(LOCALKEY_PIGGYBANK_COINS, piggyBankCount);
  PiggyBankCountUpdated.Raise(piggyBankCount);
}

void QORVCoinsManager::AddAndClearPiggyBank() {
  // The pot is paid and emptied in one commit, so that a kill never pays it twice.
  SettingsStore::Batch([&] {
    AddCoins(piggyBankCount);
    ClearPiggyBank();
  });
}

void QORVCoinsManager::TakeFromPiggyBank(int32_t amount) {
  if (amount >= piggyBankCount) {
    ClearPiggyBank();
    return;
  }
  piggyBankCount = SatAdd(piggyBankCount, -int64_t{amount});
  SettingsStore::SetInt(LOCALKEY_PIGGYBANK_COINS, piggyBankCount);
  PiggyBankCountUpdated.Raise(piggyBankCount);
}

void QORVCoinsManager::ClearPiggyBank() {
  piggyBankCount = 0;
  SettingsStore::DeleteKey(LOCALKEY_PIGGYBANK_COINS);
  PiggyBankCountUpdated.Raise(0);
}

}  // namespace tw
