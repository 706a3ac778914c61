// The board on the screen: builds tiles from a prepared layout through the deal rules, keeps the
// screen in step with the board's rule state, runs the cover test and the arrival animation.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/rules/board_state.h"
#include "core/rules/cover.h"
#include "core/rules/level_layout.h"
#include "platform/scene_singleton.h"

namespace tw {

class ChessItem;

class GameBoardBuilder : public ScreenSingleton<GameBoardBuilder> {
 public:
  static constexpr const char* kTypeName = "GameBoardBuilder";

  std::string chessPrefab = "ChessItem";
  NodeRef boardT;
  std::vector<std::string> chessSprite;
  std::optional<std::string> battleSprite;
  // The level whose difficulty row sets the kinds when it is not the level being played (a battle's map).
  std::optional<int32_t> dealLevel;
  // The rule state: tile i of the board is the ChessItem at chessItems[i].
  rules::BoardState board;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override { UnregisterSingleton(); }

  // allChessObjs: the tiles on the board, in board order.
  std::vector<ChessItem*> allChessObjs() const;
  ChessItem* Item(int tileIndex) const;
  int TileTotal() const { return static_cast<int>(items_.size()); }

  void CreatBoard(const GamePlayData& playData);
  void DisableCoverChess();
  void RemoveChess(ChessItem* chess);
  void CheckWin();
  void RecallChess(ChessItem* chessItem);
  void AutoTip(int firstId, int collectionCount);
  void RandomAllChess(bool isInit, bool anima);
  void BattleResurgence(const std::vector<int32_t>& trayTiles);
  void ChessSkinChange();
  // The picture of a kind in the current selection.
  std::string PictureOf(int32_t kind) const;
  // Guide: while a lesson runs, taps do not refresh the cover.
  static inline bool guideHelping = false;
  // The arrival animation is running (taps still work).
  bool arriving() const { return arriving_; }

 private:
  void SyncPlaces();       // positions, layers and drawing order from the rule state
  void ApplyCover();       // shades from the rule state (slow phones)
  void ApplyFrameCover();  // shades from the tiles' current positions (normal phones)
  void LayoutAnima();
  bool lowPhone() const;

  std::vector<NodeRef> items_;
  std::vector<ChessItem*> chess_;  // the controller of items_[i], valid while that node lives
  std::vector<ChessItem*> frame_;  // the frame cover pass's tiles in board order, for that pass only
  std::vector<int32_t> pictures_;  // kind k -> chessSprite[pictures_[k - 1]]
  rules::CoverTester tester_;
  std::vector<rules::CoverProbe> probes_;
  std::vector<uint8_t> covered_;
  bool arriving_ = false;
};

}  // namespace tw
