// The tray on the screen: tiles fly to their slots next to their kind, triples vanish, a full tray
// without a pending triple loses; recall, revive, tip, the eighth slot and the battle's answers.
#pragma once
#include "core/rules/tray.h"
#include "platform/scene_singleton.h"

namespace tw {

class ChessItem;

class GameBufferManager : public ScreenSingleton<GameBufferManager> {
 public:
  static constexpr const char* kTypeName = "GameBufferManager";

  NodeRef contentT, bufferT, contentT2, bufferT2;
  NodeRef boxCoinsBtn, boxAdBtn;
  NodeRef currentContent, currentBuffer;
  NodeRef slotsT, slotsT2, warnT, warnT2;  // the drawn cells and the one-slot-left warning
  NodeRef burstT;                          // the sparks of a cleared triple
  static constexpr float leftEdge = 0.0f;
  static constexpr float chessW = 116.0f;
  rules::Tray tray;

  int maxCount() const { return tray.maxCount(); }
  int realCount() const { return tray.realCount(); }
  bool isWillFaile() const { return tray.isWillFaile(); }
  // chessList: the tray's tiles, slot 0 first.
  std::vector<ChessItem*> chessList() const;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override { UnregisterSingleton(); }
  void Update(float dt) override;

  void AddChess(ChessItem* chess);
  bool CheckCanSurvival() const { return tray.CheckCanSurvival(); }
  void RemoveFromList(ChessItem* item);
  bool ResetFirstChess();
  void Resurgence();
  bool AutoTip();
  void PressAddGrid();
  void BuyBox();
  void BattleReset();
  // The shrink of a tile leaving the tray for good (cleared or exploded).
  void RemoveFromListVisual(int32_t tile);
  // Landings still to come (tiles in flight with a check attached or not).
  int inFlight() const { return inFlight_; }

 private:
  void SwitchBuffer();
  void SendChessToIndex(ChessItem* chess, const rules::Arrival& arrival);
  void RefreshListPosition(int index, const rules::Arrival* landing);
  void Land(const rules::Arrival& arrival);
  // Cells of the frame in use: usable ones plain, the unbought eighth one locked.
  void DrawSlots();
  void RefreshWarning();
  int inFlight_ = 0;
  int shownCount_ = -1, shownMax_ = -1;
};

}  // namespace tw
