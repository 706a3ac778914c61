// The battle pass page: a row of step cells along a trophy track, the reached part lit and the rest
// under a shadow, the player's trophy badge at the reached end, the season time left and the rank.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modes/battle_pass_manager.h"
#include "platform/scene.h"
#include "platform/scene_singleton.h"

namespace tw {

class BattlePassCell : public Behaviour {
 public:
  NodeRef progress1, progress2, targetText, contentBg, finishImg, rotaImg, contentIcon, contentText,
      nextTitle;
  Color contentNormalSprite = Color::Rgb(0xFFFFFF), contentRewardSprite = Color::Rgb(0xFFE08A);
  NodeRef firstProgress1, firstProgress2, lastProgress1, lastProgress2;
  std::optional<BattlePassModel> currentModel;
  bool canReward = false;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithModel(const BattlePassModel& passModel, float progressV);
  void SetAsFirst();
  void SetAsLast();
  void PressGetReward();
};

class BattlePassUI : public ScreenSingleton<BattlePassUI> {
 public:
  NodeRef contentT;
  std::string passCellPrefab = "BattlePassCell";
  NodeRef lineShadow, lineT, myTrophyObj, myTrophyText, leftTimeText, rankText;
  std::vector<NodeRef> cells;
  float cellW = 0;
  float shadowW = 0;
  // Where the track begins inside the row (the row's left padding), in row units.
  float trackInset = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;

  void Refresh();
  void ResetSeason();
  void CountDown();
  void RankChange();
  // Brings the reached end of the track into view.
  void ScrollToReached();
  BattlePassCell* Cell(size_t index) const;
  // The reached length of the track in cells (sum of the steps' progress) after the last Refresh.
  float reached() const { return reached_; }

 private:
  void ShowRank();
  float reached_ = 0;
};

}  // namespace tw
