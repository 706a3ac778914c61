// The home page: the Play button with the current level and map, the entries to shop, gift, maps, party,
// skins, sign-in and settings, and the help cover that points at the map button.
#pragma once
#include "platform/scene_singleton.h"
#include "shell/ui/home_ports.h"

namespace tw {

class HomeUI : public HomePage {
 public:
  static HomeUI* Find() { return SceneRegistry::Find<HomeUI>(); }
  static constexpr const char* kTypeName = "HomeUI";
  // Shown on the level line once the last level of the table has been won.
  static constexpr const char* kAllLevelsDoneKey = "All levels done! Replay any level on the map.";

  NodeRef bg;
  NodeRef levelText;
  NodeRef mapName;
  NodeRef mapFlower;  // the current map's flower, as on the map screen
  NodeRef giftBtn;
  NodeRef partyDot;
  NodeRef PartyLock;
  NodeRef fbBindBtn;
  NodeRef mapBtn;
  NodeRef shopBtn;
  NodeRef skinBtn;
  NodeRef settingsBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  // The level counters are read after the pages are built: draw again before the first frame.
  void Start() override { RefreshUI(); }
  void OnEnable() override { RefreshUI(); }
  void OnDestroy() override { UnregisterSingleton(); }

  void RefreshUI();
  void OnSkinUpdate();
  void ShowHelp() override;
  // Every level of the table is won: the page offers replays instead of a next level.
  static bool AllLevelsDone();

  void PressPlay();
  void PressShop();
  void PressGift();
  void PressMap();
  void PressParty();
  void PressFbBind();
  void PressSkin();
  void PressSettings();
};

}  // namespace tw
