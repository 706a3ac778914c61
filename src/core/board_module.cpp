/*
 * Hands the level screen's behaviours, from the game manager and level controller to tiles, guide
 * and home pointer, to the template registry in one call, so they are registered together.
 */
#include "core/board_module.h"

#include "core/base_game_play.h"
#include "core/chess_item.h"
#include "core/game_board_builder.h"
#include "core/game_buffer_manager.h"
#include "core/game_manager.h"
#include "core/game_play_ui.h"
#include "core/guide_manager.h"
#include "core/home_help.h"
#include "core/score_progress.h"
#include "platform/templates.h"

namespace tw {

void RegisterBoardModule() {
  Templates::RegisterControllers<GameManager, BaseGamePlay, GamePlayUI, ScoreProgress, GameBoardBuilder,
                                 GameBufferManager, ChessItem, GuideManager, GuideShadow, HomeHelp>();
}

}  // namespace tw
