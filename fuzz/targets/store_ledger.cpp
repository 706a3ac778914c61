// The store sandbox's ledger "StoreSandboxLedger.json" (this account's purchases) as the store reads
// it at start: open and deferred purchases delivered again, owned ones restored, then new purchases
// numbered on from it and finished.
// Properties: nothing the sanitizers catch; every delivery has a transaction id within its cap, and
// the ledger written back reads as the store holds it.
#include "json_mutator.h"
#include "platform/resources.h"
#include "store_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  // No shipped settings: the data folder's alone approve purchases at once, so that new ones are
  // numbered on from the ledger.
  Resources::SetDataDir(fuzz::SubDir("data"));
  gPersistent = fuzz::SubDir("ledger");
  Resources::SetPersistentDataPath(gPersistent);
  fuzz::WriteFile(gPersistent + "/" + StoreSandbox::kSettingsFile, R"({"purchase": "succeed"})");
  fuzz::StoreSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::WriteFile(gPersistent + StoreSandbox::kLedgerFile,
                  std::string_view(reinterpret_cast<const char*>(bytes), size));
  StoreSandbox::ReadLedger();
  fuzz::StoreRun run;
  run.Run();
  // What was written back holds every purchase of this run, finished.
  const auto ledger = StoreSandbox::ReadLedger();
  for (const StoreProduct& p : run.delivered) {
    bool found = false;
    for (const auto& e : ledger) found = found || e.transactionID == p.transactionID;
    TW_FUZZ_CHECK(found);
  }
  return 0;
}
