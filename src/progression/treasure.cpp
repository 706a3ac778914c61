// Chest.
#include "progression/treasure.h"

#include "platform/particles.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/tween.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/result_screen_util.h"
#include "services/game_config_key.h"
#include "shell/ui/audio_manager.h"
#include "shell/ui/ui_util.h"

namespace tw {

using namespace result_ui;

// Runs one chest from idle to reveal and credits what it held. Open takes effect once: it settles
// the counts through Random, unless Preset already fixed them, then plays a short animation whose
// callback calls Anima2. Anima2 shows those counts and starts the sparkles, while GetReward and
// GetRewardAd turn the same counts into props and coins. Preset therefore has to come before Open.
void Treasure::Bind(Binder& b) {
  b("boxImg", boxImg);
  b("lightImg", lightImg);
  b("box2", box2);
  b("itemsObj", itemsObj);
  b("recallObj", recallObj);
  b("recallText", recallText);
  b("tipObj", tipObj);
  b("tipText", tipText);
  b("exchangeObj", exchangeObj);
  b("exchangeText", exchangeText);
  b("coinsObj", coinsObj);
  b("coinsText", coinsText);
  b("animator", animator);
  b("system1", system1);
  b("system2", system2);
  b("bigLight", bigLight);
}

void Treasure::Awake() {
  if (Node* l = lightImg.get()) l->opacity = 0.f;
  SetActive(box2, false);
  SetActive(bigLight, false);
  if (Node* items = itemsObj.get()) {
    items->SetActive(false);
    // Anima2 grows the contents from this fifth of their size back to 1 while they rise.
    items->scale = {0.2f, 0.2f};
  }
  for (NodeRef* s : {&system1, &system2})
    if (Node* n = s->get())
      for (auto& c : n->children()) c->SetActive(false);
  // While it waits the chest breathes.
  if (Node* a = animator.get())
    Tweens::Scale(a, 1.05f, 0.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo).SetId("chest_idle");
}

// The thresholds are cumulative: with a uniform value from 0 to 1, 70% give 0, 25% give 1, 4.5%
// give 2 and 0.5% give 3. A value of 0.96 passes the first two tests and yields 2.
int32_t Treasure::RandomCount() {
  float x = tw::Random::Value();
  if (x < 0.7f) return 0;
  if (x < 0.95f) return 1;
  if (x < 0.995f) return 2;
  return 3;
}

int32_t Treasure::RandomCoins() { return tw::Random::Range(20, 51); }

TreasureContents Treasure::DrawContents() {
  TreasureContents c;
  if (SettingsStore::GetInt(GameConfigKey::kFirstTreasure, 1) == 1) {
    c = {0, kFirstTip, kFirstExchange, kFirstCoins};
    // The flag is cleared on drawing, not on opening or granting, so a second call already draws
    // at random.
    SettingsStore::SetInt(GameConfigKey::kFirstTreasure, 0);
  } else {
    c.recall = RandomCount();
    c.tip = RandomCount();
    c.exchange = RandomCount();
    c.coins = RandomCoins();
  }
  // All three props miss in about 34% of random draws (0.7 cubed). One prop is then added, with
  // 30% for each kind; the last 10% leave a chest of coins only.
  if (c.recall == 0 && c.tip == 0 && c.exchange == 0) {
    float x = tw::Random::Value();
    if (x <= 0.3f)
      c.recall = 1;
    else if (x <= 0.6f)
      c.tip = 1;
    else if (x <= 0.9f)
      c.exchange = 1;
  }
  return c;
}

void Treasure::Random() {
  // Preset contents skip DrawContents entirely, so the first-chest flag is not touched a second
  // time here.
  if (preset_) return;
  const TreasureContents c = DrawContents();
  recallCount = c.recall;
  tipCount = c.tip;
  exchangeCount = c.exchange;
  coinsCount = c.coins;
}

void Treasure::Preset(const TreasureContents& c) {
  preset_ = true;
  recallCount = c.recall;
  tipCount = c.tip;
  exchangeCount = c.exchange;
  coinsCount = c.coins;
}

void Treasure::Open() {
  if (opened_) return;
  opened_ = true;
  Random();
  waiting = false;
  Node* a = animator.get();
  if (!a) {
    Anima2();
    return;
  }
  // The idle loop repeats without end and would fight the opening over the scale. It may stop
  // anywhere between 1 and 1.05, hence the reset that follows.
  TweenEngine::KillAll(a);
  a->scale = {1.f, 1.f};
  Sequence& seq = Tweens::NewSequence(a);
  seq.Append(Tweens::Scale(a, 1.15f, 0.25f).SetEase(Ease::OutBack));
  seq.Join(Tweens::ShakeRotation(a, kOpenMoment, 12.f, 14));
  // The reveal fires at 0.6 s, just as the shake ends; the scale-up beside it is over after 0.25
  // s.
  seq.InsertCallback(kOpenMoment, [this] { Anima2(); });
}

void Treasure::Anima2() {
  // Anima2 is public as well as the sequence's callback, so the flag keeps a second call from
  // replaying the reveal.
  if (revealed_) return;
  revealed_ = true;
  const struct {
    NodeRef* obj;
    NodeRef* text;
    int32_t amount;
  } entries[] = {{&recallObj, &recallText, recallCount},
                 {&tipObj, &tipText, tipCount},
                 {&exchangeObj, &exchangeText, exchangeCount},
                 {&coinsObj, &coinsText, coinsCount}};
  for (const auto& e : entries) {
    SetActive(*e.obj, e.amount != 0);
    SetText(*e.text, UIUtil::CountStr(e.amount));
  }
  if (AudioManager::HasInstance()) AudioManager::instance().PlaySound(AudioManager::instance().openChest);
  Node* closed = boxImg.get();
  if (Node* open = box2.get()) {
    if (closed) {
      // The open chest takes over the closed one's scale, so the swap shows no jump before it
      // eases to 1.
      open->scale = closed->scale;
      closed->SetActive(false);
    }
    open->SetActive(true);
    Tweens::Scale(open, 1.f, 0.4f);
  } else if (closed) {
    Tweens::Scale(closed, 1.f, 0.4f);
  }
  if (Node* l = lightImg.get()) Tweens::FadeGroup(l, 1.f, 0.3f);
  if (Node* items = itemsObj.get()) {
    items->SetActive(true);
    Tweens::Scale(items, 1.f, 0.8f);
    // The callback captures its own node reference instead of this, so it does not depend on the
    // chest object when the rise ends.
    NodeRef light = bigLight;
    Tweens::LocalMoveY(items, kItemsHeight, 0.8f).SetEase(Ease::Linear).OnComplete([light] {
      SetActive(light, true);
    });
  }
  PlayBurst(system1);
  PlayBurst(system2);
}

void Treasure::PlayBurst(const NodeRef& system) {
  Node* s = system.get();
  if (!s) return;
  if (ParticleEmitter* e = EmitterOf(s)) e->Burst();
  // Each sparkle shoots from the centre to where it was placed, fading as it goes.
  for (auto& c : s->children()) {
    Node* p = c.get();
    Vec2 rest = p->position;
    p->position = {0, 0};
    p->opacity = 1.f;
    p->SetActive(true);
    Tweens::LocalMove(p, rest, 0.7f).SetEase(Ease::OutCubic);
    NodeRef ref(p);
    // The fade runs from 0.4 s to 0.8 s and outlasts the 0.7 s move. The reference is checked
    // again because the node may be gone by then.
    Tweens::FadeGroup(p, 0.f, 0.4f).SetDelay(0.4f).OnComplete([ref, rest] {
      if (Node* n = ref.get()) {
        n->SetActive(false);
        n->position = rest;
      }
    });
  }
}

// Uses the counts as they stand, so before Open or Preset there is nothing to credit. The first
// chest granted with times = 2 gives 4 tips, 2 exchanges and 88 coins.
void Treasure::Grant(int32_t times) {
  GameUserData::instance().AddFreeCount(recallCount * times, tipCount * times, exchangeCount * times, 0);
  if (coinsCount > 0) QORVCoinsManager::instance().AddCoins(coinsCount * times);
}

void Treasure::GetReward() { Grant(1); }
void Treasure::GetRewardAd() { Grant(2); }

}  // namespace tw
