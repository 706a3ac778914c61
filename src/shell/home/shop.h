// The shop with its two tabs (store products; props for coins), the store products as the first home
// page, the one-time gift pack, the free prop and free coins offers and the two extra-slot offers.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class CollectAnima;
class Treasure;

// The products for money with the restore button: the shop's first tab and the home pager's first page.
class ShopProducts : public Behaviour {
 public:
  NodeRef noAdsItem;  // the ad-removal entry
  NodeRef restoreBtn;
  NodeRef list;            // one child per product; each child's name is its catalogue index
  int32_t lastIndex = -1;  // the product bought last from this panel

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override { CheckRemoveAds(); }

  void PressPurchase(int32_t index);
  void PressResetore();
  void PurchaseSuccess();
  void RestoreSuccess();
  void CheckRemoveAds();

 private:
  bool Speaks() const;
  NodeRef lastButton_;
};

class Shop : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Shop";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  // FreeProps.PropType.
  enum PropType : int32_t { None = 0, Recall = 1, Tip = 2, Exchange = 3 };

  NodeRef shopPanel, shopButtonOn, shopButtonOff;
  NodeRef coinsPanel, coinsButtonOn, coinsButtonOff;
  NodeRef coinsText;  // the balance (optional)
  NodeRef recallBtn, tipBtn, exchangeBtn, closeBtn;
  NodeRef recallCount, tipCount, exchangeCount;  // what the player holds (optional)
  int32_t wishType = None;

  void Bind(Binder& b) override;
  void Awake() override;

  void ShowShopPanel();
  void ShowCoinsPanel();
  // type: "recall", "tip" or "exchange".
  void PurchaseByCoins(const char* type);
  void PressClose();
  void Refresh();
};

class Gift : public Behaviour {
 public:
  static constexpr const char* kPopUp = "Gift";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef buyBtn, closeBtn;
  void Bind(Binder& b) override;
  void Awake() override;
  void PressPurchase();
  void PressClose();
};

class FreeProps : public Behaviour {
 public:
  static constexpr const char* kPopUp = "FreeProps";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef propImage;
  std::string recallSprite = "emoji/21A9", tipSprite = "emoji/1F4A1", exchangeSprite = "emoji/1F500";
  NodeRef propNumText;
  NodeRef watchBtn, closeBtn;
  int32_t recallCount = 0, tipCount = 0, exchangeCount = 0;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void SetUpProps(int32_t propType, int32_t propNum);
  void PressWatch();
  void PressClose();
};

class FreeCoins : public Behaviour {
 public:
  static constexpr const char* kPopUp = "FreeCoins";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef windowView, resultView;
  Treasure* treasure = nullptr;
  CollectAnima* collectAnima = nullptr;
  NodeRef okBtn, collectBtn, closeBtn;
  bool showing = false;

  void Bind(Binder& b) override;
  void Awake() override;
  void PressOk();
  void PressCollect();
  void PressClose();
};

class GridAdUnlock : public Behaviour {
 public:
  static constexpr const char* kPopUp = "AdGridUI";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef level, todyTimesText, playBtn, adBtn;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void PressPlay();
  void PressAd();

 private:
  bool chosen_ = false;
};

class BoxPropShop : public Behaviour {
 public:
  static constexpr const char* kPopUp = "BoxPropShop";
  static constexpr PopShowType kPopShow = PopShowType::Card;
  NodeRef coinsObj, adObj, myCoinsText, closeBtn;
  NodeRef coinsBtn, adBtn;  // the buttons of the two offers
  Color greeColor = Color::Rgb(0x25873F);
  Color redColor = Color::Rgb(0xE5533D);
  static constexpr int32_t cost = 300;

  void Bind(Binder& b) override;
  void Awake() override;
  void Refresh(int32_t coins);
  void PressCoins();
  void PressAd();
  void PressClose();

 private:
  void Finish();
  bool done_ = false;
};

void RegisterShopControllers();

// Opening and closing its pop-ups.
void ShowFreeProps(int32_t type);
void CloseFreeProps();
void ShowIAPShop();
void ShowCoinsShop(int32_t propType);
void CloseShop();
void CloseShopNoCover();
void ShowGift();
void CloseGift();
void ShowFressCoins();
void CloseFreeCoins();
void ShowBoxPropShop();
void CloseBoxPropShop();
void ShowAdGridUI();
void CloseAdGridUI();

}  // namespace tw
