// The battle pass: its steps (trophy thresholds and rewards), their claim flags for the season, and
// the cache file that keeps them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/record_file.h"
#include "platform/singleton.h"
#include "player/user_data.h"

namespace tw {

enum class PassRewardType : int32_t { coins = 0, recall = 1, tip = 2, exchange = 3, avatar = 4 };

struct BattlePassModel {
  int32_t ID = 0;
  int32_t Score = 0;
  PassRewardType Type = PassRewardType::coins;
  int32_t Num = 0;
  std::optional<AvatarReward> Avatar;
  bool alreadyReward = false;
  bool operator==(const BattlePassModel&) const = default;
};

struct AllPassModel {
  std::vector<BattlePassModel> modelList;
  bool operator==(const AllPassModel&) const = default;
};

inline const RecordDesc& RecordDescOf(RecordTag<BattlePassModel>) {
  static const RecordDesc d = RecordLayout<BattlePassModel>("BattlePassModel")
                                  .Field("ID", &BattlePassModel::ID)
                                  .Field("Score", &BattlePassModel::Score)
                                  .Field("Type", &BattlePassModel::Type, "PassRewardType")
                                  .Field("Num", &BattlePassModel::Num)
                                  .Field("Avatar", &BattlePassModel::Avatar)
                                  .Field("alreadyReward", &BattlePassModel::alreadyReward);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<AllPassModel>) {
  static const RecordDesc d =
      RecordLayout<AllPassModel>("AllPassModel").Field("modelList", &AllPassModel::modelList);
  return d;
}

// Reads the step table "Battle/BattlePass"; nullopt, with the faults in `errors`, when it is not a
// non-empty array of well-formed steps in ascending order of Score.
std::optional<std::vector<BattlePassModel>> ReadBattlePassTable(std::string_view text,
                                                                std::vector<std::string>& errors);

class BattlePassManager : public Singleton<BattlePassManager> {
 public:
  static inline Event<> OnPassChange;  // a step was claimed or the pass started over
  AllPassModel data;
  static constexpr const char* localPath = "/BattlePassCache.dat";

  // The table, with the steps whose payment a kill left unmarked marked.
  void Init() {
    ReadFromLocal();
    SettleClaims();
  }
  void ReadFromLocal();
  void GetLocalModel();
  bool SaveToLocal();
  // The pass starts over (new season): every step unclaimed again, saved, and the notice raised.
  void ResetSeason();
  bool HaveRewardNeddToPay() const;
  // Pays the first unclaimed step of that id (through the grant journal), marks it claimed, saves and
  // raises OnPassChange; answers it, or nothing when no unclaimed step has that id.
  std::optional<BattlePassModel> GetReward(int32_t id);
  // Marks the steps of this season that the journal has paid.
  void SettleClaims();
  // The name of a step's payment in the grant journal: the season and the step.
  static std::string GrantId(const BattlePassModel& step);

  // What a step hands out.
  static CommonRewardModel RewardOf(const BattlePassModel& step);
  // How far the trophies `trophies` fill each step's segment of the track, 0..1 in pass order: full
  // once the threshold is reached, filling from the previous threshold to its own.
  static std::vector<float> Progress(const std::vector<BattlePassModel>& steps, int32_t trophies);
  static std::string FilePath();
};

}  // namespace tw
