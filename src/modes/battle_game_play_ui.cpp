// Battle screen controls.
#include "modes/battle_game_play_ui.h"

#include <algorithm>

#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/outer_screens.h"
#include "modes/battle_game_manager.h"
#include "modes/battle_game_play.h"
#include "platform/particles.h"
#include "platform/scheduler.h"
#include "platform/screen_helpers.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/common_util.h"
#include "player/game_user_data.h"
#include "player/theme_manager.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/avatar_setup.h"

namespace tw {

using ui::OnClick;
using ui::SetActive;
using ui::SetText;

// Shows the state of a battle and handles its three prop buttons. Start fills in the opening
// values and draws the opponent, then the intro runs and hands over to the controller's Go(),
// which starts the clock. From then on the controller pushes scores, time, rate and gauge in
// through the setters; no scoring rule lives here. A prop goes from count check to effect to
// charge, so a press that has no effect costs nothing. The animations restart cleanly when a new
// event comes before the last one has finished.
void BattleGamePlayUI::Bind(Binder& b) {
  b("bg", bg);
  b("myScore", myScore);
  b("aiScore", aiScore);
  b("Time", Time);
  b("myAvatar", myAvatar);
  b("aiAvatar", aiAvatar);
  b("recallFreeText", recallFreeText);
  b("recallAddText", recallAddText);
  b("tipFreeText", tipFreeText);
  b("tipAddText", tipAddText);
  b("exchangeFreeText", exchangeFreeText);
  b("exchangeAddText", exchangeAddText);
  b("readyObj", readyObj);
  b("readyIcon", readyIcon);
  b("rateText", rateText);
  b("progressImg", progressImg);
  b("sweepLight", sweepLight);
  b("comboObj", comboObj);
  b("comboIcon1", comboIcon1);
  b("comboIcon2", comboIcon2);
  b("numObj", numObj);
  b("num1", num1);
  b("num2", num2);
  b("myParticleSystem", myParticleSystem);
  b("aiParticleSystem", aiParticleSystem);
  b("myScoreBg", myScoreBg);
  b("aiScoreBg", aiScoreBg);
  b("recallBtn", recallBtn);
  b("tipBtn", tipBtn);
  b("exchangeBtn", exchangeBtn);
}

void BattleGamePlayUI::Awake() {
  OnClick(recallBtn, [this] { PressRecall(); });
  OnClick(tipBtn, [this] { PressTip(); });
  OnClick(exchangeBtn, [this] { PressExchange(); });
}

BattleGamePlay* BattleGamePlayUI::Play() const { return SceneRegistry::Find<BattleGamePlay>(); }

void BattleGamePlayUI::Start() {
  // Taken before any sweep has moved the light, since UpgradeRate starts every sweep from this x.
  if (Node* s = sweepLight.get()) sweepLightOriginX = s->position.x;
  SetActive(sweepLight, false);
  SetActive(comboObj, false);
  // The score backgrounds start invisible; Pulse fades them in and out again.
  for (const NodeRef* bgRef : {&myScoreBg, &aiScoreBg})
    if (Node* n = bgRef->get()) n->opacity = 0;
  if (Node* n = myAvatar.get())
    if (auto* a = n->GetBehaviour<AvatarSetup>()) a->SetupWithMyInfo();
  // This call is the draw itself, so every start of the screen may bring another opponent. The
  // manager keeps the result in randomAI.
  const ManInfo& ai = BattleGameManager::instance().RandomAi();
  if (Node* n = aiAvatar.get())
    if (auto* a = n->GetBehaviour<AvatarSetup>()) a->SetupWithInfo(ai);
  SetMyScore(0);
  SetAiScore(0);
  SetTime(QORVCommonUtil::FormatTime2(BattleGamePlay::kBattleSeconds));
  UpdateRate(1);
  // Must follow UpdateRate(1), which sets the first colour but also writes "1". The controller's
  // rate is still 0 until the first triple.
  SetText(rateText, "0");
  SetupProgress(0);
  // Comes after the opening values because without an icon the intro finishes inside this call and
  // starts the battle at once.
  StartIntro();
  RefreshUI();
}

void BattleGamePlayUI::OnEnable() {
  shown_.push_back(GameUserData::OnFreeUpdated.Add([this] { RefreshUI(); }));
}

// Dropping the subscription stops refreshes while the screen is disabled, and keeps the next
// OnEnable from adding a second one.
void BattleGamePlayUI::OnDisable() { shown_.clear(); }

void BattleGamePlayUI::StartIntro() {
  Node* icon = readyIcon.get();
  SetActive(readyObj, true);
  if (AudioManager::HasInstance()) AudioManager::instance().PlaySound(AudioManager::instance().readyGo);
  // The only way from the intro into the battle: every path through StartIntro must end here, or
  // the clock and the opponent never start.
  auto finish = [this] {
    SetActive(readyObj, false);
    introDone_ = true;
    if (BattleGamePlay* p = Play()) p->Go();
  };
  if (!icon) {
    finish();
    return;
  }
  Sequence& s = Tweens::NewSequence(node());
  s.Append(Tweens::FadeGroup(icon, 0.3f, 1.f).SetEase(Ease::InCirc));
  s.Join(Tweens::Scale(icon, 1.2f, 1.f).SetEase(Ease::InCirc));
  // The first beat left the icon at scale 1.2 and opacity 0.3, so both are reset before the second
  // beat repeats the animation with the new text. Each beat lasts one second, which puts Go()
  // about two seconds after the start.
  s.AppendCallback([this, icon] {
    if (icon->text) icon->text->value = goSprite;
    icon->scale = {1, 1};
    icon->opacity = 1;
  });
  s.Append(Tweens::FadeGroup(icon, 0.3f, 1.f).SetEase(Ease::InCirc));
  s.Join(Tweens::Scale(icon, 1.2f, 1.f).SetEase(Ease::InCirc));
  s.AppendCallback(finish);
}

void BattleGamePlayUI::RefreshUI() {
  if (Node* n = bg.get(); n && n->picture) {
    n->picture->sprite = ThemeManager::instance().CurrentPlayUISkin();
    n->picture->color = Color{1, 1, 1, 1};
  }
  const UserData& d = GameUserData::instance().data;
  // Shows either the number or the add mark, never both: a count of 3 shows "3", a count of 0
  // shows the mark.
  auto show = [](const NodeRef& count, const NodeRef& add, int32_t n) {
    SetActive(count, n > 0);
    SetText(count, std::to_string(n));
    SetActive(add, n <= 0);
  };
  show(recallFreeText, recallAddText, d.recallCount);
  show(tipFreeText, tipAddText, d.autoTipCount);
  show(exchangeFreeText, exchangeAddText, d.exchangeCount);
}

// ---- props ----------------------------------------------------------------------------------------

void BattleGamePlayUI::FunctionLock() {
  // One flag serves all three props, so using one also blocks the other two until the delay is
  // over.
  functionTime = true;
  Scheduler::Delay(node(), kPropLockSeconds, [this] { functionTime = false; });
}

namespace {

// Opens the coins shop wishing for the prop when there is none; true when the prop may be used.
bool HaveProp(int32_t count, PropType type) {
  if (count > 0) return true;
  if (GameManager::HasInstance())
    OuterScreens::Open(OuterScreens::Get().coinsShop, static_cast<int32_t>(type));
  return false;
}

}  // namespace

void BattleGamePlayUI::PressRecall() {
  // The lock is tested first, so a press during it doesn't open the shop either.
  if (functionTime || !HaveProp(GameUserData::instance().data.recallCount, PropType::Recall)) return;
  GameBufferManager* tray = GameBufferManager::Find();
  // When the tray has nothing to give back, the press ends before the lock and the charge.
  if (!tray || !tray->ResetFirstChess()) return;
  FunctionLock();
  GameUserData::instance().UseRecall();
}

void BattleGamePlayUI::PressTip() {
  if (functionTime || !HaveProp(GameUserData::instance().data.autoTipCount, PropType::Tip)) return;
  GameBufferManager* tray = GameBufferManager::Find();
  if (!tray) return;
  // Refused when no kind fits, and also when the board had no tile to give.
  int before = tray->tray.Count();
  // The prop is charged only if the tray grew: 3 tiles before and 3 after means no charge. This
  // relies on the new tiles still being counted when AutoTip returns.
  if (!tray->AutoTip() || tray->tray.Count() <= before) return;
  FunctionLock();
  GameUserData::instance().UseAutoTip();
}

void BattleGamePlayUI::PressExchange() {
  if (functionTime || !HaveProp(GameUserData::instance().data.exchangeCount, PropType::Exchange)) return;
  GameBoardBuilder* board = GameBoardBuilder::Find();
  if (!board) return;
  FunctionLock();
  board->RandomAllChess(false, true);
  GameUserData::instance().UseExchange();
}

// ---- rate, gauge and badge ------------------------------------------------------------------------

void BattleGamePlayUI::UpgradeRate(int32_t rate) {
  UpdateRate(rate);
  if (Node* s = sweepLight.get()) {
    // A sweep may still be under way from the last rate rise. It is stopped before the light goes
    // back to its start, or two moves would pull at the same x.
    TweenEngine::KillAll(s);
    s->position.x = sweepLightOriginX;
    s->SetActive(true);
    // The completion holds a NodeRef and a copy of the origin, so it touches neither a destroyed
    // light nor this object.
    NodeRef ref(s);
    float origin = sweepLightOriginX;
    Tweens::LocalMoveX(s, kSweepTargetX, 1.f).SetEase(Ease::Linear).OnComplete([ref, origin] {
      if (Node* n = ref.get()) {
        n->SetActive(false);
        n->position.x = origin;
      }
    });
  }
  ShowCombo(rate);
}

void BattleGamePlayUI::UpdateRate(int32_t rate) {
  // An empty list has to be skipped: its upper bound below would be -1, and std::clamp needs the
  // low bound not to exceed the high one.
  if (!progressSprites.empty())
    if (Node* p = progressImg.get(); p && p->picture) {
      // Rate 1 takes the first entry, and rates beyond the list keep the last: with 5 entries,
      // rate 5 and rate 10 both give index 4. The entries are parsed as colours, despite the
      // list's name.
      size_t i = static_cast<size_t>(
          std::clamp<int32_t>(rate - 1, 0, static_cast<int32_t>(progressSprites.size()) - 1));
      p->picture->color = ParseColor(Json(progressSprites[i]));
    }
  SetText(rateText, std::to_string(rate));
}

void BattleGamePlayUI::SetupProgress(float progress) {
  // Expects a fraction, not the gauge's own 0 to 100 scale; the controller divides by 100, so a
  // gauge of 34 arrives as 0.34.
  if (Node* p = progressImg.get(); p && p->picture) p->picture->fillAmount = std::clamp(progress, 0.f, 1.f);
}

void BattleGamePlayUI::ShowCombo(int32_t rate) {
  rate = std::clamp<int32_t>(rate, 1, 10);
  // The badge has two digit nodes. Rate 7 shows "7" alone, while rate 10 shows "1" here and turns
  // on num2, whose text isn't set here.
  SetText(num1, std::to_string(rate == 10 ? 1 : rate));
  SetActive(num2, rate == 10);
  // Set before the new animation starts, so that a hide still waiting from an earlier badge finds
  // it and leaves this one visible.
  showing = true;
  SetActive(comboObj, true);
  Node* flash = comboIcon1.get();
  Node* badge = comboIcon2.get();
  Node* num = numObj.get();
  for (Node* n : {flash, badge, num})
    if (n) TweenEngine::KillAll(n);
  if (flash) {
    // The previous flash faded out, so its colour has to be made opaque again or this one would
    // stay invisible.
    if (flash->picture) flash->picture->color = Color{1, 1, 1, 1};
    flash->scale = {0.5f, 0};
    Sequence& s = Tweens::NewSequence(flash);
    s.Append(Tweens::Scale(flash, 1.25f, 0.3f).SetEase(Ease::Linear));
    s.Append(Tweens::Scale(flash, 1.5f, 0.3f).SetDelay(0.3f));
    // Carries the same delay as the scale it joins, so the flash grows and fades together.
    s.Join(Tweens::Fade(flash, 0.f, 0.3f).SetDelay(0.3f));
  }
  if (badge) {
    badge->scale = {0.5f, 0};
    Sequence& s = Tweens::NewSequence(badge);
    s.Append(Tweens::Scale(badge, 1.25f, 0.3f).SetEase(Ease::Linear));
    s.Append(Tweens::Scale(badge, 1.f, 0.3f).SetDelay(0.3f));
  }
  if (num) {
    num->scale = {0, 0};
    Sequence& s = Tweens::NewSequence(num);
    s.Append(Tweens::Scale(num, 1.05f, 0.3f));
    s.Append(Tweens::Scale(num, 1.f, 0.3f).SetDelay(0.3f));
    // The number's animation decides when the badge closes: 0.3 s growing, 0.3 s waiting and 0.3 s
    // settling, then the hide delay of CloseCombo.
    s.AppendCallback([this] {
      showing = false;
      CloseCombo();
    });
  } else {
    // Without a number node there is no sequence to end the badge, so the hide delay starts at
    // once.
    showing = false;
    CloseCombo();
  }
}

void BattleGamePlayUI::CloseCombo() {
  Scheduler::Delay(node(), kComboHideDelay, [this] {
    // A newer badge started meanwhile: it stays.
    if (!showing) SetActive(comboObj, false);
  });
}

// ---- scores and clock -----------------------------------------------------------------------------

void BattleGamePlayUI::Pulse(const NodeRef& scoreBg, const NodeRef& particles) {
  if (Node* n = scoreBg.get()) {
    // A second score during a pulse restarts it from the current opacity. A full pulse takes one
    // second: 0.2 s in, 0.6 s held, 0.2 s out.
    TweenEngine::KillAll(n);
    Sequence& s = Tweens::NewSequence(n);
    s.Append(Tweens::FadeGroup(n, 1.f, 0.2f));
    s.Append(Tweens::FadeGroup(n, 0.f, 0.2f).SetDelay(0.6f));
  }
  if (Node* p = particles.get())
    if (ParticleEmitter* e = EmitterOf(p)) e->Burst();
}

void BattleGamePlayUI::ShowMyGetScore() { Pulse(myScoreBg, myParticleSystem); }
void BattleGamePlayUI::ShowAIGetScore() { Pulse(aiScoreBg, aiParticleSystem); }

// Takes the whole score, not the points gained; the running totals stay with the controller.
void BattleGamePlayUI::SetMyScore(int32_t score) { SetText(myScore, std::to_string(score)); }
void BattleGamePlayUI::SetAiScore(int32_t score) { SetText(aiScore, std::to_string(score)); }
void BattleGamePlayUI::SetTime(const std::string& text) { SetText(Time, text); }

}  // namespace tw
