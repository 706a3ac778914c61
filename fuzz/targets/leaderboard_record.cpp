// The simulated leaderboard "/LeaderboardCache.dat" as the season page reads it, then a growth of
// the season's trophies over it and the save.
// Properties: nothing the sanitizers catch; growth never lowers a score; what was saved reads back.
#include "modes/leaderboard.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("leaderboard");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::PutRecord(Leaderboard::FilePath(), bytes, size);
  std::vector<FakeUser> list;
  if (RecordFile::Load(Leaderboard::FilePath(), list) != LoadResult::Loaded) return 0;
  std::vector<FakeUser> grown = list;
  Leaderboard::Grow(grown, 3600 * 24 * 3);
  for (size_t i = 0; i < list.size(); ++i)
    TW_FUZZ_CHECK(grown[i].battlInfo.rankScore >= list[i].battlInfo.rankScore);
  TW_FUZZ_CHECK(RecordFile::Save(Leaderboard::FilePath(), grown));
  fuzz::CheckSaved(Leaderboard::FilePath(), grown);
  return 0;
}
