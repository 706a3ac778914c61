// Tiles.
#include "core/chess_item.h"

#include <algorithm>

#include "core/base_game_play.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "services/game_config_key.h"
#include "shell/ui/audio_manager.h"

namespace tw {

// Only the edge and shadow are bound as optional; SetStackDepth checks each before moving it, so a
// tile without them still works.
void ChessItem::Bind(Binder& b) {
  b("boomImg", boomImg);
  b("cover", cover);
  b("picture", picture);
  b.Optional("edge", edge);
  b.Optional("shadow", shadow);
}

void ChessItem::Awake() {
  if (Node* n = node(); n->button) {
    n->button->AddListener([this] { PressItem(); });
    // The tap plays the tile's own clip; the button click on top of it would double every tap.
    auto* l = n->GetBehaviour<ButtonAudioListener>();
    if (!l) l = n->AddBehaviour<ButtonAudioListener>();
    l->isActive = l->_isActive = false;
  }
  if (Node* b = boomImg.get()) b->SetActive(false);
}

// The sound comes before ChessOnPress decides, so a tap that the guide or the tray refuses is
// still heard.
void ChessItem::PressItem() {
  if (AudioManager::HasInstance()) AudioManager::instance().PlaySound(AudioManager::instance().clickChess);
  if (BaseGamePlay* play = BaseGamePlay::Find()) play->ChessOnPress(this, false);
}

void ChessItem::SetupWithId(int32_t kind, const std::string& img) {
  id = kind;
  ChangeSprite(img);
}

void ChessItem::SetupWithPositionList(int32_t x, int32_t y, int32_t z) { pos = {x, y, z}; }

// The isBattle flag makes the board's skin change pass over this tile, so it keeps the picture
// given here.
void ChessItem::SetupWithBattle(const std::string& img) {
  isBattle = true;
  id = 998;
  ChangeSprite(img);
}

void ChessItem::ChangeSprite(const std::string& img) {
  if (Node* p = picture.get()) p->picture->sprite = img;
}

std::string ChessItem::PosString() const {
  return std::to_string(pos[0]) + "." + std::to_string(pos[1]) + "." + std::to_string(pos[2]);
}

void ChessItem::MoveToPos() { node()->position = {static_cast<float>(pos[0]), static_cast<float>(pos[1])}; }

// Shades depend on where tiles lie, so the cover is refreshed once the tile has arrived. The
// callback looks the board up at that moment and does nothing if there is none.
void ChessItem::MoveToPosAnima() {
  Tweens::LocalMove(node(), {static_cast<float>(pos[0]), static_cast<float>(pos[1])},
                    GameConfigKey::ChessAnimaTime)
      .SetEase(Ease::OutCubic)
      .OnComplete([] {
        if (GameBoardBuilder* b = GameBoardBuilder::Find()) b->DisableCoverChess();
      });
}

// The layer picks the side in turn: layer 5 gives 5 % 4 = 1, so that layer comes in from the
// right.
void ChessItem::OriginAnima(float w, float h) {
  FlyIn({static_cast<float>(pos[0]), static_cast<float>(pos[1])}, layoutIndex % 4, w, h);
}

void ChessItem::FlyIn(Vec2 target, int32_t side, float w, float h) {
  Vec2 start = target;
  // The board is scaled; the off-screen shift is a screen's worth in board units.
  float s = node()->parent() ? node()->parent()->scale.x : 1.f;
  // Guards the divisions below against a zero or negative scale. With w = 720 and a scale of 0.5
  // the tile starts 1440 board units away, which is 720 on the canvas.
  if (s <= 0) s = 1;
  switch (side) {
    case 0:
      start.x -= w / s;
      break;
    case 1:
      start.x += w / s;
      break;
    case 2:
      start.y += h / s;
      break;
    default:
      start.y -= h / s;
      break;
  }
  node()->position = start;
  Tweens::LocalMove(node(), target, 0.4f);
}

Vec2 CanvasScreen(const Node* n) {
  Engine* e = Engine::Current();
  if (!e) return {720, 1280};
  Scene& s = e->scene();
  const Node* canvas = nullptr;
  // The walk goes on to the root and keeps the last canvas met, so the outermost one sets the
  // scale. A 1080 wide screen at factor 1.5 gives 720 units.
  for (const Node* p = n; p; p = p->parent())
    if (p->canvas) canvas = p;
  float f = canvas ? s.ScaleFactorOf(canvas) : 1.f;
  if (f <= 0) f = 1;
  return s.screenSize() / f;
}

void ChessItem::SetDisable() {
  look_ = Look::Disabled;
  able = false;
  if (Node* c = cover.get()) c->SetActive(true);
  if (node()->button) node()->button->interactable = false;
}

void ChessItem::SetEnable() {
  look_ = Look::Enabled;
  able = true;
  if (Node* c = cover.get()) c->SetActive(false);
  if (node()->button) node()->button->interactable = true;
}

// The frame cover pass calls this for its tiles on every update, so an unchanged look returns
// early without touching the nodes.
void ChessItem::SetCovered(bool covered) {
  // `able` is public: a look is taken as kept only while it still agrees.
  if (look_ == (covered ? Look::Disabled : Look::Enabled) && able == !covered) return;
  if (covered)
    SetDisable();
  else
    SetEnable();
}

void ChessItem::SetButtonDisable() {
  // The shade and button no longer match a recorded look; Unknown makes the next SetCovered apply
  // its state in full.
  look_ = Look::Unknown;
  if (Node* c = cover.get()) c->SetActive(false);
  if (node()->collider) node()->collider->enabled = false;
  if (node()->button) node()->button->interactable = false;
  // A tile on its way to the tray passes over the board; taps there belong to the tiles beneath.
  node()->inputEnabled = false;
}

// Leaves the shade and `able` alone; the caller must refresh the cover afterwards, as RecallChess
// does through DisableCoverChess.
void ChessItem::SetButtonEnable() {
  look_ = Look::Unknown;
  if (node()->collider) node()->collider->enabled = true;
  if (node()->button) node()->button->interactable = true;
  node()->inputEnabled = true;
}

void ChessItem::Boom() {
  SetButtonDisable();
  Node* b = boomImg.get();
  // The callback holds the index rather than the tile, so it needs nothing from this object when
  // it runs.
  int32_t tile = tileIndex;
  auto done = [tile] {
    if (GameBufferManager* tray = GameBufferManager::Find()) tray->RemoveFromListVisual(tile);
  };
  // Without a boom image there is no animation to wait for, so the tray is told at once.
  if (!b) {
    done();
    return;
  }
  b->SetActive(true);
  b->scale = {0.9f, 0.9f};
  Tweens::Scale(b, 1.1f, 0.3f).SetLoops(3, LoopType::Yoyo).OnComplete(done);
}

void ChessItem::SetStackDepth(int below) {
  // One tile is 7 units thick; each tile beneath adds 5, up to a pile of four.
  const float thickness = 7.f + 5.f * static_cast<float>(std::clamp(below, 0, 3));
  if (Node* e = edge.get()) e->position = {0, -thickness};
  // The shadow sits 5 below the edge: with two tiles beneath, the edge is at -17 and the shadow at
  // -22.
  if (Node* s = shadow.get()) s->position = {3, -5 - thickness};
}

}  // namespace tw
