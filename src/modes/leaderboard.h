// The season's leaderboard: simulated players made from the opponents table, their trophies invented
// at the season's start and grown with the time that passes, and the player's own row when signed in.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/record_file.h"
#include "platform/scene.h"
#include "platform/scene_singleton.h"
#include "player/user_data.h"

namespace tw {

struct FakeUser {
  ManInfo manInfo;
  BattleInfo battlInfo;
  bool operator==(const FakeUser&) const = default;
};

inline const RecordDesc& RecordDescOf(RecordTag<FakeUser>) {
  static const RecordDesc d = RecordLayout<FakeUser>("FakeUser")
                                  .Field("manInfo", &FakeUser::manInfo)
                                  .Field("battlInfo", &FakeUser::battlInfo);
  return d;
}

class LeaderboardCell : public Behaviour {
 public:
  NodeRef bgImage, medalImage, rankingText, avatarImage, frameImage, usernameText, scoreText;
  Color bg1 = Color::Rgb(0xFFE08A), bg2 = Color::Rgb(0xE3E8F0), bg3 = Color::Rgb(0xF2C9A0),
        bg4 = Color::Rgb(0xFFFFFF);
  std::string medal1 = "emoji/1F947", medal2 = "emoji/1F948", medal3 = "emoji/1F949", medal4 = "shape/circle";

  void Bind(Binder& b) override;
  void Setup(const ManInfo& maninfo, const BattleInfo& battleInfo, int32_t rank);
};

class Leaderboard : public ScreenSingleton<Leaderboard> {
 public:
  NodeRef leftTimeText, meCell, fbLoginBtn, scrollContent;
  std::string cellPrefab = "LeaderboardCell";
  static constexpr const char* localPath = "/LeaderboardCache.dat";
  static constexpr int32_t rankLength = 100;
  static constexpr int32_t maxScore = 100000;
  static constexpr int64_t kGrowAfter = 600;  // seconds between two growths at most once
  std::vector<FakeUser> users;

  void Bind(Binder& b) override;
  void Awake() override;
  void OnDestroy() override;

  void RefreshLeaderboard();
  int32_t GetMyRank() const;
  std::string GetMyRankStr() const;
  // The player's rank as the other pages show it: "-" while no leaderboard is up.
  static std::string MyRankText();
  void CountDown();
  void PressFbLogin();
  std::vector<FakeUser> GetUsers() const;
  void SaveToLocal(const std::vector<FakeUser>& list) const;

  // The simulated players of a season `secondsIntoSeason` old, from the opponents in table order
  // (shuffled here), highest trophies first.
  static std::vector<FakeUser> Generate(std::vector<ManInfo> rows, double secondsIntoSeason);
  // Every simulated player gains its share of `seconds` of a season's trophies.
  static void Grow(std::vector<FakeUser>& list, double seconds);
  static std::string FilePath();

  LeaderboardCell* Row(size_t index) const;
  LeaderboardCell* MeRow() const;
  // Where the player's own entry sits in `users`, or -1 when it has none.
  int32_t myIndex() const { return myIndex_; }

 private:
  std::vector<NodeRef> rows_;
  NodeRef meRow_;
  int32_t myIndex_ = -1;
};

}  // namespace tw
