// "app_settings.json" as the game reads it: the data folder's over the shipped one (every known
// key), and the same text as the shipped file's check reads it.
// Properties: nothing the sanitizers catch; a value the game takes is one the file gave as a text.
#include "platform/app_settings.h"

#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/resources.h"

namespace {
std::string gData, gPersistent;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  gData = fuzz::SubDir("data");
  gPersistent = fuzz::SubDir("settings");
  Resources::SetPersistentDataPath(gPersistent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  // Over the shipped file, as a player's folder has it.
  Resources::SetDataDir(TW_SOURCE_DATA_DIR);
  fuzz::WriteFile(gPersistent + "/app_settings.json", text);
  AppSettings::Reload();
  for (const std::string& key : AppSettings::KnownKeys()) AppSettings::Get(key);
  AppSettings::ApiUrl();
  AppSettings::StoreUrl();
  // As the shipped file itself.
  fuzz::EmptyDir(gPersistent);
  Resources::SetDataDir(gData);
  fuzz::WriteFile(gData + "/app_settings.json", text);
  AppSettings::Reload();
  AppSettings::CheckShipped();
  for (const std::string& key : AppSettings::KnownKeys()) AppSettings::Get(key);
  return 0;
}
