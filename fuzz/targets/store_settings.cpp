// The store sandbox's settings "store_sandbox.json" in the data folder, merged over the shipped one,
// as the store reads them at start and at every purchase (modes, failures, product titles and
// prices, unavailable products, the receipt form).
// Properties: nothing the sanitizers catch; titles, prices and transaction ids keep their caps.
#include "json_mutator.h"
#include "platform/resources.h"
#include "store_common.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  gPersistent = fuzz::GameFolders("store");
  fuzz::StoreSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  std::remove((gPersistent + StoreSandbox::kLedgerFile).c_str());
  fuzz::WriteFile(gPersistent + "/" + StoreSandbox::kSettingsFile,
                  std::string_view(reinterpret_cast<const char*>(bytes), size));
  fuzz::StoreRun run;
  run.Run();
  return 0;
}
