// The vendor stand-ins' settings "sandbox.json" as each sandbox reads its section at start (ads,
// sign-in, attribution, social), then one event line from a setting's text.
// Properties: nothing the sanitizers catch; every text taken from the file keeps the cap.
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/ads_sandbox.h"
#include "platform/attribution_sandbox.h"
#include "platform/resources.h"
#include "platform/sign_in_sandbox.h"
#include "platform/vendor_sandbox.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  gPersistent = fuzz::GameFolders("sandbox");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  fuzz::WriteFile(gPersistent + "/" + VendorSandbox::kSettingsFile,
                  std::string_view(reinterpret_cast<const char*>(bytes), size));

  AdsSandboxSettings ads = AdsSandboxSettings::FromFile();
  SignInSandboxSettings signIn = SignInSandboxSettings::FromFile();
  AttributionSandboxSettings attribution = AttributionSandboxSettings::FromFile();
  AppEventsSandbox::InitSecondsFromFile();
  for (const std::string* text : {&ads.network, &signIn.name, &signIn.id, &attribution.status,
                                  &attribution.mediaSource, &attribution.error})
    TW_FUZZ_CHECK(text->size() <= kSandboxMaxTextBytes);
  TW_FUZZ_CHECK(ads.bannerRefreshSeconds >= 1);

  VendorSandbox::AppendEvent("ads", "fuzz", Json{{"network", ads.network}, {"status", attribution.status}});
  return 0;
}
