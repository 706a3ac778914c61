// Tutorial guide.
#include "core/guide_manager.h"

#include <algorithm>

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/home_help.h"
#include "core/rules/tray.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/game_user_data.h"

namespace tw {

namespace {

// Places `copy` (already under its new parent) exactly over `original`, at the same size on screen.
void PlaceOver(Node* copy, const Node* original) {
  copy->anchorMin = copy->anchorMax = {0.5f, 0.5f};
  Vec2 ws = original->LossyScale();
  Vec2 ps = copy->parent() ? copy->parent()->LossyScale() : Vec2{1, 1};
  if (ps.x > 1e-6f && ps.y > 1e-6f) copy->scale = {ws.x / ps.x, ws.y / ps.y};
  copy->SetWorldPosition(original->WorldPosition());
}

Vec2 WorldCentre(const Node* n) { return n->LocalToWorld(n->RectMin() + n->RectSize() * 0.5f); }

// A copy shows what its original shows now: pictures, texts and which parts are visible.
void SyncCopy(const Node* original, Node* copy) {
  copy->picture = original->picture;
  copy->text = original->text;
  if (copy->activeSelf() != original->activeSelf()) copy->SetActive(original->activeSelf());
  size_t n = std::min(original->childCount(), copy->childCount());
  for (size_t i = 0; i < n; ++i) SyncCopy(original->child(i), copy->child(i));
}

void HideButtons(Node* n) {
  for (const auto& c : n->children()) {
    if (c->button)
      c->SetActive(false);
    else
      HideButtons(c.get());
  }
}

bool IsUnder(const Node* n, const Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

}  // namespace

// ---- finger pulse ---------------------------------------------------------------------------------

void FingerPulse::Start(Node* finger, const std::string& upSprite, const std::string& downSprite) {
  Stop();
  if (!finger) return;
  Run(NodeRef(finger), upSprite, downSprite);
}

void FingerPulse::Run(const NodeRef& finger, const std::string& upSprite, const std::string& downSprite) {
  Node* f = finger.get();
  if (!f) return;
  auto stopped = std::make_shared<bool>(false);
  stopped_ = stopped;
  auto setSprite = [finger](const std::string& sprite) {
    if (Node* n = finger.get(); n && n->picture) n->picture->sprite = sprite;
  };
  Sequence& seq = Tweens::NewSequence(f);
  seq.Append(Tweens::Scale(f, kPressScale, kHalf));
  seq.InsertCallback(kPressAt, [setSprite, downSprite] { setSprite(downSprite); });
  seq.Append(Tweens::Scale(f, 1.f, kHalf));
  seq.InsertCallback(kReleaseAt, [setSprite, upSprite] { setSprite(upSprite); });
  seq.OnComplete([this, finger, upSprite, downSprite, stopped] {
    if (*stopped) return;
    if (Node* n = finger.get(); n && n->activeInHierarchy()) Run(finger, upSprite, downSprite);
  });
  s_ = std::static_pointer_cast<Sequence>(seq.shared_from_this());
}

void FingerPulse::Stop() {
  if (stopped_) *stopped_ = true;
  stopped_.reset();
  if (auto s = s_.lock()) s->Kill(true);
  s_.reset();
}

bool FingerPulse::running() const {
  auto s = s_.lock();
  return s && s->IsActive();
}

// ---- overlay --------------------------------------------------------------------------------------

void GuideShadow::Bind(Binder& b) {
  b("guideText", guideText);
  b("bubble", bubble);
  b("fingerImage", fingerImage);
}

void GuideShadow::SetText(const std::string& text) {
  if (Node* t = guideText.get(); t && t->text) t->text->value = text;
}

void GuideShadow::HelpTarget(Vec2 worldPos) {
  Vec2 local = node()->WorldToLocal(worldPos);
  float half = node()->RectSize().y * 0.5f;
  if (Node* f = fingerImage.get()) {
    // The fingertip (the pivot, top of the picture) rests just below the target's centre; near the
    // bottom edge the finger turns over and points down from above.
    f->anchorMin = f->anchorMax = {0.5f, 0.5f};
    bool fits = local.y - 22.f - f->size.y > -half + 8.f;
    f->rotation = fits ? 0.f : 180.f;
    f->position = local + (fits ? Vec2{18, -22} : Vec2{-18, 22});
    f->SetActive(true);
  }
  if (Node* b = bubble.get()) {
    // Above the target when there is room under the top bar, otherwise below it.
    float room = half - 190.f - b->size.y * 0.5f;
    float above = local.y + 290.f;
    b->anchorMin = b->anchorMax = {0.5f, 0.5f};
    b->position = {0.f, above <= room ? above : local.y - 260.f};
  }
  FingerAnima();
}

void GuideShadow::FingerAnima() { s.Start(fingerImage.get(), fingerSprite1, fingerSprite2); }

// ---- guide manager --------------------------------------------------------------------------------

GuideManager* GuideManager::OnScreen(Node* levelScreen) {
  if (!levelScreen) return nullptr;
  if (auto* g = levelScreen->GetBehaviourInChildren<GuideManager>(); g && g->alive()) return g;
  // A guide left over from an earlier screen that is still on its way out gives way to the new one.
  if (GuideManager* old = Current(); old && !IsUnder(old->node(), levelScreen)) {
    old->DestroyShadow();
    old->SetHelping(false);
    old->UnregisterSingleton();
  }
  return levelScreen->CreateChild("Guide")->AddBehaviour<GuideManager>();
}

GuideManager* GuideManager::Current() { return HasInstance() ? instance() : nullptr; }

void GuideManager::Awake() {
  if (!RegisterSingleton()) return;
  FindButtons();
}

void GuideManager::FindButtons() {
  Node* screen = node()->parent();
  GamePlayUI* ui = screen ? screen->GetBehaviourInChildren<GamePlayUI>() : nullptr;
  if (!ui) return;
  if (!resetBtnT) resetBtnT = ui->recallBtn;
  if (!tipBtnT) tipBtnT = ui->tipBtn;
  if (!exchangeBtnT) exchangeBtnT = ui->exchangeBtn;
}

void GuideManager::Update(float) {
  // The control under the copy may change while the lesson runs (counts, a purchase in the shop).
  if (Node* original = target_.get())
    if (Node* copy = targetCopy_.get()) SyncCopy(original, copy);
}

void GuideManager::OnDestroy() {
  DestroyShadow();
  // A lesson cut short by leaving the level must not keep the next board from its cover updates.
  if (isHelping_) GameBoardBuilder::guideHelping = false;
  isHelping_ = false;
  UnregisterSingleton();
}

void GuideManager::SetHelping(bool helping) {
  bool was = isHelping_;
  isHelping_ = helping;
  GameBoardBuilder::guideHelping = helping;
  // Removals during the lesson skipped the cover recompute: catch up once it is over.
  if (was && !helping)
    if (GameBoardBuilder* b = GameBoardBuilder::Find()) b->DisableCoverChess();
}

int GuideManager::Level() const {
  return GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 0;
}

int GuideManager::MaxHelpFinishIndex() { return SettingsStore::GetInt(maxKey, 0); }

void GuideManager::SetMaxHelpFinish(int max) {
  if (max <= kProgressLevels) SettingsStore::SetInt(maxKey, max);
}

bool GuideManager::LessonDone(int level) {
  return SettingsStore::HasKey(std::string(maxKey) + std::to_string(level));
}

bool GuideManager::CheckWithStart() { return Level() == 2 ? false : CheckHelp(); }

bool GuideManager::CheckWithPush() { return Level() == 2 ? CheckHelp() : false; }

bool GuideManager::CheckHelp() {
  // One lesson at a time: later taps on level 2 must not stack a second overlay.
  if (isHelping_) return false;
  if (GameManager::currentGameType != GameType::normal) return false;
  int level = Level();
  if (level < 1 || level > kLessonLevels || LessonDone(level)) return false;
  // Only right after the level before was won: earlier the lesson's prop is still locked and the
  // lesson could never end (levels 2 and 3 would refuse every tap); later the level is already won.
  if (MaxHelpFinishIndex() != level - 1) return false;
  const char* text = nullptr;
  switch (level) {
    case 1:
      Help1();
      text = "GuideText1";
      break;
    case 2:
      Help2();
      text = "GuideText2";
      break;
    case 3:
      Help3();
      text = "GuideText3";
      break;
    default:
      Help4();
      text = "GuideText4";
      break;
  }
  // Without its tiles or control on screen a lesson could only block the level.
  GuideShadow* ui = shadowUI();
  if (!ui) {
    DestroyShadow();
    SetHelping(false);
    return false;
  }
  ui->SetText(Localization::Get(text));
  GiveLessonProp(level);
  SetHelping(true);
  return true;
}

void GuideManager::GiveLessonProp(int level) {
  // A prop lesson ends only with a use of its prop, and the recall and tip lessons hold every tile
  // tap until then: without one in stock the level could not go on, so the lesson brings its own.
  GameUserData& user = GameUserData::instance();
  const UserData& d = user.data;
  auto missing = [](int32_t count) { return count > 0 ? 0 : 1 - count; };
  switch (level) {
    case 2:
      user.AddFreeCount(missing(d.recallCount), 0, 0, 0);
      break;
    case 3:
      user.AddFreeCount(0, missing(d.autoTipCount), 0, 0);
      break;
    case 4:
      user.AddFreeCount(0, 0, missing(d.exchangeCount), 0);
      break;
    default:
      break;
  }
}

bool GuideManager::ChessCanTap(ChessItem* item) const {
  if (!isHelping_) return true;
  switch (Level()) {
    case 1:
      return item && std::any_of(tempCanTap.begin(), tempCanTap.end(),
                                 [item](const NodeRef& r) { return r.get() == item->node(); });
    case 2:
    case 3:
      return false;
    default:
      return true;
  }
}

Node* GuideManager::CreateShadow() {
  if (Node* s = shadow.get()) return s;
  Node* parent = nullptr;
  if (GameManager* gm = GameManager::HasInstance() ? GameManager::instance() : nullptr)
    parent = gm->mainCanvas.get();
  if (!parent) parent = node()->parent() ? node()->parent()->parent() : nullptr;
  if (!parent) return nullptr;
  Node* s = Templates::Instantiate(guideShadow, parent);
  if (!s) return nullptr;
  s->SetAsLastSibling();
  shadow = NodeRef(s);
  return s;
}

GuideShadow* GuideManager::shadowUI() const {
  Node* s = shadow.get();
  return s ? s->GetBehaviour<GuideShadow>() : nullptr;
}

void GuideManager::DestroyShadow() {
  if (Node* s = shadow.get()) s->Destroy();
  shadow.reset();
  tempChess.clear();
  tempReal_.clear();
  tempCanTap.clear();
  bufferT.reset();
  target_.reset();
  targetCopy_.reset();
}

void GuideManager::HelpTarget(Node* targetT) {
  if (!targetT) return;
  Node* s = CreateShadow();
  if (!s) return;
  Node* copy = targetT->Clone(s);
  copy->SetAsFirstSibling();
  PlaceOver(copy, targetT);
  // Taps on the copy reach the real control right beneath it, so the copy works like the control.
  copy->inputEnabled = false;
  target_ = NodeRef(targetT);
  targetCopy_ = NodeRef(copy);
  if (GuideShadow* ui = shadowUI()) ui->HelpTarget(WorldCentre(copy));
  SetHelping(true);
}

void GuideManager::Help1() {
  GameBoardBuilder* board = GameBoardBuilder::Find();
  if (!board) return;
  std::vector<ChessItem*> tiles = board->allChessObjs();
  if (tiles.size() < 3) return;
  Node* s = CreateShadow();
  if (!s) return;
  for (size_t k = 0; k < 3; ++k) {
    Node* real = tiles[tiles.size() - 1 - k]->node();
    // Named so that a script can tap them by path; 1 is the one the finger points at first.
    real->name = "LessonTile" + std::to_string(k + 1);
    Node* copy = real->Clone(s);
    copy->SetAsFirstSibling();
    PlaceOver(copy, real);
    copy->inputEnabled = false;
    if (copy->collider) copy->collider->enabled = false;
    NodeRef copyRef(copy);
    tempChess.push_back(copyRef);
    tempReal_.push_back(NodeRef(real));
    tempCanTap.push_back(NodeRef(real));
    // Runs after the tile's own press handler, once the tap has been dealt with.
    if (real->button)
      real->button->AddListener([copyRef] {
        if (GuideManager* g = Current()) g->OnChessClick(copyRef);
      });
  }
  // The tray frame in use, so that the copies have somewhere to go above the shade.
  GameBufferManager* tray = GameBufferManager::Find();
  if (Node* frame = tray ? tray->currentBuffer.get() : nullptr) {
    Node* copy = frame->Clone(s);
    copy->SetAsFirstSibling();
    PlaceOver(copy, frame);
    copy->inputEnabled = false;
    HideButtons(copy);
    Node* row = copy->Find("Content");
    if (!row) row = copy->FindDeep("Buffer");
    if (row) {
      row->DestroyChildren();
      bufferT = NodeRef(row);
    }
  }
  if (GuideShadow* ui = shadowUI())
    if (Node* first = tempChess.front().get()) ui->HelpTarget(WorldCentre(first));
}

void GuideManager::OnChessClick(const NodeRef& copy) {
  auto it = std::find(tempChess.begin(), tempChess.end(), copy);
  if (it == tempChess.end()) return;
  size_t i = static_cast<size_t>(it - tempChess.begin());
  // A refused tap (full tray) leaves the tile on the board and the lesson where it was.
  GameBoardBuilder* board = GameBoardBuilder::Find();
  ChessItem* real = tempReal_[i] ? tempReal_[i]->GetBehaviour<ChessItem>() : nullptr;
  if (board && real && board->board.OnBoard(real->tileIndex)) return;
  tempChess.erase(it);
  tempReal_.erase(tempReal_.begin() + static_cast<std::ptrdiff_t>(i));
  Node* c = copy.get();
  if (tempChess.empty()) {
    if (c) TweenEngine::KillAll(c);
    FinishHelp1();
    return;
  }
  if (GuideShadow* ui = shadowUI())
    if (Node* next = tempChess.front().get()) ui->HelpTarget(WorldCentre(next));
  Node* row = bufferT.get();
  if (!c || !row) return;
  c->SetParentAnchored(row, row->pivot);
  int n = static_cast<int>(row->childCount());
  Tweens::LocalMove(c, {rules::SlotCentreX(n - 1), 0.f}, 0.4f);
}

void GuideManager::FinishHelp() {
  SettingsStore::SetInt(key + std::to_string(Level()), 1);
  DestroyShadow();
}

void GuideManager::FinishHelp1() {
  if (Level() == 1 && isHelping_) {
    FinishHelp();
    SetHelping(false);
  }
}

void GuideManager::FinishRunningLesson() {
  if (!isHelping_) return;
  FinishHelp();
  SetHelping(false);
}

Node* GuideManager::LessonTarget() const {
  // After the end of the level the result screen is what wants a tap.
  BaseGamePlay* play = BaseGamePlay::Find();
  if (!isHelping_ || !play || !play->isPlaying) return nullptr;
  if (Level() == 1) return tempReal_.empty() ? nullptr : tempReal_.front().get();
  return target_.get();
}

Node* GuideManager::AnyLessonTarget() {
  if (GuideManager* g = Current())
    if (Node* t = g->LessonTarget()) return t;
  return HomeHelp::Target();
}

}  // namespace tw
