// The stored configuration "/GlobalConfig.dat" as the game reads it at launch: GlobalConfig::Init.
// Properties: nothing the sanitizers catch; the configuration in force encodes and decodes to itself,
// and a second launch on the same folder reads the same configuration.
#include "fuzz_support.h"
#include "platform/record_file.h"
#include "platform/resources.h"
#include "services/global_config.h"

namespace {
std::string gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  gPersistent = fuzz::GameFolders("config");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::EmptyDir(gPersistent);
  const std::string path = gPersistent + GlobalConfig::localPath;
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes), size));

  GlobalConfig config;
  config.Init();
  const std::string held = RecordFile::Encode(config.data);
  GlobalConfigModel again;
  TW_FUZZ_CHECK(RecordFile::Decode(held, again));
  TW_FUZZ_CHECK(RecordFile::Encode(again) == held);

  GlobalConfig next;
  next.Init();
  TW_FUZZ_CHECK(RecordFile::Encode(next.data) == held);
  return 0;
}
