// Tasks page.
#include "shell/home/task_ui.h"

#include <algorithm>

#include "core/game_manager.h"
#include "modes/battle_screens.h"
#include "modes/luck_solt.h"
#include "modes/party_manager.h"
#include "platform/localization.h"
#include "platform/random.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/avatar_manager.h"
#include "player/game_user_data.h"
#include "services/event_manager.h"
#include "services/max_ad_manager.h"
#include "shell/home/header_ui.h"
#include "shell/home/home_layout.h"
#include "shell/home/piggy_bank.h"
#include "shell/ui/common_reward.h"
#include "shell/ui/lock_break.h"
#include "shell/ui/pop_up_manager.h"

namespace tw {
namespace {

using ui::OnClick;
using ui::SetActive;
using ui::SetSprite;
using ui::SetText;

// key is looked up in the localisation table first. Without a pop-up manager the message is
// dropped.
void ShowToast(const std::string& key) {
  if (PopUpManager* pm = PopUpManager::instance()) pm->ShowToast(Localization::Get(key));
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. from must not be empty, as an empty pattern matches at every position and
// the loop would not end; the one caller passes "{0}".
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

// ---- TaskProgressUI ----------------------------------------------------------------------------

void TaskProgressUI::Bind(Binder& b) {
  b("topProgress", topProgress);
  b("progressText", progressText);
}

void TaskProgressUI::Setup(int32_t x, int32_t y) {
  // Caps the count before both uses, so 7 of 5 reads "(5 / 5)" with a full bar. A goal of 0 or
  // less fills the bar instead of dividing by it; 3 of 5 fills it to 0.6.
  x = std::min(x, y);
  if (Node* bar = topProgress.get())
    Tweens::Fill(bar, y > 0 ? static_cast<float>(x) / static_cast<float>(y) : 1.f, 0.2f);
  SetText(progressText, "(" + std::to_string(x) + " / " + std::to_string(y) + ")");
}

// ---- TaskCell ----------------------------------------------------------------------------------

void TaskCell::Bind(Binder& b) {
  b("title", title);
  b.Behaviour("progressUI", progressUI);
  b("diffcultImg", diffcultImg);
  static constexpr const char* kImg[] = {"rewardTypeImg0", "rewardTypeImg1", "rewardTypeImg2"};
  static constexpr const char* kText[] = {"rewardTypeText0", "rewardTypeText1", "rewardTypeText2"};
  // The template numbers its reward parts from 0 to 2, in the order in which SetupWithModel fills
  // them.
  for (size_t i = 0; i < 3; ++i) {
    b(kImg[i], rewardTypeImg[i]);
    b(kText[i], rewardTypeText[i]);
  }
  b("normalContent", normalContent);
  b("rewardContent", rewardContent);
  b("finishContent", finishContent);
  b("goBtn", goBtn);
  b("getBtn", getBtn);
}

void TaskCell::Awake() {
  OnClick(goBtn, [this] { PressGo(); });
  OnClick(getBtn, [this] { PressGet(); });
}

std::string TaskCell::TitleOf(const TaskModel& t) {
  const std::string key = "Task" + std::to_string(t.id);
  std::string text = Localization::Get(key);
  // An empty string or the key itself coming back counts as no translation. The number is put in
  // after this choice, so "{0}" works in the task's own description too.
  if (text.empty() || text == key) text = t.desc;
  ReplaceAll(text, "{0}", std::to_string(t.currentGoals().number));
  return text;
}

// Does the full drawing of a row: title, difficulty and rewards, then the changing part through
// Refresh. Use it when the row gets a different task; Refresh alone leaves the first three as they
// were.
void TaskCell::SetupWithModel(const TaskModel& t) {
  currentTaskModel = t;
  SetText(title, TitleOf(t));
  const TaskGoals& g = t.currentGoals();
  SetSprite(diffcultImg, g.difficulty == TaskDifficultyType::hard     ? hardSprite
                         : g.difficulty == TaskDifficultyType::normal ? normalSprite
                                                                      : easySprite);
  struct Slot {
    std::string sprite;
    int32_t count;
  };
  // Push order is display priority. Six kinds can be pushed but a row has three places, so with
  // ticket, reward, recall and tip all set, the first three are drawn.
  std::vector<Slot> slots;
  // Id 0 is a real avatar or frame; a negative id means that the goal has none.
  if (g.Avatar.id >= 0)
    slots.push_back({g.Avatar.avatarType == AvatarType::frame ? AvatarManager::FrameChipSprite(g.Avatar.id)
                                                              : AvatarManager::AvatarChipSprite(g.Avatar.id),
                     g.Avatar.count});
  if (g.ticket > 0) slots.push_back({"emoji/1F39F", g.ticket});
  if (g.reward > 0) slots.push_back({"emoji/1FA99", g.reward});
  if (g.recall > 0) slots.push_back({"emoji/21A9", g.recall});
  if (g.tip > 0) slots.push_back({"emoji/1F4A1", g.tip});
  if (g.exchange > 0) slots.push_back({"emoji/1F500", g.exchange});
  for (size_t i = 0; i < 3; ++i) {
    const bool used = i < slots.size();
    SetActive(rewardTypeImg[i], used);
    SetActive(rewardTypeText[i], used);
    // A hidden place keeps its old sprite and text, which the next use overwrites.
    if (!used) continue;
    SetSprite(rewardTypeImg[i], slots[i].sprite);
    SetText(rewardTypeText[i], "x" + std::to_string(slots[i].count));
  }
  Refresh(t);
}

void TaskCell::Refresh(const TaskModel& t) {
  // The row holds a copy of the task, and both of its buttons act on that copy. It has to be
  // replaced on each change, or they would work from old progress.
  currentTaskModel = t;
  if (progressUI) progressUI->Setup(t.finishCount, t.currentGoals().number);
  // Claimed wins over finished, so exactly one of the three contents is active: claimed, ready to
  // claim, or still in progress.
  const bool claimed = t.alreadyGetReward, finished = !claimed && t.Isfinish();
  SetActive(finishContent, claimed);
  SetActive(rewardContent, finished);
  SetActive(normalContent, !claimed && !finished);
}

void TaskCell::PressGet() {
  // The result is tested because there may be no reward to hand out; then no pop-up opens. When
  // there is one it has been paid by this point, hence alreadyGranted.
  auto reward = TaskManager::instance().GetTaskReward(currentTaskModel.id);
  if (reward) ShowCommonReward(*reward, /*alreadyGranted=*/true);
}

void TaskCell::PressGo() {
  // A finished task has nowhere left to send the player, so the press does nothing.
  if (currentTaskModel.Isfinish()) return;
  PopUpManager* pm = PopUpManager::instance();
  // The pop-up manager is tested per case and not on entry, because starting a game and the quick
  // mode do not go through pm here.
  switch (currentTaskModel.action) {
    case TaskAcitonType::playgame:
      if (GameManager::HasInstance()) GameManager::instance()->GameStartMax();
      break;
    case TaskAcitonType::video:
      if (pm) ShowWatchAdTask();
      break;
    case TaskAcitonType::piggybank:
      if (pm) ShowPiggyBank();
      break;
    case TaskAcitonType::pvp:
      if (pm) ShowBattleMatching();
      break;
    case TaskAcitonType::quick:
      PartyManager::instance().ShowQuick();
      break;
    case TaskAcitonType::luck:
      if (pm) ShowLuckSolt();
      break;
  }
}

// ---- TaskUI ------------------------------------------------------------------------------------

void TaskUI::Bind(Binder& b) {
  static constexpr const char* kCells[] = {"taskCell0", "taskCell1", "taskCell2"};
  for (size_t i = 0; i < 3; ++i) b(kCells[i], taskCells[i]);
  b("fastTimesText", fastTimesText);
  b("luckDotImg", luckDotImg);
  b("fastDotImg", fastDotImg);
  b("luckCover", luckCover);
  b("fastCover", fastCover);
  b("fakeLuckCover", fakeLuckCover);
  b("fakeFastCover", fakeFastCover);
  b("luckBtn", luckBtn);
  b("fastBtn", fastBtn);
}

void TaskUI::Awake() {
  OnClick(luckBtn, [this] { PressLuckSlot(); });
  OnClick(fastBtn, [this] { PressFast(); });
}

// Full setup comes first, since RefreshUI updates only progress and state. The listeners are added
// last and keep the page current: task changes redraw the rows, while level and party changes
// redraw the two mode entries.
void TaskUI::Start() {
  SetupUI();
  RefreshUI();
  RefreshPartyUI();
  Listen(TaskManager::OnRefreshUI, [this] { RefreshUI(); });
  Listen(GameManager::OnMaxLevelChange, [this] { RefreshPartyUI(); });
  Listen(PartyManager::OnTimesUpdate, [this] { RefreshPartyUI(); });
}

// Null when the index is out of range, the node is gone or it has no TaskCell; callers skip such
// rows.
TaskCell* TaskUI::Cell(size_t index) const {
  Node* n = index < taskCells.size() ? taskCells[index].get() : nullptr;
  return n ? n->GetBehaviour<TaskCell>() : nullptr;
}

void TaskUI::SetupUI() {
  const auto& tasks = TaskManager::instance().taskData.tasks;
  for (size_t i = 0; i < taskCells.size(); ++i) {
    // A day with fewer usable tasks shows fewer rows.
    SetActive(taskCells[i], i < tasks.size());
    if (TaskCell* c = Cell(i); c && i < tasks.size()) c->SetupWithModel(tasks[i]);
  }
}

// Pairs rows with tasks by position and stops at the shorter of the two. It does not show or hide
// rows, so a change in the number of tasks needs SetupUI.
void TaskUI::RefreshUI() {
  const auto& tasks = TaskManager::instance().taskData.tasks;
  for (size_t i = 0; i < taskCells.size() && i < tasks.size(); ++i)
    if (TaskCell* c = Cell(i)) c->Refresh(tasks[i]);
}

void TaskUI::RefreshPartyUI() {
  const PartyManager& party = PartyManager::instance();
  SetText(fastTimesText, std::to_string(party.fastTimes) + "/3");
  // A mode not open yet keeps its cover and dot as they were made.
  const int32_t max = GameManager::ReachedLevel();
  // The lucky slot opens at reached level 36, the same limit that PressLuckSlot applies. Its dot
  // stays on until a first play has been counted.
  if (max > 35) {
    SetActive(luckCover, false);
    SetActive(luckDotImg, party.luckPlayCount <= 0);
  }
  if (max > 25) {
    SetActive(fastCover, false);
    // With fastTimes at 3 the text reads "3/3" and the dot shows; at 2 it reads "2/3" and the dot
    // goes out.
    SetActive(fastDotImg, party.fastTimes > 2);
  }
}

void TaskUI::PressLuckSlot() {
  // Level 35 still gets the toast and level 36 opens the slot. The event is tracked only for
  // presses that open it.
  if (GameManager::ReachedLevel() <= 35) {
    ShowToast("Pass 3-5 to unlock");
    return;
  }
  ShowLuckSolt();
  EventManager::Track("click_lucky_slot");
}

// Takes the same route as the go button of a quick task.
void TaskUI::PressFast() { PartyManager::instance().ShowQuick(); }

void TaskUI::UnlockQuick() { UnlockAnima(fakeFastCover); }
void TaskUI::UnlcokLuck() { UnlockAnima(fakeLuckCover); }

void TaskUI::UnlockAnima(const NodeRef& fakeCover) {
  Node* cover = fakeCover.get();
  if (!cover) return;
  cover->SetActive(true);
  // Resets the opacity too, so the cover starts fully visible even if it was faded before.
  cover->opacity = 1.f;
  Node* lock = cover->Find("Lock");
  // With no lock to break there is nothing to animate, so the cover is hidden and the entry is
  // refreshed at once.
  if (!lock) {
    cover->SetActive(false);
    RefreshPartyUI();
    return;
  }
  // The sprite name is copied into its callback; the second callback does the same refresh as the
  // branch without a lock.
  BreakLock(
      cover, lock, [broken = brokenLockSprite] { return broken; }, [this] { RefreshPartyUI(); });
}

// ---- WatchAdTask -------------------------------------------------------------------------------

void WatchAdTask::Bind(Binder& b) {
  b("okBtn", okBtn);
  b("closeBtn", closeBtn);
}

void WatchAdTask::Awake() {
  OnClick(okBtn, [this] { PressOk(); });
  OnClick(closeBtn, [this] { PressClose(); });
}

void WatchAdTask::PressOk() {
  // A separate reference to the button, resolved again in the callback, because the node may be
  // gone by then.
  NodeRef ok = okBtn;
  MaxRewardedAd::instance().ShowAd(
      [this, ok] {
        // Drawn once per reward, so the amount credited and the amount shown flying are the same.
        const int32_t coins = Random::Range(kMinCoins, kMaxCoins + 1);
        // One commit for the coins and the task's progress file comes after; the coins come first.
        CommonRewardModel reward;
        reward.coins = coins;
        GameUserData::instance().AddReardModel(reward);
        TaskManager::FinishTask(3, 1);
        // From here on it is display only. The coins are already credited, so a missing manager,
        // header or button costs the flight and nothing else.
        PopUpManager* pm = PopUpManager::instance();
        HomeLayout* home = HomeLayout::Find();
        Node* head = home ? home->head.get() : nullptr;
        HeaderUI* header = head ? head->GetBehaviour<HeaderUI>() : nullptr;
        Node* from = ok.get();
        // Runs before PressClose because the flight starts from the position of the card's own
        // button.
        if (pm && header && from) pm->CollectCoins(from->WorldPosition(), header->coinsBtn.get(), coins);
        PressClose();
      },
      RewardedAdReward::Task, node());
}

void WatchAdTask::PressClose() { CloseWatchAdTask(); }

void ShowWatchAdTask() { PopUpManager::Show<WatchAdTask>(); }
void CloseWatchAdTask() { PopUpManager::Close<WatchAdTask>(); }

// TaskCell and TaskProgressUI are registered as well as the page and the card, since TaskUI::Cell
// and TaskCell::Bind look them up as behaviours on template nodes.
void RegisterTaskControllers() {
  Templates::RegisterController<TaskProgressUI>("TaskProgressUI");
  Templates::RegisterController<TaskCell>("TaskCell");
  Templates::RegisterController<TaskUI>("TaskUI");
  Templates::RegisterController<WatchAdTask>("WatchAdTask");
}

}  // namespace tw
