// The battle pass steps and their claims.
#include "modes/battle_pass_manager.h"

#include <algorithm>
#include <array>

#include "modes/season_manager.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "player/game_user_data.h"

namespace tw {
namespace {

// Reads the pass steps from a strict JSON table, keeps them with their claim flags in a local
// record file, and pays out claims. Loading prefers the record file and falls back to the table,
// which starts every step unclaimed. A claim is granted under a name built from season and step,
// and only then flagged and saved. SettleClaims looks up the same names to flag steps that were
// paid but not marked. Parsing gathers its faults in one reader, so a bad table is reported fault
// by fault and then dropped whole.
constexpr std::array<const char*, 5> kTypeNames = {"coins", "recall", "tip", "exchange", "avatar"};

void ReadType(const Json& j, PassRewardType& out, strict::Reader& r, const std::string& at) {
  if (j.is_string()) {
    // The position in kTypeNames is cast straight to the enum, so the array must keep the order of
    // the enumerators: "tip" sits at index 2 and becomes PassRewardType::tip.
    auto it = std::find(kTypeNames.begin(), kTypeNames.end(), j.get<std::string>());
    if (it == kTypeNames.end()) return r.Fail(at, "unknown kind " + j.get<std::string>());
    out = static_cast<PassRewardType>(it - kTypeNames.begin());
    return;
  }
  int32_t v = 0;
  // strict::Read reports a bad value through the reader's error list, so comparing the count
  // before and after tells whether this one value failed, whatever earlier rows have reported.
  const size_t before = r.errors().size();
  strict::Read(j, v, r, at);
  if (r.errors().size() != before) return;
  if (v < 0 || v >= static_cast<int32_t>(kTypeNames.size()))
    return r.Fail(at, "unknown kind " + std::to_string(v));
  out = static_cast<PassRewardType>(v);
}

void ReadAvatar(const Json& j, AvatarReward& out, strict::Reader& r, const std::string& at) {
  if (!j.is_object()) return r.Fail(at, "not an object");
  strict::Field(j, "id", out.id, r, at);
  int32_t type = 0;
  strict::Field(j, "avatarType", type, r, at);
  if (type != 0 && type != 1) r.Fail(strict::Join(at, "avatarType"), "must be 0 (avatar) or 1 (frame)");
  // The cast also runs for a rejected value; the error just recorded makes ReadBattlePassTable
  // discard the table.
  out.avatarType = static_cast<AvatarType>(type);
  strict::Field(j, "count", out.count, r, at);
  strict::NoOtherFields(j, {"id", "avatarType", "count"}, r, at);
}

}  // namespace

std::optional<std::vector<BattlePassModel>> ReadBattlePassTable(std::string_view text,
                                                                std::vector<std::string>& errors) {
  strict::Reader r("battle pass table Battle/BattlePass");
  auto j = ParseJson(text);
  if (!j || !j->is_array() || j->empty()) {
    r.Fail("", "not a JSON array of at least one step");
    errors = r.errors();
    return std::nullopt;
  }
  // Sized up front so that steps[i] belongs to row i even when a faulty row is skipped, and
  // steps[i - 1] exists for the order check.
  std::vector<BattlePassModel> steps(j->size());
  for (size_t i = 0; i < j->size(); ++i) {
    const Json& row = (*j)[i];
    const std::string at = "row " + std::to_string(i + 1);
    if (!row.is_object()) {
      r.Fail(at, "not an object");
      continue;
    }
    BattlePassModel& s = steps[i];
    strict::Field(row, "ID", s.ID, r, at);
    strict::Field(row, "Score", s.Score, r, at);
    if (auto t = row.find("Type"); t == row.end())
      r.Fail(at + ".Type", "missing");
    else
      ReadType(*t, s.Type, r, at + ".Type");
    strict::Field(row, "Num", s.Num, r, at);
    // An absent Avatar and an explicit null both leave the optional empty, which is a fault only
    // for avatar rewards.
    if (auto a = row.find("Avatar"); a != row.end() && !a->is_null()) {
      s.Avatar.emplace();
      ReadAvatar(*a, *s.Avatar, r, at + ".Avatar");
    }
    if (auto c = row.find("alreadyReward"); c != row.end()) {
      if (c->is_boolean())
        s.alreadyReward = c->get<bool>();
      else
        r.Fail(at + ".alreadyReward", "not true or false");
    }
    strict::NoOtherFields(row, {"ID", "Score", "Type", "Num", "Avatar", "alreadyReward"}, r, at);
    if (s.Type == PassRewardType::avatar && !s.Avatar) r.Fail(at + ".Avatar", "missing for an avatar reward");
    // Equal thresholds pass: 100, 100, 300 is accepted, while 100, 300, 200 fails at row 3.
    if (i > 0 && s.Score < steps[i - 1].Score)
      r.Fail(at + ".Score", std::to_string(s.Score) + " is below the step before");
  }
  if (!r.ok()) {
    errors = r.errors();
    return std::nullopt;
  }
  return steps;
}

std::string BattlePassManager::FilePath() { return Resources::PersistentDataPath() + localPath; }

void BattlePassManager::ReadFromLocal() {
  // A file that loads but holds no steps counts as no cache, or the pass would stay empty.
  if (RecordFile::Load(FilePath(), data) == LoadResult::Loaded && !data.modelList.empty()) return;
  GetLocalModel();
}

void BattlePassManager::GetLocalModel() {
  // Cleared first, so a missing or faulty table leaves an empty pass in memory. Both early returns
  // skip SaveToLocal, so the file on disk is not overwritten then.
  data = {};
  auto text = Resources::LoadText("Battle/BattlePass");
  if (!text) {
    Log::Error("battle pass table \"Battle/BattlePass\" is missing");
    return;
  }
  std::vector<std::string> errors;
  auto steps = ReadBattlePassTable(*text, errors);
  if (!steps) {
    for (const auto& e : errors) Log::Error(e);
    return;
  }
  data.modelList = std::move(*steps);
  // Flags written in the table are ignored.
  for (auto& s : data.modelList) s.alreadyReward = false;
  SaveToLocal();
}

bool BattlePassManager::SaveToLocal() { return RecordFile::Save(FilePath(), data); }

void BattlePassManager::ResetSeason() {
  GetLocalModel();
  OnPassChange.Raise();
}

bool BattlePassManager::HaveRewardNeddToPay() const {
  const int32_t trophies = GameUserData::instance().data.battleInfo.rankScore;
  return std::any_of(data.modelList.begin(), data.modelList.end(),
                     [&](const BattlePassModel& s) { return !s.alreadyReward && s.Score <= trophies; });
}

std::string BattlePassManager::GrantId(const BattlePassModel& step) {
  // The season name keeps step 3 of a new season from matching the payment of step 3 in the last
  // one.
  return "pass-" + SeasonManager::SeasonName() + "-" + std::to_string(step.ID);
}

std::optional<BattlePassModel> BattlePassManager::GetReward(int32_t id) {
  // A tap on an old season's step just past the week's end claims nothing: that pass is gone.
  if (SeasonManager::instance().ApplyNewSeason()) return std::nullopt;
  // The threshold is not compared with the trophies here; the caller holds back unreached steps,
  // as BattlePassCell does with canReward.
  for (auto& s : data.modelList) {
    if (s.ID != id || s.alreadyReward) continue;
    // Paid through the grant journal before the step is marked: a kill in between leaves a payment
    // that the next start marks, never a mark without its goods.
    GameUserData::instance().GrantReward(GrantId(s), RewardOf(s));
    s.alreadyReward = true;
    SaveToLocal();
    // Copied before the notice, because a handler that reloads the pass would replace the list
    // that s refers to.
    BattlePassModel claimed = s;
    OnPassChange.Raise();
    return claimed;
  }
  return std::nullopt;
}

// Needs the steps loaded first, as Init does. The file is rewritten only if a flag changed.
void BattlePassManager::SettleClaims() {
  bool changed = false;
  const GameUserData& user = GameUserData::instance();
  for (auto& s : data.modelList)
    if (!s.alreadyReward && user.IsTransactionFinished(GrantId(s))) s.alreadyReward = changed = true;
  if (changed) SaveToLocal();
}

CommonRewardModel BattlePassManager::RewardOf(const BattlePassModel& step) {
  CommonRewardModel m;
  switch (step.Type) {
    case PassRewardType::coins:
      m.coins = step.Num;
      break;
    case PassRewardType::recall:
      m.recall = step.Num;
      break;
    case PassRewardType::tip:
      m.tip = step.Num;
      break;
    case PassRewardType::exchange:
      m.exchange = step.Num;
      break;
    case PassRewardType::avatar:
      if (step.Avatar) {
        m.avatar = *step.Avatar;
        // Num overrides the count inside Avatar: a count of 1 with Num 3 hands out 3.
        m.avatar->count = step.Num;
      }
      break;
  }
  return m;
}

// With thresholds 100 and 300, 150 trophies give 1 and (150 - 100) / 200 = 0.25. The first step
// has no earlier threshold, so it jumps from 0 to 1. The division is reached only between two
// thresholds, so its divisor is above zero.
std::vector<float> BattlePassManager::Progress(const std::vector<BattlePassModel>& steps, int32_t trophies) {
  std::vector<float> p(steps.size(), 0.f);
  for (size_t i = 0; i < steps.size(); ++i) {
    if (trophies >= steps[i].Score)
      p[i] = 1.f;
    else if (i > 0 && trophies > steps[i - 1].Score)
      // In 64 bits: a stored pass may hold any 32-bit thresholds.
      p[i] = static_cast<float>(static_cast<int64_t>(trophies) - steps[i - 1].Score) /
             static_cast<float>(static_cast<int64_t>(steps[i].Score) - steps[i - 1].Score);
  }
  return p;
}

}  // namespace tw
