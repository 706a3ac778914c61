// The map screen: every map with its flower, star total and lock, and the marker on the player's map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/scheduler.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class EachMapUI : public Behaviour {
 public:
  int32_t mapID = 0;
  NodeRef mapName;
  NodeRef starText;
  NodeRef currentMark;
  NodeRef lockObj;
  NodeRef unlockObj;
  NodeRef lockBtn;
  Color unlockTextColor;
  Color lockTextColor;

  void Bind(Binder& b) override;
  void Awake() override;
  // Number, name, flower and colours of map `id`.
  void SetUpMap(int32_t id);
  void SetIsUnlock(bool isUnlock);
  void PressMap();
  void PressLockBtn();
  bool unlocked() const { return unlocked_; }

 private:
  NodeRef flower_, halo_, number_, background_;
  bool unlocked_ = false;
};

class MapUI : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Map";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr const char* kEachMapTemplate = "EachMap";
  static constexpr float kMarkerDelay = 0.2f;
  static constexpr float kMarkerMove = 1.0f;

  NodeRef currentLevelNameText;
  NodeRef allStarText;
  std::vector<NodeRef> maps;  // the EachMapUI entries, map 1 first; built in Awake
  NodeRef markObj;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void PressNowLevelList();
  void PressClose();
  void PressSkin();
  EachMapUI* Map(int index) const;
  // Whether the marker is on its way to the newly reached map.
  bool markerMoving() const { return markerTimer_.Active() || markerMoving_; }

 private:
  void BuildMaps();
  // Marker position (in the list content's space) on a map entry's mark point.
  Vec2 MarkPointOf(const EachMapUI* entry) const;
  void ScrollToMap(int index);

  NodeRef list_, content_, nowBtn_, closeBtn_, skinBtn_;
  TimerHandle markerTimer_;
  bool markerMoving_ = false;
};

// The picture ("emoji/…") and card colour of map `mapID`; empty and white outside 1..21.
std::string MapFlowerSprite(int32_t mapID);
Color MapCardColor(int32_t mapID);

// The controllers of the map screens, and the level list's set-up slot of the pop-up manager.
void RegisterMapControllers();

// Opening and closing its pop-ups.
void ShowMap();
void CloseMap();

}  // namespace tw
