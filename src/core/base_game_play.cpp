// Level controller.
#include "core/base_game_play.h"

#include <algorithm>

#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/game_progress_manager.h"
#include "core/guide_manager.h"
#include "core/home_help.h"
#include "core/outer_screens.h"
#include "core/score_progress.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/qorv_coins_manager.h"
#include "progression/maps/map_manager.h"
#include "services/event_manager.h"
#include "services/global_config.h"
#include "shell/ui/alert.h"

namespace tw {

namespace {

// The highest map whose arrival was announced ("Max-Map", kept by the map screen).
int32_t OldMaxMap() { return SettingsStore::GetInt("Max-Map", 1); }

// The home screen's pointer at its map button; false while the home screen has none to show.
bool ShowHomeMapHelp() { return HomeHelp::Show(); }

}  // namespace

void BaseGamePlay::Awake() { RegisterSingleton(); }

void BaseGamePlay::Start() {
  // The slot offer starts the level itself once the player has chosen.
  if (CheckShowPregetGrid()) return;
  PlayStart();
}

int BaseGamePlay::GuideProgress() { return GuideManager::MaxHelpFinishIndex(); }

GamePlayUI* BaseGamePlay::ui() const { return node()->GetBehaviourInChildren<GamePlayUI>(); }

ScoreProgress* BaseGamePlay::scoreProgress() const {
  GamePlayUI* u = ui();
  return u ? u->scoreProgress() : nullptr;
}

bool BaseGamePlay::CheckShowPregetGrid() {
  if (GameManager::currentGameType != GameType::normal) return false;
  const GameConfigModel& cfg = GlobalConfig::GetGameConfig();
  if (!cfg.game_preget_grid || (cfg.game_buffer_type != 1 && cfg.game_buffer_type != 2)) return false;
  int32_t left = SettingsStore::GetInt(dayGridCountKey, kDailyGridOffers);
  if (CommonUtil::CheckIsNewDay(dayGridKey)) {
    CommonUtil::NoteNewDay(dayGridKey);
    SettingsStore::SetInt(dayGridCountKey, kDailyGridOffers);
  } else if (left <= 0) {
    return false;
  }
  // Waiting for an offer that never opened would leave the level without a board.
  if (!GameManager::HasInstance() || !OuterScreens::Open(OuterScreens::Get().adGridUI)) {
    Log::Error("slot offer could not be opened; the level starts without it");
    return false;
  }
  EventManager::Track("show_play_grid");
  return true;
}

// May be called again, by Start or after the offer: started_ keeps a second call from rebuilding
// the board and adding a second timer. It is set only once the data has loaded, so a failed load
// does not block a later try.
void BaseGamePlay::PlayStart() {
  if (started_) return;
  isPlaying = true;
  auto data = GameProgressManager::instance().GetNowLevelData();
  if (!data) {
    // No board, no level: back to the home screen.
    isPlaying = false;
    if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
    return;
  }
  levelData = std::move(*data);
  if (GameBoardBuilder* b = GameBoardBuilder::Find()) b->CreatBoard(levelData);
  started_ = true;
  GuideCheckWithStart();
  EventManager::TrackWithLevel("level_begin");
  TimeAdd();
  Scheduler::Repeat(node(), 1.f, 1.f, [this] { TimeAdd(); });
  Scheduler::Delay(node(), 0.4f, [this] { CheckNewMap(); });
}

void BaseGamePlay::CheckNewMap() {
  int32_t map = MapManager::instance().MaxLevelMapID();
  if (OldMaxMap() >= map) return;
  Alert* alert = GameManager::HasInstance() ? ShowAlert(Localization::Get("Unlock New Map")) : nullptr;
  if (!alert) return;
  Node* ok = alert->okBtn.get();
  if (!ok || !ok->button) return;
  ok->button->AddListener([map] {
    bool announced = false;
    if (map == 2)
      announced = ShowHomeMapHelp();
    else if (GameManager::HasInstance())
      announced = OuterScreens::Open(OuterScreens::Get().map);
    // The map screen stores the new map; when nothing could show it, store it here so that the
    // notice does not cut every later level short.
    if (!announced) SettingsStore::SetInt("Max-Map", map);
    if (GameManager* gm = GameManager::instance()) gm->PauseBackHome();
  });
}

// A tip skips the guide's check but not the tray's. All checks come before the first change, so a
// refused press leaves both board and tray as they were.
void BaseGamePlay::ChessOnPress(ChessItem* item, bool isTip) {
  if (!item) return;
  if (!isTip && !GuideChessCanTap(item)) return;
  GameBufferManager* tray = GameBufferManager::Find();
  GameBoardBuilder* board = GameBoardBuilder::Find();
  if (!tray || !board || !tray->CheckCanSurvival()) return;
  board->RemoveChess(item);
  tray->AddChess(item);
  // Called after the move, so the guide sees the tile already in the tray.
  GuideCheckWithPush();
}

void BaseGamePlay::OnGameOver(bool isSuccess) {
  if (!isPlaying) return;
  isPlaying = false;
  int level = GameManager::HasInstance() ? GameManager::instance()->currentLevelID : 1;
  endedLevel = level;
  // The win screen stores the win as it opens, before the win is told anyone: a kill after the
  // line or the event never finds the level still to play. The level is the one just played.
  if (GameManager::HasInstance())
    OuterScreens::Open(isSuccess ? OuterScreens::Get().levelSuccess : OuterScreens::Get().levelFailed);
  Log::Info("level " + std::to_string(level) + (isSuccess ? " won" : " lost"));
  EventManager::TrackJson(isSuccess ? "level_completed" : "level_fail",
                          "{\"level\":\"" + std::to_string(level) + "\"}");
  OnLevelEnded.Raise(isSuccess);
}

// True when this triple completes a group of kPiggyTriples within kPiggyWindow of play time. Were
// the window 10, a triple at 16 would drop one made at 5 (11 old) and keep one made at 6 (10 old).
bool BaseGamePlay::NoteTripleForPiggyBank() {
  if (enableTimes >= kPiggyMaxBonus) return false;
  breakTime.push_back(playTime);
  if (static_cast<int>(breakTime.size()) < kPiggyTriples) return false;
  // An entry exactly a window old still counts.
  std::erase_if(breakTime, [this](int32_t t) { return playTime - t > kPiggyWindow; });
  if (static_cast<int>(breakTime.size()) < kPiggyTriples) return false;
  // Emptied so that each triple counts towards one bonus only; the next bonus needs a full new
  // group.
  breakTime.clear();
  ++enableTimes;
  return true;
}

void BaseGamePlay::Break(Vec2 pos) {
  if (ScoreProgress* s = scoreProgress()) s->AddScore();
  if (!NoteTripleForPiggyBank()) return;
  // The coins are added before the screen is asked to show them, so they count even when the level
  // has no UI.
  QORVCoinsManager::instance().AddPiggyBank(Random::Range(30, 60));
  if (GamePlayUI* u = ui()) u->CollectionCoins(pos);
}

// Tells whether a tile with a higher layoutIndex overlaps this one. The comparison is strict, so
// the tile itself and others of the same index do not count.
bool BaseGamePlay::CheckOverlap(ChessItem* chessItem) {
  Engine* e = Engine::Current();
  if (!e || !chessItem || !chessItem->node()->collider) return false;
  Node* n = chessItem->node();
  Vec2 s = n->LossyScale();
  // The query box is in world units: a collider 2 wide on a node scaled by 0.5 gives a box 1 wide,
  // centred on the collider's offset rather than the node's origin.
  auto hits = e->scene().OverlapBox(n->LocalToWorld(n->collider->offset),
                                    {n->collider->size.x * s.x, n->collider->size.y * s.y});
  int gathered = 0;
  for (Node* h : hits) {
    // Only the first 20 hits are examined, and hits that are not tiles use up places too.
    if (++gathered > 20) break;
    if (ChessItem* other = h->GetBehaviour<ChessItem>(); other && other->layoutIndex > chessItem->layoutIndex)
      return true;
  }
  return false;
}

// ---- Guide call sites ---------------------------------------------------------------------------

void BaseGamePlay::FinishHelp1() {
  if (GuideManager* g = GuideManager::Current()) g->FinishHelp1();
}

// Without a guide every tile may be tapped.
bool BaseGamePlay::GuideChessCanTap(ChessItem* item) {
  GuideManager* g = GuideManager::Current();
  return !g || g->ChessCanTap(item);
}

void BaseGamePlay::GuideCheckWithStart() {
  if (BaseGamePlay* play = Find())
    if (GuideManager* g = GuideManager::OnScreen(play->node())) g->CheckWithStart();
}

void BaseGamePlay::GuideCheckWithPush() {
  if (GuideManager* g = GuideManager::Current()) g->CheckWithPush();
}

bool BaseGamePlay::GuideIsHelping() {
  GuideManager* g = GuideManager::Current();
  return g && g->isHelping();
}

void BaseGamePlay::GuideFinishPropLesson() {
  if (GuideManager* g = GuideManager::Current()) {
    // The lesson is finished first and the flag cleared after it, so helping ends up off whatever
    // state FinishHelp leaves.
    g->FinishHelp();
    g->SetHelping(false);
  }
}

}  // namespace tw
