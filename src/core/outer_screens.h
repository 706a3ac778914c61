// The pop-ups that the level screen, the result screens and the modes open although they live on the
// floors above them (the result screens, the maps, the shops, the skin list). The module that owns
// each fills its entry in when it registers; an entry left empty opens nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace tw {

struct OuterScreens {
  // Each opens its pop-up and answers whether it is open afterwards.
  using Opener = std::function<bool()>;
  Opener levelSuccess, levelFailed, gamePause, map, adGridUI, freeCoins, piggyBank, boxPropShop, iapShop,
      skinList;
  std::function<bool(int32_t propType)> coinsShop;
  std::function<bool(int32_t mapID)> newTheme;

  static OuterScreens& Get() {
    static OuterScreens screens;
    return screens;
  }
  // Runs an entry: false when it is empty or opened nothing.
  template <typename... A>
  static bool Open(const std::function<bool(A...)>& opener, A... args) {
    return opener && opener(args...);
  }
};

}  // namespace tw
