// The game's pop-ups by type. A pop-up's controller names its template and its animation:
//   static constexpr const char* kPopUp = "GamePause";
//   static constexpr PopShowType kPopShow = PopShowType::Card;
// (a controller whose template depends on a setting answers `static std::string PopUpName()`
// instead), and its screen's header declares the show and close operations beside it, which open it
// through Show<T>() and Close<T>().
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class PopUpManager : public BasePopUpManager {
 public:
  static constexpr const char* kTypeName = "PopUpManager";

  // The template pop-up T opens from: a variant chosen for the run, else the controller's own.
  template <typename T>
  static std::string PopUpNameOf() {
    if constexpr (requires { T::PopUpName(); }) {
      return T::PopUpName();
    } else {
      PopUpManager* pm = instance();
      if (pm)
        if (auto it = pm->variants_.find(T::kPopUp); it != pm->variants_.end()) return it->second;
      return T::kPopUp;
    }
  }
  // From now until the end of the run, pop-up T opens from template `name` (a remote variant).
  template <typename T>
  static void UseTemplate(const std::string& name) {
    if (PopUpManager* pm = instance()) pm->variants_[T::kPopUp] = name;
  }

  // Opens pop-up T with its animation; answers its controller, or null when it cannot be made.
  template <typename T>
  static T* Show() {
    PopUpManager* pm = instance();
    if (!pm) return nullptr;
    return T::kPopShow == PopShowType::Card ? pm->ShowCardOf<T>(PopUpNameOf<T>())
                                            : pm->ShowFadeOf<T>(PopUpNameOf<T>());
  }
  // Closes the first open pop-up of T's template. A card closed with noCover leaves the dimming
  // cover as it is (another card takes its place at once).
  template <typename T>
  static void Close(bool noCover = false) {
    PopUpManager* pm = instance();
    if (!pm) return;
    const std::string name = PopUpNameOf<T>();
    if (T::kPopShow == PopShowType::Card)
      pm->CloseCardNoCover(name, noCover);
    else
      pm->CloseFade(name);
  }

  // The view of the first open pop-up of T's template, or null.
  template <typename T>
  static Node* FindOpen() {
    PopUpManager* pm = instance();
    return pm ? pm->FindOpen(PopUpNameOf<T>()) : nullptr;
  }
  using BasePopUpManager::FindOpen;

  // Coins paid on a screen fly from `from` to the wallet on the home header; nothing flies when the
  // header is not on screen (inside a level).
  void CollectCoinsToWallet(Node* from, int32_t amount);
  Node* WalletTarget() const;

 private:
  std::map<std::string, std::string> variants_;
};

}  // namespace tw
