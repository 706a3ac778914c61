// The screens around a battle: the home pager's battle page, the matching pop-up that spends a ticket
// and pretends to search, the ticket shop, and the result pop-up that books the trophies.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class BattleUI : public Behaviour {
 public:
  static constexpr const char* kTypeName = "BattleUI";
  NodeRef cover;      // over the page while battle is locked
  NodeRef fakeCover;  // a copy for the unlock animation, with a child picture "Lock"
  NodeRef ticket;
  NodeRef battleBtn, commingBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;

  void RefreshTicket();
  void RefreshPartyUI();
  void PressBattle();
  void PressComming();
  void UnlockAnima();
};

class BattleMatching : public Behaviour {
 public:
  static constexpr const char* kPopUp = "BattleMatching";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr const char* kTypeName = "BattleMatching";
  static constexpr float kSearchMin = 1.f, kSearchMax = 6.f;
  NodeRef view1, ticketText, view2, timeTitle;
  int32_t titleTime = 0;
  NodeRef playBtn, closeBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void RefreshTicket();
  void PressPlay();
  void Close();
  bool searching() const { return searching_; }

 private:
  void ShowCounter();
  Lifetime search_;  // the counter and the wait: closing the pop-up ends both
  bool searching_ = false;
};

class BattleTicket : public Behaviour {
 public:
  static constexpr const char* kPopUp = "BattleBuyTicket";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr const char* kTypeName = "BattleTicket";
  static constexpr int32_t kPrice = 200;
  static constexpr int32_t kTicketsPerPurchase = 1;
  NodeRef buyBtn, closeBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Buy();
  void PressClose();
};

class BattleResult : public Behaviour {
 public:
  static constexpr const char* kPopUp = "BattleResult";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr const char* kTypeName = "BattleResult";
  NodeRef winHead, failedHead;
  NodeRef rankScore, rank;
  NodeRef myScoreText, aiScoreText, ticketText;
  std::string winColor = "@gold", failedColor = "@bad";
  NodeRef myAvatar, aiAvatar;
  NodeRef bindObj;
  NodeRef continueBtn, closeBtn;

  // Trophies for a battle: 50 x mine / theirs in single precision, truncated. An opponent without
  // points counts as one triple's 100, so the award stays finite.
  static int32_t Award(int32_t myScore, int32_t aiScore);
  // The trophies a result has just booked.
  static inline Event<int32_t> OnTrophiesBooked;

  void Bind(Binder& b) override;
  void Awake() override;
  void Setup(int32_t myScore, int32_t aiScore);
  void PressContinue();
  void PressClose();

 private:
  bool Leave();
  bool leaving_ = false;
};

// Opening and closing its pop-ups.
void ShowBattleMatching();
void CloseBattleMatching();
void ShowBattleResult(int32_t myScore, int32_t aiScore);
void CloseBattleResult();
void ShowBuyTicket();
void CloseBuyTicket();

}  // namespace tw
