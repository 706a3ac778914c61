// Backgrounds and tile skins: their pictures, the player's choices and the backgrounds unlocked by
// advertisement, with the notices when a choice changes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/singleton.h"

namespace tw {

class ThemeManager : public Singleton<ThemeManager> {
 public:
  // Background i (0-20) belongs to map i + 1; 21 is the default; 21 + k goes with tile skin k.
  static constexpr int32_t kMapSkinCount = 21;
  static constexpr int32_t kDefaultSkin = 21;

  std::vector<std::string> skins;           // backgrounds, by background number
  std::vector<std::string> skinListSprite;  // their pictures in the skin list
  std::vector<std::string> skinsThumb;      // previews in the new-theme card, by map number
  int32_t currentSkinIndex = kDefaultSkin;
  static inline Event<> OnSkinUpdated;
  std::vector<int32_t> unlockedSkinIndex;
  static constexpr const char* unlockSkinKey = "Unlock-Skin-Key";
  static constexpr const char* NoFirstSkinKey = "NoFirstSkinKey";
  std::vector<std::string> chessSpriteThume;
  std::vector<std::string> chessSprite1, chessSprite2, chessSprite3, chessSprite4, chessSprite5, chessSprite6,
      chessSprite7, chessSprite8, chessSprite9;
  static constexpr const char* chessSkinKey = "now-chess-skin-key";
  std::vector<std::vector<std::string>> allChessSprite;
  int32_t currentChessSkinIndex = 0;
  static inline Event<> OnChessSkinUpdated;

  ThemeManager();

  void Init();
  void InitSkin();
  void InitChess();

  const std::string& CurrentSkin() const;
  const std::string& CurrentPlayUISkin() const;
  const std::vector<std::string>& CurrentChessSkin() const;

  void ChooseSkin(int32_t index);
  void ChooseChessSkin(int32_t index);
  void UnlockSkin(int32_t index);
  bool IsSkinUnlock(int32_t index) const;

  int32_t SkinCount() const { return static_cast<int32_t>(skins.size()); }
  int32_t ChessSkinCount() const { return static_cast<int32_t>(allChessSprite.size()); }

 private:
  bool inited_ = false;
  void EnsureInit() const;
};

}  // namespace tw
