// What the player's looks (avatars, themes) ask of the maps, which sit above them: the map manager
// registers itself here while it lives.
#pragma once
#include <cstdint>

namespace tw {

class MapProgress {
 public:
  virtual ~MapProgress() = default;
  virtual int32_t AllStarCount() const = 0;
  virtual bool IsMapUnlock(int mapIndex) const = 0;

  // The registered one, or null (nothing is unlocked by stars then).
  static const MapProgress* Current() { return Slot(); }
  static void Register(const MapProgress* p) { Slot() = p; }
  static void Unregister(const MapProgress* p) {
    if (Slot() == p) Slot() = nullptr;
  }

 private:
  static const MapProgress*& Slot() {
    static const MapProgress* current = nullptr;
    return current;
  }
};

}  // namespace tw
