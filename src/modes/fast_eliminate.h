// The quick match: a designed board of layered tiles that flies in, a tray of 7 slots of its own,
// 3 coins into the pot for every triple and a 60-second bar from the first triple on. It ends once,
// on an empty board, a full tray without a triple or the bar running out, and pays the pot.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/chess_item.h"
#include "core/rules/cover.h"
#include "platform/event.h"
#include "platform/scene_singleton.h"
#include "shell/ui/base_pop_up_manager.h"

namespace tw {

class Tween;

// A board tile of the quick match.
class FastChessItem : public ChessItem {
 public:
  Vec2 originPos;  // its designed place, remembered when its fly-in starts

  void PressItem() override;
  // The fly-in: from a screen away (by layer) back to its place; w, h are the screen in canvas units.
  void Origin(float w, float h);
};

// The screen's marker; the managers live on its children.
class FastEliminate : public Behaviour {
 public:
  static constexpr const char* kPopUp = "FastEliminate";
  static constexpr PopShowType kPopShow = PopShowType::Fade;
};

// One tile of the designed board: centre in board units and layer.
struct FastTilePlace {
  int32_t x, y, layoutIndex;
};

class FastEliminateManager : public ScreenSingleton<FastEliminateManager> {
 public:
  static constexpr const char* kTypeName = "FastEliminateManager";
  static constexpr float kBarSeconds = 60.f;
  static constexpr int32_t kCoinsPerTriple = 3;

  // How the game ended (for the screen's last look and the bot's report).
  enum class Ending : uint8_t { None, BoardEmpty, TimeUp, TrayFull };

  NodeRef progress;      // the time bar, a filled picture
  NodeRef coinNum;       // the pot
  NodeRef boardContent;  // the tiles' parent
  NodeRef backBtn;
  std::string chessPrefab = "FastChessItem";
  // The designed board: a heart of three layers, 87 tiles.
  static const std::vector<FastTilePlace>& Design();
  // Used instead of Design() when set (tests build small boards); read when the screen starts.
  static inline std::vector<FastTilePlace> designOverride;
  static inline std::vector<std::string> spriteOverride;  // likewise for the pictures

  std::vector<FastChessItem*> originChess;  // every tile, owned by the screen
  std::vector<std::string> chessSprite;
  std::vector<FastChessItem*> allChess;  // still on the board, in board order
  bool endAnima = false;
  int32_t collectedCoins = 0;
  bool isGameOver = false;
  Ending ending = Ending::None;

  // Raised once per game, after the pot is paid: the pot.
  static inline Event<int32_t> OnGameEnded;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override { UnregisterSingleton(); }

  void CreatBoard();
  void ChessOnPress(FastChessItem* item);
  void RefreshCover();
  void Break();
  void CheckWin();
  void OnGameOver(Ending why);
  void PressBack();
  // The time bar has started (at the first triple).
  bool timeRunning() const { return timerStarted_; }
  float timeFill() const;
  // What a player who wants triples taps now: a tile, the back control once the game is over, or
  // nullptr to wait.
  Node* BotTap() const;

 private:
  using Layers = std::map<int32_t, std::vector<FastChessItem*>>;  // the tiles by layer
  Layers AddDic() const;
  void ReSort(const Layers& layers);
  void LayoutAnima(const Layers& layers);
  void TimeSub();
  rules::CoverTester tester_;
  std::vector<rules::CoverProbe> probes_;
  std::vector<uint8_t> covered_;
  std::weak_ptr<Tween> bar_;
  bool timerStarted_ = false;
};

class FastBufferManager : public ScreenSingleton<FastBufferManager> {
 public:
  static constexpr const char* kTypeName = "FastBufferManager";
  static constexpr float leftEdge = 10.0f;
  static constexpr float chessW = 142.0f;
  static constexpr int maxCount = 7;
  static constexpr float SlotX(int i) { return leftEdge + chessW / 2 + static_cast<float>(i) * chessW; }

  NodeRef contentT;
  bool isWillFaile = false;
  std::vector<FastChessItem*> chessList;  // left to right; one kind always stands together

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override { UnregisterSingleton(); }

  void AddChess(FastChessItem* chess);
  void SendChessToIndex(FastChessItem* chess, int index);
  void RefreshListPosition(int index, bool callBack);
  void CheckBreak(int32_t id);
  // Tiles whose landing check has not run yet.
  size_t pendingChecks() const { return pending_.size(); }

 private:
  bool HasTriple() const;
  // The tiles whose landing still owes a check; a later move of the tile carries it to its new end.
  std::set<const FastChessItem*> pending_;
  std::map<const FastChessItem*, std::weak_ptr<Tween>> moves_;
};

// Opening and closing its pop-ups.
void ShowFastEliminate();
void CloseFastEliminate();

}  // namespace tw
