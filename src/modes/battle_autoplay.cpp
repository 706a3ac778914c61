// The bot's battles.
#include "modes/battle_autoplay.h"

#include <memory>
#include <string>

#include "core/auto_player.h"
#include "core/base_game_play.h"
#include "core/game_manager.h"
#include "modes/battle_game_play.h"
#include "modes/battle_screens.h"
#include "modes/season_manager.h"
#include "platform/event.h"
#include "player/game_user_data.h"
#include "player/qorv_coins_manager.h"
#include "progression/level_success.h"
#include "shell/ui/home_ports.h"

namespace tw {
namespace {

// Steers the bot into a battle after a won level and back out again. One shared flag, due, links
// the parts: the level-end event sets it, the home rule follows it to the battle page and its
// button, and the pop-up rule answers the screens on the way. The battle's end clears it, as does
// running out of tickets and coins. Trophies are summed as they are booked, then reported and
// zeroed when the battle ends.
bool Affordable() {
  return GameUserData::instance().data.battleInfo.battleTicket > 0 ||
         QORVCoinsManager::instance().Coins() >= BattleTicket::kPrice;
}

bool BattleOpen() { return GameManager::HasInstance() && GameManager::instance()->CanPlayBattle(); }

}  // namespace

struct BattleAutoplay::State {
  bool due = false;    // a battle comes before the next level
  int32_t booked = 0;  // trophies the battle's result booked
};

BattleAutoplay::BattleAutoplay(AutoPlayer* bot) : state_(std::make_shared<State>()) {
  // The lambdas capture this shared pointer and not the object itself, because the targets pushed
  // into the bot can outlive it.
  std::shared_ptr<State> st = state_;
  levelEnded_ = BaseGamePlay::OnLevelEnded.Add([st](bool won) {
    if (won && BattleOpen() && Affordable()) st->due = true;
  });
  booked_ = BattleResult::OnTrophiesBooked.Add([st](int32_t d) { st->booked += d; });
  battleEnded_ = BattleGamePlay::OnBattleEnded.Add([st, bot](bool won, int32_t my, int32_t ai) {
    st->due = false;
    if (bot->report)
      bot->report(std::string("battle ") + (won ? "won " : "lost ") + std::to_string(my) + " vs " +
                  std::to_string(ai) + ", +" + std::to_string(st->booked) + " trophies");
    st->booked = 0;
  });
  seasonBegun_ = SeasonManager::OnNewSeasonStartedDelegate.Add([bot] {
    if (bot->report) bot->report("season begins " + SeasonManager::SeasonName());
  });
  bot->homeTargets.push_back([st]() -> Node* {
    HomePager* home = HomePager::Find();
    if (!home) return nullptr;
    // Checked again here because the ticket or coins may have gone since the win. With due
    // cleared, the next lines lead back to the home page.
    if (st->due && !(BattleOpen() && Affordable())) st->due = false;
    int want = st->due ? HomePager::kBattlePage : HomePager::kHomePage;
    if (home->currentIndex != want) return home->TabNode(want);
    if (!st->due) return nullptr;
    Node* page = home->Page(HomePager::kBattlePage);
    BattleUI* battle = page ? page->GetBehaviourInChildren<BattleUI>() : nullptr;
    return battle ? battle->battleBtn.get() : nullptr;
  });
  // nullptr leaves the pop-up to the others and its obvious button.
  bot->popUpTargets.push_back([st](Node* pop) -> std::optional<Node*> {
    Node* n = [&]() -> Node* {
      if (auto* win = pop->GetBehaviour<LevelSuccess>())
        return st->due && BattleOpen() && Affordable() ? win->homeBtn.get() : nullptr;
      if (auto* m = pop->GetBehaviour<BattleMatching>()) {
        if (m->searching()) return nullptr;
        if (Affordable()) return m->playBtn.get();
        // Neither ticket nor coins are left: without clearing due, the win pop-up and home rules
        // would still treat a battle as pending.
        st->due = false;
        return m->closeBtn.get();
      }
      if (auto* shop = pop->GetBehaviour<BattleTicket>()) {
        if (QORVCoinsManager::instance().Coins() >= BattleTicket::kPrice) return shop->buyBtn.get();
        st->due = false;
        return shop->closeBtn.get();
      }
      if (auto* result = pop->GetBehaviour<BattleResult>()) return result->closeBtn.get();
      return nullptr;
    }();
    // A null button becomes nullopt, so an optional that holds a value holds a real node.
    return n ? std::optional<Node*>(n) : std::nullopt;
  });
}

BattleAutoplay::~BattleAutoplay() = default;

}  // namespace tw
