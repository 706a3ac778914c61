// The battle screen's controls: both scores and avatars, the clock, the combo rate with its gauge and
// sweep light, the combo badge, the ready/go intro and the three props with their one-second lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"

namespace tw {

class BattleGamePlay;

class BattleGamePlayUI : public Behaviour {
 public:
  static constexpr const char* kTypeName = "BattleGamePlayUI";
  static constexpr float kPropLockSeconds = 1.f;
  static constexpr float kComboHideDelay = 0.2f;
  static constexpr float kSweepTargetX = 865.f;

  NodeRef bg;
  NodeRef myScore, aiScore;
  NodeRef Time;
  NodeRef myAvatar, aiAvatar;
  NodeRef recallFreeText, recallAddText;
  NodeRef tipFreeText, tipAddText;
  NodeRef exchangeFreeText, exchangeAddText;
  NodeRef readyObj, readyIcon;
  std::string goSprite = "Go!";  // the intro's second word
  NodeRef rateText, progressImg, sweepLight;
  // One gauge colour per rate (index rate - 1): the gauge warms up as the rate climbs.
  std::vector<std::string> progressSprites = {"#5FD0FF", "#5FE0C0", "#7CE07A", "#B8E05A", "#FFE04A",
                                              "#FFC23A", "#FF9A3A", "#FF7440", "#FF5050", "#FF3AA0"};
  float sweepLightOriginX = 0;
  NodeRef comboObj, comboIcon1, comboIcon2, numObj, num1, num2;
  NodeRef myParticleSystem, aiParticleSystem;
  NodeRef myScoreBg, aiScoreBg;
  NodeRef recallBtn, tipBtn, exchangeBtn;
  bool functionTime = false;
  bool showing = false;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void RefreshUI();
  void PressRecall();
  void PressTip();
  void PressExchange();
  void FunctionLock();
  void UpgradeRate(int32_t rate);
  void UpdateRate(int32_t rate);
  void SetupProgress(float progress);
  void ShowCombo(int32_t rate);
  void ShowMyGetScore();
  void ShowAIGetScore();
  void SetMyScore(int32_t score);
  void SetAiScore(int32_t score);
  void SetTime(const std::string& text);
  // The intro is over and the battle runs.
  bool introDone() const { return introDone_; }

 private:
  void StartIntro();
  void CloseCombo();
  void Pulse(const NodeRef& scoreBg, const NodeRef& particles);
  BattleGamePlay* Play() const;
  std::vector<Subscription> shown_;
  bool introDone_ = false;
};

}  // namespace tw
