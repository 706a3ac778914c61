// The common reward pop-up (a reward, a party reward that can be doubled for a video, the sign-in
// reward) and the notice that a mode has opened.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/scene.h"
#include "player/game_user_data.h"
#include "player/user_data.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class CollectAnima;

class CommonRewardCell : public Behaviour {
 public:
  NodeRef icon;
  NodeRef countText;

  void Bind(Binder& b) override;
  void Setup(const std::string& sprite, int32_t count);
};

class CommonRewardUI : public Behaviour {
 public:
  static constexpr const char* kPopUp = "CommonReward";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  NodeRef contentT;                             // where the cells go
  std::string cellPrefab = "CommonRewardCell";  // the cell template
  std::function<void()> callBack;               // run after collecting (party rewards)
  NodeRef collectBtn, collectBtnX2, collectBtn2;
  CollectAnima* collectAnima = nullptr;
  std::optional<CommonRewardModel> currentModel;
  bool isFB = false;
  bool showing = false;  // collecting has started
  // The caller paid the goods before showing them (a claimed task, stored against a quit before the
  // collect): collecting only plays their flight.
  bool alreadyGranted = false;
  std::string grantId;  // where the goods were paid (party rewards), for the video's doubling

  static constexpr int32_t kFBAvatar = GameUserData::kBindRewardAttire;
  static constexpr int32_t kFBCoins = GameUserData::kBindRewardCoins;

  void Bind(Binder& b) override;
  void Awake() override;

  void Setup(const CommonRewardModel& rewardModel);
  void SetupParty(const CommonRewardModel& rewardModel);
  void RewardFB();
  void PressCollect();
  void PressCollectX2();
  size_t cellCount() const;

 private:
  void AddCell(const std::string& sprite, int32_t count);
  void ClearCells();
  void Finish(int32_t coins);
};

class CommonUnlockUI : public Behaviour {
 public:
  static constexpr const char* kPopUp = "CommonUnlock";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  enum class UnlockType : int32_t { battle = 0, quick = 1, luck = 2 };

  NodeRef icon, title;
  std::string pkSprite = "emoji/2694", quickSprite = "emoji/26A1", luckSprite = "emoji/1F3B0";
  NodeRef starImg;
  NodeRef content;
  UnlockType currentType = UnlockType::battle;
  bool showing = false;

  static constexpr float kFade = 0.2f;
  static constexpr float kFly = 1.f;

  void Bind(Binder& b) override;
  void Awake() override;
  void Setup(int32_t type);
  void Press();
};

void RegisterRewardControllers();

// Opening and closing its pop-ups.
// alreadyGranted: the caller has paid the goods; the pop-up only shows them and their flight.
void ShowCommonReward(const CommonRewardModel& rewardModel, bool alreadyGranted = false);
// grantId: the game paid the goods under that name in the grant journal; collecting pays nothing
// more and the video's doubling pays them once more under its own name.
void ShowPartyRewar(const CommonRewardModel& rewardModel, std::function<void()> callback,
                    std::string grantId = {});
void ShowFBBindReward();
void CloseCommonReward();
// Only for players whose install predates 1.4.6; type is CommonUnlockUI.UnlockType.
void ShowCommonUnlock(int32_t type);
void CloseCommonUnlcok();

}  // namespace tw
