// One tile on the screen: picture, shade, tap button and collision box; the rule side is the tile of
// the same index in the board's rule state.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/scene.h"

namespace tw {

class ChessItem : public Behaviour {
 public:
  NodeRef boomImg;
  NodeRef cover;
  NodeRef picture;       // the kind's picture
  NodeRef edge, shadow;  // the tile's thickness and its shadow on what lies below
  std::array<int32_t, 3> pos{0, 0, 0};
  int32_t layoutIndex = 0;
  bool able = true;
  int32_t id = 0;
  bool isBattle = false;
  int32_t tileIndex = -1;  // index in the board's rule state

  void Bind(Binder& b) override;
  void Awake() override;

  virtual void PressItem();
  void SetupWithId(int32_t kind, const std::string& img);
  void SetupWithPositionList(int32_t x, int32_t y, int32_t z);
  void SetupWithBattle(const std::string& img);
  void ChangeSprite(const std::string& img);
  std::string PosString() const;
  void MoveToPos();
  void MoveToPosAnima();
  // The arrival: from off-screen (by layer) to its place; w, h are the screen in canvas units.
  void OriginAnima(float w, float h);
  void SetDisable();
  void SetEnable();
  // SetDisable or SetEnable, skipped when that is the look it already has.
  void SetCovered(bool covered);
  void SetButtonDisable();
  void SetButtonEnable();
  void Boom();
  // How many tiles lie exactly beneath this one: the pile shows as a thicker edge.
  void SetStackDepth(int below);

 protected:
  // Puts the tile a screen away from `target`, on side `side` (0 left, 1 right, 2 above, else below),
  // and moves it there; w, h are the screen in canvas units.
  void FlyIn(Vec2 target, int32_t side, float w, float h);

 private:
  // What SetDisable/SetEnable last made of the shade and the button, until another call changes them.
  enum class Look : uint8_t { Unknown, Enabled, Disabled };
  Look look_ = Look::Unknown;
};

// The screen's width and height in the units of the canvas that carries `n`: a fly-in's distance.
Vec2 CanvasScreen(const Node* n);

}  // namespace tw
