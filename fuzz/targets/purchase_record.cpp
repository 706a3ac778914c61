// The purchase journal "/PurchaseCache.dat" as the game reads it at start (a grant a kill left
// pending is completed), then a new grant through it.
// Properties: nothing the sanitizers catch; a granted transaction is finished and stays so, and the
// journal written reads back as held.
#include "player/game_user_data.h"
#include "record_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPersistent = tw::fuzz::RecordSetUp("purchases");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  const std::string path = Resources::PersistentDataPath() + GameUserData::purchasePath;
  fuzz::PutRecord(path, bytes, size);
  GameUserData& user = GameUserData::instance();
  user.data = UserData{};
  user.ReadFromLocal();
  TW_FUZZ_CHECK(!user.purchases.pending);

  GameUserData::PurchaseGrant grant;
  grant.transactionId = "fuzz-grant";
  grant.recall = 10;
  grant.coins = 1000;
  const bool granted = user.GrantPurchase(grant);
  TW_FUZZ_CHECK(user.IsTransactionFinished("fuzz-grant"));
  TW_FUZZ_CHECK(!user.GrantPurchase(grant));
  if (granted) fuzz::CheckSaved(path, user.purchases);
  return 0;
}
