// The skin list (tile skins and backgrounds), the card that unlocks a background for a rewarded
// video, and the new map's background offer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

// Decides which ThemeManager call a row's press makes: chess rows pick a tile skin and ignore
// locks, skin rows pick a background.
enum class SkinType : int32_t { skin = 0, chess = 1 };

class SkinListItem : public Behaviour {
 public:
  // Theme index plus one; 0 means SetUp has not run yet.
  int32_t mapID = 0;
  NodeRef skinImage;
  NodeRef selectedBg;
  NodeRef lockedImg;
  NodeRef skinText;
  // Set by SkinList::RefreshUI for each row it draws.
  SkinType currentType = SkinType::skin;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetUp(int32_t level);
  void PressSkin();
};

class SkinList : public ScreenSingleton<SkinList> {
 public:
  static constexpr const char* kPopUp = "SkinList";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  // Template name used for the rows of both tabs.
  std::string skinPrefab = "SkinListItem";
  NodeRef chessLayoutGroup;
  NodeRef bgLayoutGroup;
  // Both row vectors run parallel to ThemeManager's sprite arrays: element i is theme index i,
  // whatever its place on screen.
  std::vector<NodeRef> chessSkins;
  std::vector<NodeRef> skins;
  NodeRef chessView;
  NodeRef bgView;
  NodeRef chessButton;
  NodeRef bgButton;
  // Despite their names, these two hold style colour names, which Tab passes to
  // Templates::StyleColor for the active and the inactive tab button.
  std::string tabBgSprite = "accent";
  std::string tabGrayBgSprite = "inkSoft";

  void Bind(Binder& b) override;
  void Awake() override;
  void RefreshUI();
  void PressChessBtn();
  void PressBgBtn();
  void OnDestroy() override;
  void PressClose();
  SkinListItem* ChessItem(size_t i) const;
  SkinListItem* BgItem(size_t i) const;

 private:
  NodeRef closeBtn_;
  void Tab(bool chess);
};

class UnlockSkinUI : public Behaviour {
 public:
  // The pop-up name differs from the controller name, UnlockSkinUI, under which the class is
  // registered.
  static constexpr const char* kPopUp = "UnlockSkin";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef mainImg;
  // Counts from 1; PressUnlock subtracts 1 for the theme index.
  int32_t mapID = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithMapID(int32_t id);
  void PressUnlock();
  void PressClose();

 private:
  NodeRef unlockBtn_, closeBtn_;
};

class NewTheme : public Behaviour {
 public:
  static constexpr const char* kPopUp = "NewTheme";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef skinImage;
  NodeRef cancelButton;
  NodeRef applyButton;
  // Kept for PressApply, which chooses skin currentMapID - 1.
  int32_t currentMapID = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithMapID(int32_t mapID);
  void PressApply();
  void PressClose();
  void HiddenButtons();

 private:
  NodeRef closeBtn_, note_;
};

void RegisterSkinControllers();

// Opening and closing its pop-ups.
void ShowSkinList();
// Also what the list's own close button calls, through PressClose.
void CloseSkinList();
void ShowNewTheme(int32_t mapID);
void CloseNewTheme();
void ShowUnlockSkin(int32_t mapID);
void CloseUnlockSkin();

}  // namespace tw
