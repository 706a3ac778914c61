// Push mode: a chain of tiles rolls along a corner path; three picked tiles of one kind leave it,
// the chain closes its gaps by rolling back, and three neighbours of one kind that meet leave on
// their own. A screen of its own, opened only by the game's --push-mode flag (and, in debug
// builds, from the settings card).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lifetime.h"
#include "platform/path_tween.h"
#include "platform/scene_singleton.h"
#include "platform/text_field.h"

namespace tw {

class PushGamePlay;

// One tile of the chain.
class PushChess : public Behaviour {
 public:
  int32_t id = 0;  // tile kind, 0-based
  NodeRef img;
  NodeRef selectImg;
  float speed = 0.001f;  // kept from the design; the path motion sets the pace
  Vec2 currentVelocity;
  Vec2 targetPos;
  bool Showing = false;  // its tap animation is running

  void Bind(Binder& b) override;
  void Awake() override;
  void SetTargetPosition(Vec2 p) { targetPos = p; }
  void PressChess();
  bool selected() const { return selectImg && selectImg->activeSelf(); }
  void SetSelected(bool on);
};

class PushGamePlay : public ScreenSingleton<PushGamePlay> {
 public:
  static constexpr const char* kTypeName = "PushGamePlay";
  // The screen's template; it is opened by nothing else in the game.
  static constexpr const char* kTemplate = "PushGame";
  static Node* Open(Node* parent);

  // Bound nodes.
  NodeRef targetsRoot;  // its children are the path's corner points, in order
  NodeRef content;      // tiles are created here
  NodeRef line;         // the first piece of the drawn path
  NodeRef backgraound;
  NodeRef resetBtn, changeBtn;
  NodeRef closeBtn;  // leaves the screen (optional)
  NodeRef message;   // refusals of the tester's input
  TextField* stepInput = nullptr;
  TextField* colorInput = nullptr;
  std::string pushChessPrefab = "PushGameChess";

  std::vector<Vec2> targetPos;
  std::vector<int32_t> chessPool;
  std::vector<NodeRef> allChess;  // oldest (furthest along) first
  std::vector<std::shared_ptr<PathTween>> allTween;
  // The picked tiles themselves, at most 3: chain positions shift as tiles leave.
  std::vector<NodeRef> selectChess;
  std::vector<std::string> wattingSprite;
  NodeRef lastChess;

  static constexpr int chessCount = 99;
  static constexpr float chessDistance = 180.f;
  static constexpr float animaTime = 15.f;
  static constexpr float chessBackSpeed = -4.f;
  static constexpr float lineWidth = 0.4f;
  static constexpr float lineSpeed = -1.5f;
  static constexpr float bigTime = 0.2f;
  static constexpr const char* key = "pool_list";
  // Board units per width unit of the path: a tile is 100 units wide.
  static constexpr float kLineUnits = 100.f;

  static const std::vector<int32_t> poolList1, poolList2, poolList3, poolList4;
  std::vector<int32_t> poolList = poolList3;
  float eachPosition = -1;
  bool chechking = false;
  std::vector<NodeRef> cache;  // the automatic triple being removed
  int32_t poolIndex = 0;
  std::vector<NodeRef> allLine;

  void Bind(Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

  void PressChess(PushChess* chess);
  // Whether a tap on this tile may pick it.
  bool CanPick(const PushChess* chess) const;
  void ChangeList();
  void Reset();

  // Frame steps, in the order the screen runs them.
  void CreatPool();
  void CheckCreatNewChess();
  void ChessMatch();
  void CheckReverse();
  void ChangeLine(float dt);
  void ChessAutoMatch();

  void SetLine();
  void CreatChess();
  // Parses a tester sequence: comma-separated kinds 1..kinds; nullopt for anything else.
  static std::optional<std::vector<int32_t>> ParseSequence(const std::string& text, int kinds);
  PushChess* ChessAt(size_t i) const;
  bool removing() const { return removal_.has_value(); }
  // What a player who wants triples taps now: a tile of the kind picked so far (or of a kind with
  // three tiles on screen), Reset when a mixed pick blocks the chain, nullptr to wait.
  Node* BotTap() const;
  // Raised when three tiles have left: their kind (0-based) and whether the player picked them.
  static inline Event<int32_t, bool> OnRemoved;

 private:
  struct Removal {
    std::vector<NodeRef> tiles;
    bool byPlayer = false;
    bool started = false;
  };
  void StartRemoval(std::vector<NodeRef> tiles, bool byPlayer);
  void AdvanceRemoval();
  void GrowAndLeave();
  void FinishRemoval();
  void LeaveChain(Node* tile);
  void ShowMessage(const std::string& text);

  std::optional<Removal> removal_;
  Lifetime removalLife_;  // the pending steps of a removal; Reset ends them
  Vec2 lastPos_;          // where the newest tile is (or was when it left)
  float lineTime_ = 0;
};

}  // namespace tw
