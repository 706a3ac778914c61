// A map's level list: one button per level, locked beyond the highest level reached, with its stars.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "progression/maps/map_manager.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class LevelBtn : public Behaviour {
 public:
  NodeRef lockedUI;
  NodeRef unlockedUI;
  NodeRef levelText;
  NodeRef star1, star2, star3;
  int32_t levelID = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetUp(const GameLevelDifficultyData& data);
  void PressPlay();
  bool locked() const { return locked_; }

 private:
  NodeRef current_;  // the highlight of the highest level reached
  bool locked_ = true;
  bool pressed_ = false;
};

class LevelList : public Behaviour {
 public:
  static constexpr const char* kPopUp = "LevelList";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef levelProgress;
  NodeRef levelList;
  std::string levelBtnPrefab = "LevelBtn";
  int32_t mapID = 0;
  std::vector<NodeRef> levelBtns;  // the LevelBtn entries under levelList, in table order

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithMapID(int32_t id);
  void RefreshUI();
  void PressClose();
  LevelBtn* Btn(size_t index) const;

 private:
  NodeRef title_, closeBtn_, flower_;
};

// Opening and closing its pop-ups.
void ShowLevelList(int32_t mapID);
void CloseLevelList();

}  // namespace tw
