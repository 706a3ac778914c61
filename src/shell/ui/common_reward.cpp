// Common reward pop-up and mode-unlocked notice.
#include "shell/ui/common_reward.h"

#include <memory>

#include "platform/localization.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/avatar_manager.h"
#include "player/collect_anima.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "services/max_ad_manager.h"
#include "shell/ui/game_asset_manager.h"
#include "shell/ui/home_ports.h"
#include "shell/ui/pop_up_manager.h"
#include "shell/ui/ui_util.h"

namespace tw {
namespace {

// The reward pictures: the shared asset holder's, or its defaults when no scene runs.
struct Sprites {
  std::string coinsSprite, recallSprite, tipSprite, exchangeSprite, ticketSprite;
};
// Both returns fill the fields by position, so they must keep the declared order: coins, recall,
// tip, exchange, ticket.
Sprites Assets() {
  if (GameAssetManager* a = GameAssetManager::instance())
    return {a->coinsSprite, a->recallSprite, a->tipSprite, a->exchangeSprite, a->ticketSprite};
  return {"emoji/1FA99", "emoji/21A9", "emoji/1F4A1", "emoji/1F500", "emoji/1F3AB"};
}

}  // namespace

void CommonRewardCell::Bind(Binder& b) {
  b("icon", icon);
  b("countText", countText);
}

void CommonRewardCell::Setup(const std::string& sprite, int32_t count) {
  ui::SetSprite(icon, sprite);
  ui::SetText(countText, UIUtil::CountStr(count));
}

// ---- reward ------------------------------------------------------------------------------------------

void CommonRewardUI::Bind(Binder& b) {
  b("contentT", contentT);
  b("collectBtn", collectBtn);
  b("collectBtnX2", collectBtnX2);
  b("collectBtn2", collectBtn2);
  b.Behaviour("collectAnima", collectAnima);
}

void CommonRewardUI::Awake() {
  // A layout group the animation already has is kept; otherwise it works on the parent of the
  // cells.
  if (collectAnima && !collectAnima->layoutGroup) collectAnima->layoutGroup = contentT;
  ui::OnClick(collectBtn, [this] { PressCollect(); });
  ui::OnClick(collectBtn2, [this] { PressCollect(); });
  ui::OnClick(collectBtnX2, [this] { PressCollectX2(); });
}

size_t CommonRewardUI::cellCount() const {
  Node* c = contentT.get();
  return c ? c->childCount() : 0;
}

// Children go at once, from the last to the first: the loop ends on the child count, and new cells
// are added to the same parent straight afterwards.
void CommonRewardUI::ClearCells() {
  if (Node* c = contentT.get())
    while (c->childCount() > 0) c->child(c->childCount() - 1)->DestroyImmediate();
}

void CommonRewardUI::AddCell(const std::string& sprite, int32_t count) {
  Node* parent = contentT.get();
  if (!parent) return;
  Node* cell = Templates::Instantiate(cellPrefab, parent);
  if (!cell) return;
  if (auto* c = cell->GetBehaviour<CommonRewardCell>()) c->Setup(sprite, count);
}

// Keeps a copy of the model, which PressCollect later pays from, so the goods shown and the goods
// paid come from the same data. Only positive amounts get a cell: 50 coins and 2 tips make two
// cells.
void CommonRewardUI::Setup(const CommonRewardModel& rewardModel) {
  currentModel = rewardModel;
  isFB = false;
  ClearCells();
  const Sprites a = Assets();
  if (rewardModel.coins > 0) AddCell(a.coinsSprite, rewardModel.coins);
  if (rewardModel.recall > 0) AddCell(a.recallSprite, rewardModel.recall);
  if (rewardModel.tip > 0) AddCell(a.tipSprite, rewardModel.tip);
  if (rewardModel.exchange > 0) AddCell(a.exchangeSprite, rewardModel.exchange);
  if (rewardModel.tickets > 0) AddCell(a.ticketSprite, rewardModel.tickets);
  // A negative id means there is no piece to show. The type picks between the frame and the avatar
  // picture.
  if (const auto& chip = rewardModel.avatar; chip && chip->id >= 0) {
    const bool frame = chip->avatarType == AvatarType::frame;
    AddCell(frame ? AvatarManager::FrameChipSprite(chip->id) : AvatarManager::AvatarChipSprite(chip->id),
            chip->count);
  }
  ui::SetActive(collectBtn, true);
  ui::SetActive(collectBtnX2, false);
  ui::SetActive(collectBtn2, false);
}

// The buttons are switched after Setup, which would otherwise put the single collect button back.
void CommonRewardUI::SetupParty(const CommonRewardModel& rewardModel) {
  Setup(rewardModel);
  ui::SetActive(collectBtn, false);
  ui::SetActive(collectBtnX2, true);
  ui::SetActive(collectBtn2, true);
}

// With the model cleared and isFB set, PressCollect takes its sign-in branch, which grants nothing
// and only sets the number of coins to fly.
void CommonRewardUI::RewardFB() {
  currentModel.reset();
  isFB = true;
  ClearCells();
  AddCell(AvatarManager::AvatarSprite(kFBAvatar), 1);
  AddCell(AvatarManager::FrameSprite(kFBAvatar), 1);
  AddCell(Assets().coinsSprite, kFBCoins);
  ui::SetActive(collectBtn, true);
  ui::SetActive(collectBtnX2, false);
  ui::SetActive(collectBtn2, false);
}

// Shared end of both collect paths. The callback runs first, then the coins set off while this
// node is still there to give their starting point, and the pop-up closes last, after the collect
// animation if it has one. `coins` only feeds the flight; the goods are paid before this is
// called.
void CommonRewardUI::Finish(int32_t coins) {
  if (callBack) callBack();
  PopUpManager* pm = PopUpManager::instance();
  if (pm && coins > 0) pm->CollectCoinsToWallet(node(), coins);
  auto close = [] { CloseCommonReward(); };
  if (collectAnima)
    collectAnima->Play(close);
  else
    close();
}

// `showing` is set before anything is paid and is not cleared on this path, so a second press
// cannot pay again.
void CommonRewardUI::PressCollect() {
  if (showing) return;
  showing = true;
  int32_t coins = 0;
  if (currentModel) {
    // Goods granted earlier are not added again, but their coins are still counted below so that
    // the flight is seen.
    if (!alreadyGranted) GameUserData::instance().AddReardModel(*currentModel);
    coins = currentModel->coins;
  } else if (isFB) {
    coins = kFBCoins;  // paid with the sign-in
  }
  Finish(coins);
}

void CommonRewardUI::PressCollectX2() {
  if (showing) return;
  MaxRewardedAd& video = MaxRewardedAd::instance();
  // Asked before the pop-up marks itself busy: without a video both collect buttons stay live and
  // the player only hears "Loading ads".
  if (!video.IsReady()) {
    video.ShowAd(nullptr, RewardedAdReward::PartyReward);
    return;
  }
  showing = true;
  // Both callbacks share this flag. The closing one reads it to tell a paid video from one shut
  // early: after a payment `showing` stays true, so the buttons cannot collect a second time while
  // the pop-up closes.
  auto rewarded = std::make_shared<bool>(false);
  video.ShowAd(
      [this, rewarded] {
        *rewarded = true;
        int32_t coins = 0;
        if (currentModel) {
          if (alreadyGranted) {
            // The goods once more, pieces not doubled.
            CommonRewardModel again = *currentModel;
            again.avatar.reset();
            GameUserData::instance().GrantReward(grantId + "-x2", again);
          } else {
            // Nothing has been paid yet on this path, so this one call stands for the whole
            // doubled reward; it is handed the model with its single amounts.
            GameUserData::instance().AddReardModelX2(*currentModel);
          }
          // The flight shows the whole doubled sum on either path: for 100 coins it is 200, even
          // when 100 of them were granted before the pop-up opened.
          coins = currentModel->coins * 2;
        }
        Finish(coins);
      },
      RewardedAdReward::PartyReward, node(),
      // A video closed before it paid leaves the buttons to the player again.
      [this, rewarded] {
        if (!*rewarded) showing = false;
      });
}

void ShowCommonReward(const CommonRewardModel& rewardModel, bool alreadyGranted) {
  if (auto* ui = PopUpManager::Show<CommonRewardUI>()) {
    ui->Setup(rewardModel);
    // Setup does not touch this flag, so it has to be set here for PressCollect to know whether to
    // pay.
    ui->alreadyGranted = alreadyGranted;
  }
}
void ShowPartyRewar(const CommonRewardModel& rewardModel, std::function<void()> callback,
                    std::string grantId) {
  if (auto* ui = PopUpManager::Show<CommonRewardUI>()) {
    ui->SetupParty(rewardModel);
    ui->callBack = std::move(callback);
    // Must come before the move on the next line, which may leave grantId empty. A non-empty name
    // is what marks the goods as already paid.
    ui->alreadyGranted = !grantId.empty();
    ui->grantId = std::move(grantId);
  }
}
void ShowFBBindReward() {
  if (auto* ui = PopUpManager::Show<CommonRewardUI>()) ui->RewardFB();
}
void CloseCommonReward() { PopUpManager::Close<CommonRewardUI>(); }

// ---- mode unlocked -----------------------------------------------------------------------------------

void CommonUnlockUI::Bind(Binder& b) {
  b("icon", icon);
  b("title", title);
  b("starImg", starImg);
  b("content", content);
}

void CommonUnlockUI::Awake() {
  if (node()->button) node()->button->AddListener([this] { Press(); });
}

// Values other than 1 and 2 keep the Showdown text and picture set as defaults. The type is also
// stored, because Press picks the tab and the turn from it.
void CommonUnlockUI::Setup(int32_t type) {
  currentType = static_cast<UnlockType>(type);
  const char* key = "Showdown Unlocked";
  const std::string* sprite = &pkSprite;
  if (currentType == UnlockType::quick) {
    key = "Quickmatch Unlocked";
    sprite = &quickSprite;
  } else if (currentType == UnlockType::luck) {
    key = "Lucky Mech Unlocked";
    sprite = &luckSprite;
  }
  ui::SetSprite(icon, *sprite);
  ui::SetText(title, Localization::Get(key));
}

void CommonUnlockUI::Press() {
  if (showing) return;
  showing = true;
  node()->inputEnabled = false;
  if (Node* c = content.get()) Tweens::FadeGroup(c, 0.f, kFade);
  if (node()->picture) Tweens::Fade(node(), 0.f, kFade);
  // The type is copied so that `done` needs nothing from this controller when the flight ends. It
  // also looks the pager up again, since the home screen may have closed in the meantime.
  const int32_t type = static_cast<int32_t>(currentType);
  auto done = [type] {
    if (HomePager* l = HomePager::Find()) l->MarkUnlock(type);
    CloseCommonUnlcok();
  };
  Node* star = starImg.get();
  HomePager* layout = HomePager::Find();
  // Battle flies to tab 3, the battle page; quick and luck both fly to tab 1, the task page.
  Node* tab = layout ? layout->TabNode(currentType == UnlockType::battle ? 3 : 1) : nullptr;
  // With no star or no tab to fly to, the mode is still marked and the notice closes at once.
  if (!star || !tab) {
    done();
    return;
  }
  // 1080 degrees is three full turns, so the star ends at the angle it started from; battle spins
  // the opposite way to the other two.
  const float turn = currentType == UnlockType::battle ? -1080.f : 1080.f;
  Tweens::Rotate(star, star->rotation + turn, kFly);
  // The turn and the move last equally long, so `done` on the move alone covers both.
  Tweens::Move(star, tab->WorldPosition(), kFly).OnComplete(done);
}

void ShowCommonUnlock(int32_t type) {
  // For other players this returns before a pop-up is made, so MarkUnlock is not reached from here
  // either.
  if (!GameUserData::IsInstallVersionOlder146()) return;
  if (auto* ui = PopUpManager::Show<CommonUnlockUI>()) ui->Setup(type);
}
void CloseCommonUnlcok() { PopUpManager::Close<CommonUnlockUI>(); }

void RegisterRewardControllers() {
  Templates::RegisterController<CommonRewardCell>("CommonRewardCell");
  Templates::RegisterController<CommonRewardUI>("CommonRewardUI");
  Templates::RegisterController<CommonUnlockUI>("CommonUnlockUI");
}

}  // namespace tw
