// The tasks page of the home pager: today's three task rows, the lucky-slot and quick-match entries
// with their lock covers, and the watch-a-video offer behind the video task.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/scene.h"
#include "player/task_manager.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class TaskProgressUI : public Behaviour {
 public:
  NodeRef topProgress;  // the bar's fill
  NodeRef progressText;

  void Bind(Binder& b) override;
  // Shows x of y, x capped at y.
  void Setup(int32_t x, int32_t y);
};

class TaskCell : public Behaviour {
 public:
  NodeRef title;
  TaskProgressUI* progressUI = nullptr;
  NodeRef diffcultImg;
  std::array<NodeRef, 3> rewardTypeImg, rewardTypeText;
  NodeRef normalContent, rewardContent, finishContent;
  NodeRef goBtn, getBtn;
  std::string easySprite = "emoji/1F7E2", normalSprite = "emoji/1F7E1", hardSprite = "emoji/1F534";
  TaskModel currentTaskModel;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithModel(const TaskModel& taskModel);
  void Refresh(const TaskModel& taskModel);
  void PressGet();
  void PressGo();
  // The row's title for a task: its localised text, else its description, with the goal's number.
  static std::string TitleOf(const TaskModel& taskModel);
};

class TaskUI : public Behaviour {
 public:
  std::array<NodeRef, 3> taskCells;
  NodeRef fastTimesText;
  NodeRef luckDotImg, fastDotImg;
  NodeRef luckCover, fastCover;
  NodeRef fakeLuckCover, fakeFastCover;
  NodeRef luckBtn, fastBtn;
  std::string brokenLockSprite = "emoji/1F513";

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void SetupUI();
  void RefreshUI();
  void RefreshPartyUI();
  void PressLuckSlot();
  void PressFast();
  void UnlockQuick();
  void UnlcokLuck();
  void UnlockAnima(const NodeRef& fakeCover);
  TaskCell* Cell(size_t index) const;
};

// The small card behind the video task: a video pays a few coins and counts toward the task.
class WatchAdTask : public Behaviour {
 public:
  static constexpr const char* kPopUp = "WatchAdTask";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef okBtn, closeBtn;
  static constexpr int32_t kMinCoins = 20, kMaxCoins = 49;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressOk();
  void PressClose();
};

void RegisterTaskControllers();

// Opening and closing its pop-ups.
void ShowWatchAdTask();
void CloseWatchAdTask();

}  // namespace tw
