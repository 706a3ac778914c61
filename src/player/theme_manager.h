// Tile skins: the pictures that stand for the tile kinds, and the notice when the skin changes.
#pragma once
#include <string>
#include <vector>

#include "platform/singleton.h"
#include "platform/event.h"

namespace tw {

class ThemeManager : public Singleton<ThemeManager> {
 public:
  static inline Event<> OnChessSkinUpdated;
  static inline Event<> OnSkinUpdated;

  // Sprite names of the current tile skin, in skin order.
  const std::vector<std::string>& CurrentChessSkin() const;
  // The level screen's background colour name for the current theme.
  std::string CurrentPlayUISkin() const { return "@background"; }
};

}  // namespace tw
