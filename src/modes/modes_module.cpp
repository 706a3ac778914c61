#include "modes/modes_module.h"

#include <memory>
#include <string>

#include "core/auto_player.h"
#include "modes/battle_autoplay.h"
#include "modes/battle_game_play.h"
#include "modes/battle_game_play_ui.h"
#include "modes/battle_pass_manager.h"
#include "modes/battle_pass_ui.h"
#include "modes/battle_screens.h"
#include "modes/fast_eliminate.h"
#include "modes/leaderboard.h"
#include "modes/luck_solt.h"
#include "modes/party_bot.h"
#include "modes/party_manager.h"
#include "modes/party_ui.h"
#include "modes/push_game_play.h"
#include "modes/season_manager.h"
#include "platform/engine.h"
#include "platform/startup.h"
#include "platform/templates.h"
#include "shell/ui/home_ports.h"

namespace tw {
namespace {

// The push mode's bot: it plays the push screen while one is open and reports each triple that
// leaves; an unattended run ends after the third.
std::shared_ptr<void> PushBot(AutoPlayer& bot) {
  bot.screenTarget = [] {
    PushGamePlay* push = PushGamePlay::Find();
    return push ? push->BotTap() : nullptr;
  };
  AutoPlayer* self = &bot;
  auto removals = std::make_shared<Subscription>(PushGamePlay::OnRemoved.Add(
      [self, quit = bot.quitWhenDone, removed = 0](int32_t kind, bool byPlayer) mutable {
        if (self->report)
          self->report("push " + std::string(byPlayer ? "picked" : "matched") + " three of kind " +
                       std::to_string(kind + 1));
        if (quit && ++removed >= 3)
          if (Engine* e = Engine::Current()) e->RequestQuit();
      }));
  return removals;
}

}  // namespace

void RegisterModesModule() {
  Templates::RegisterControllers<PushGamePlay, PushChess, PartyUI, PartyTreasure, FastEliminate,
                                 FastEliminateManager, FastBufferManager, FastChessItem, BattleGamePlay,
                                 BattleGamePlayUI, BattleUI, BattleMatching, BattleTicket, BattleResult,
                                 BattlePassUI, BattlePassCell, Leaderboard, LeaderboardCell>();
  RegisterLuckSoltControllers();
  StartupSteps::Add(30, "party allowances", [] { PartyManager::instance().Init(); });
  StartupSteps::Add(130, "battle pass", [] { BattlePassManager::instance().Init(); });
  // On the home pager: the party's free plays dot the tasks tab, a pass reward the battle tab; the
  // battle and season pages announce a new season; the battle page plays its unlock.
  HomeEntries& home = HomeEntries::Get();
  home.pages[HomePager::kTaskPage].redDot.push_back(
      [] { return PartyManager::instance().HaveFreePlayTimes(); });
  home.pages[HomePager::kBattlePage].redDot.push_back(
      [] { return BattlePassManager::instance().HaveRewardNeddToPay(); });
  for (int32_t page : {HomePager::kBattlePage, HomePager::kSeasonPage})
    home.pages[page].shown.push_back([] { SeasonManager::instance().CheckAlertNewSeason(); });
  home.pages[HomePager::kBattlePage].unlockAnima = [](Node* page) {
    if (BattleUI* battle = page->GetBehaviourInChildren<BattleUI>()) battle->UnlockAnima();
  };
  home.redrawOn.push_back(  // a claim can leave none
      [](std::function<void()> redraw) { return BattlePassManager::OnPassChange.Add(std::move(redraw)); });
  home.redrawOn.push_back(
      [](std::function<void()> redraw) { return PartyManager::OnTimesUpdate.Add(std::move(redraw)); });
  StartupSteps::Add(135, "season", [] { SeasonManager::instance().WatchResumes(); });
  StartupSteps::Add(136, "stored spin", [] { PartyManager::SettleSpin(); });
  // Battles between levels are asked first, so the pager is back on the home page before the party
  // games look for it; a push-mode run plays only the push screen.
  AutoPlayer::AddSetup("battles", [](AutoPlayer& bot) -> std::shared_ptr<void> {
    if (bot.pushMode) return nullptr;
    return std::make_shared<BattleAutoplay>(&bot);
  });
  AutoPlayer::AddSetup("party", [](AutoPlayer& bot) -> std::shared_ptr<void> {
    return std::make_shared<Subscription>(AttachPartyBot(bot));
  });
  AutoPlayer::AddSetup("slot", [](AutoPlayer& bot) -> std::shared_ptr<void> {
    AttachSlotErrand(bot);
    return nullptr;
  });
  AutoPlayer::AddSetup(
      "push", [](AutoPlayer& bot) -> std::shared_ptr<void> { return bot.pushMode ? PushBot(bot) : nullptr; });
}

}  // namespace tw
