// The stored win and its chest.
#include "progression/level_chest.h"

#include <algorithm>
#include <limits>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "player/common_util.h"
#include "player/game_user_data.h"

namespace tw {

int32_t LevelChest::StoredBar() {
  // A count outside the bar (a damaged or edited file) reads as the nearest end.
  return std::clamp(GameUserData::instance().data.rewardProgress, 0, kStarsPerChest - 1);
}

LevelChest::Stored LevelChest::StoreWin(int32_t stars) {
  Stored s;
  const int32_t t = StoredBar() + std::max(0, stars);
  s.bar = t % kStarsPerChest;
  Json j{{"bar", s.bar}};
  // The draw, its first-chest flag and the stored chest commit together.
  SettingsStore::Batch([&] {
    if (t >= kStarsPerChest) {
      s.chest = Treasure::DrawContents();
      s.number = CommonUtil::GetIncrCount(kCountKey);
      j["number"] = s.number;
      j["chest"] = {s.chest->recall, s.chest->tip, s.chest->exchange, s.chest->coins};
    }
    SettingsStore::SetString(kKey, j.dump());
  });
  return s;
}

void LevelChest::ApplyBar() {
  auto s = Read();
  if (!s) return;
  GameUserData& user = GameUserData::instance();
  if (user.data.rewardProgress != s->bar) user.SetRewardProgress(s->bar);
  if (!s->chest) SettingsStore::DeleteKey(kKey);
}

std::optional<LevelChest::Stored> LevelChest::Read() {
  if (!SettingsStore::HasKey(kKey)) return std::nullopt;
  auto j = ParseJson(SettingsStore::GetString(kKey));
  Stored s;
  if (!j || !j->is_object() || !j->contains("bar") || !(*j)["bar"].is_number_integer()) {
    Log::Error(std::string(kKey) + " is not a stored win");
    return std::nullopt;
  }
  s.bar = std::clamp((*j)["bar"].get<int32_t>(), 0, kStarsPerChest - 1);
  auto c = j->find("chest");
  if (c != j->end() && c->is_array() && c->size() == 4) {
    auto at = [&](size_t i) { return (*c)[i].is_number_integer() ? std::max(0, (*c)[i].get<int32_t>()) : 0; };
    s.chest = TreasureContents{at(0), at(1), at(2), at(3)};
    if (auto n = j->find("number"); n != j->end() && n->is_number_integer()) s.number = n->get<int32_t>();
  }
  return s;
}

bool LevelChest::Collect(int32_t times) {
  auto s = Read();
  if (!s || !s->chest) return false;
  GameUserData::PurchaseGrant g;
  // The grant journal pays it once, also when a kill interrupts the payment.
  g.transactionId = "level-chest-" + std::to_string(s->number);
  // Saturating: the stored chest is a settings value like any other, its counts unchecked.
  auto over = [times](int32_t n) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{n} * times, 0, std::numeric_limits<int32_t>::max()));
  };
  g.recall = over(s->chest->recall);
  g.tip = over(s->chest->tip);
  g.exchange = over(s->chest->exchange);
  g.coins = over(s->chest->coins);
  GameUserData::instance().GrantPurchase(g);
  SettingsStore::DeleteKey(kKey);
  return true;
}

void LevelChest::SettleStoredWin() {
  if (!SettingsStore::HasKey(kKey)) return;  // the usual start: no write to the settings
  if (!Read()) {
    SettingsStore::DeleteKey(kKey);  // unreadable: nothing to complete
    return;
  }
  ApplyBar();
  Collect(1);
}

}  // namespace tw
