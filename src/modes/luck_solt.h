// The lucky slot: three reels that each stop on one symbol, every symbol paying on its own. The two
// versions share this code and differ in what their reels carry (SlotReels).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "player/user_data.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

enum class SlotPayout { Tip, Recall, Nothing, Coins, Exchange, Ticket };

// What a version's reels carry.
struct SlotReels {
  // By strip position; the last repeats position 0 so that the strip can wrap without a jump.
  std::vector<SlotPayout> positions;
  // A draw u gives the first i with u below drawBounds[i], else drawBounds.size().
  std::vector<double> drawBounds;
  bool countsTask = false;  // a spin counts daily task 10

  static const SlotReels& SixSymbols();
  static const SlotReels& FiveSymbols();
};

class LuckSolt : public ScreenSingleton<LuckSolt> {
 public:
  static constexpr const char* kPopUp = "LuckSolt";
  // The slot of installs older than 1.4.6, else the older slot's layout.
  static std::string PopUpName();
  static constexpr PopShowType kPopShow = PopShowType::Fade;
  static constexpr int32_t kSlotTask = 10;
  static constexpr int32_t kCoinsSymbol = 50;

  LuckSolt() : LuckSolt(SlotReels::SixSymbols()) {}

  NodeRef coinsText;
  NodeRef scroll1, scroll2, scroll3;
  float speed1 = 0, speed2 = 0, speed3 = 0;
  float del1 = 0, del2 = 0, del3 = 0;
  int32_t selectIndex1 = 0, selectIndex2 = 0, selectIndex3 = 0;
  NodeRef freeIcon;
  NodeRef numberLayout;
  NodeRef helpHand;
  NodeRef closeBtn;
  int32_t playPrice = 0;
  float freeOriginY = 0, numberOriginY = 0;
  std::vector<std::string> numSprites = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  std::string numPrefab = "SlotDigit";
  std::string toastManagerPrefab = "ToastManager";
  NodeRef toastManager;
  const float offsetEdge = 165.0f;
  const float spacing = 198.0f;
  const float totalLong;
  bool isScorll = false;

  // One symbol cell of a strip.
  std::string symbolPrefab = "SlotSymbol";
  NodeRef spinBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void Update(float dt) override;

  void RefreshFree();
  void PointerDown();
  void PointerUp();
  void PressBegin();
  void PressClose();
  // The deceleration that brings `speed` to 0 within `distance`.
  static float GetA(float speed, float distance);
  void Finish();

  // The price of the spin after `n` spins today.
  static int32_t Price(int32_t n);
  // The reel stop of a uniform draw u in [0, 1].
  int32_t RandomIndex(float u) const;
  // Sets the reels turning towards draws r1, r2, r3 (the spin after its payment).
  void StartReels(int32_t r1, int32_t r2, int32_t r3);
  const SlotReels& reels() const { return reels_; }
  // What the last finished spin paid.
  CommonRewardModel reward() const { return paid_; }

 protected:
  explicit LuckSolt(const SlotReels& reels);

 private:
  struct Reel {
    NodeRef* scroll;
    float* speed;
    float* del;
    int32_t* selectIndex;
  };
  Reel ReelAt(int k);
  void ResetScroll();
  void FixToItem(int k);
  void Reward(int32_t index);
  void CreatNum(int32_t index);
  void FillStrip(Node* strip);

  const SlotReels& reels_;
  CommonRewardModel paid_;          // what the reels stopped on, counted by Finish
  std::string spinGrant_;           // the spin under way's name in the grant journal
  std::array<bool, 3> settling_{};  // the reel's settle move runs
  bool handPulsing_ = false;
};

// The five-symbol version, for installs from 1.4.6 on: no ticket, no daily task.
class LuckSoltOld : public LuckSolt {
 public:
  LuckSoltOld() : LuckSolt(SlotReels::FiveSymbols()) {}
};

// The spin button's press look.
class SlotSpinButton : public Behaviour {
 public:
  unsigned pointerMask() const override { return kPointerDown | kPointerUp; }
  void OnPointerDown(PointerEvent&) override;
  void OnPointerUp(PointerEvent&) override;
};

void RegisterLuckSoltControllers();

// Opening and closing its pop-ups.
void ShowLuckSolt();
void CloseLuckSolt();

}  // namespace tw
