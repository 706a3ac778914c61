// The coin wallet: balance, coins ever earned and the piggy-bank pot, each in its settings key.
#pragma once
#include <cstdint>

#include "platform/event.h"
#include "platform/singleton.h"

namespace tw {

class QORVCoinsManager : public Singleton<QORVCoinsManager> {
 public:
  static constexpr const char* LOCALKEY_COINS = "LOCALKEY_COINS";
  static constexpr const char* LOCALKEY_TOTAL_COINS = "LOCALKEY_TOTAL_COINS";
  static constexpr const char* LOCALKEY_PIGGYBANK_COINS = "LOCALKEY_PIGGYBANK_COINS";
  static constexpr int32_t kPiggyBankMaxCoins = 1500;  // the pot holds at most this many

  // The new balance / the new pot; handlers run before the changing call returns.
  static inline Event<int32_t> CoinsUpdated;
  static inline Event<int32_t> PiggyBankCountUpdated;

  int32_t currentCoins = 0;
  int32_t totalCoins = 0;
  int32_t piggyBankCount = 0;

  QORVCoinsManager() { Reset(); }

  int32_t Coins() const { return currentCoins; }

  // Reloads all three from the settings store.
  void Reset();
  // Adds to the balance, raises CoinsUpdated, adds to the total (both stored in one commit), then
  // reports task 5.
  void AddCoins(int32_t amount);
  // The caller compares the balance with the price first.
  void RemoveCoins(int32_t amount);
  // Fills the pot up to kPiggyBankMaxCoins; the rest is lost.
  void AddPiggyBank(int32_t amount);
  // Pays the pot into the balance and empties it (stored together).
  void AddAndClearPiggyBank();
  // Empties the pot without paying it out (a purchase that paid it already).
  void ClearPiggyBank();
  // Takes coins out of the pot without paying them out (a purchase paid them already).
  void TakeFromPiggyBank(int32_t amount);
};

}  // namespace tw
